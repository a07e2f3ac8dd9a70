#pragma once
// One painted image of the package: its name, its size in points and how to paint it.
// The generator paints each at 1x and @2x; the pictures of a group of screens may live in
// a file of their own.

#include <QFont>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace paint {

// The pictures' type face: the CJK face the client's texts use, DejaVu Sans without it.
QFont pictureFont(double px, bool bold = false);

struct Picture {
    QString name;
    QSizeF size;  // points
    std::function<void(QPainter&, QSizeF)> paint;
};

// The call screen, its keypad and function board, the direct-call tip's companions and
// the system-message pop-up (calling.cpp).
std::vector<Picture> callingPictures();

} // namespace paint
