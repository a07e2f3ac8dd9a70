#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ui {
class Window;
}

// The application shell's gallery pages: each builds its building block on a 320 x 480
// window and returns what must stay alive while the page is shown.
struct ShellGalleryPage {
    QString name;         // file-name friendly ("navigation-drag")
    QString description;  // one line for the index
    std::function<std::shared_ptr<void>(ui::Window& window)> build;
};

QList<ShellGalleryPage> shellGalleryPages();
