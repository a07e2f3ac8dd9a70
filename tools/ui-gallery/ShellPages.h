#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ui {
class Window;
}

// The application shell's gallery pages (ui-gallery shows them after the toolkit's samples):
// each builds its building block on a 320 x 480 window, which keeps what it shows; the
// returned object is the page's main screen, for a caller that wants to hold it.
struct ShellGalleryPage {
    QString name;         // file-name friendly ("navigation-drag")
    QString description;  // one line for the index
    std::function<std::shared_ptr<void>(ui::Window& window)> build;
};

QList<ShellGalleryPage> shellGalleryPages();
