#pragma once

// The contact screens' pictures (list, detail, footer, shortcut badge), painted like the
// shell's: each at 1x and @2x by the same program.
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

struct ContactPicture {
    QString name;
    QSizeF size;  // points
    std::function<void(QPainter&, QSizeF)> paint;
};

// `font` is the shell's text face at a pixel size.
std::vector<ContactPicture> contactPictures(const std::function<QFont(double px, bool bold)>& font);
