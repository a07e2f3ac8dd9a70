#pragma once
// One painted image of the package: its name, its size in points and how to paint it. The
// generator paints each at 1x and @2x.
//
// Each feature paints its pictures in a file of its own beside its screens,
// src/screens/<group>/<feature>/<Feature>Pictures.cpp (the shell's in src/app), which the
// generator's build finds by its name and which registers what it paints:
//
//   namespace {
//   std::vector<paint::Picture> feedbackPictures() { ... }
//   const paint::PictureSet pictures{"feedback", feedbackPictures};
//   } // namespace

#include "GifWriter.h"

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

// An animation of the package, written as "<name>.gif".
struct Animation {
    QString name;
    std::function<QList<GifFrame>()> frames;
};

// The pictures (and animations) of one feature, known to the generator from the moment the
// object exists: a file declares one at namespace scope.
class PictureSet {
public:
    PictureSet(const char* name, std::function<std::vector<Picture>()> pictures,
               std::function<std::vector<Animation>()> animations = {});
    PictureSet(const PictureSet&) = delete;
    PictureSet& operator=(const PictureSet&) = delete;

    QString name() const { return QString::fromLatin1(name_); }
    std::vector<Picture> pictures() const { return pictures_ ? pictures_() : std::vector<Picture>{}; }
    std::vector<Animation> animations() const { return animations_ ? animations_() : std::vector<Animation>{}; }

    // Every set of the program, by name.
    static std::vector<const PictureSet*> all();

private:
    const char* name_;
    std::function<std::vector<Picture>()> pictures_;
    std::function<std::vector<Animation>()> animations_;
};

} // namespace paint
