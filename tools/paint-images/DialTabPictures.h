#pragma once

#include <QPainter>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

// One picture of the generator: its name, its size in points and how to paint it.
struct PaintedPicture {
    QString name;
    QSizeF size;
    std::function<void(QPainter&, QSizeF)> paint;
};

// The dial tab's pictures: the dial plate's keys and background, the call log's empty
// picture and the call summary's background and accessor.
std::vector<PaintedPicture> dialTabPictures();
