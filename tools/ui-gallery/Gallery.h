#pragma once

#include "ui/Window.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The sample screens: each is built from its layout file into a window and left as it
// should be pictured (a screen pushed, a field typed into, an alert up...).
namespace gallery {

struct Sample {
    QString name;
    std::function<void(ui::Window& window)> show;
};

QList<Sample> samples();
// The folder of the layout files ($PAVO_GALLERY_LAYOUTS, else the source tree's).
QString layoutDir();

} // namespace gallery
