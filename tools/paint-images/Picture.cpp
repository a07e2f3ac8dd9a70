/*
 * Chooses the pictures' font and keeps the list of picture sets. Each PictureSet adds its own
 * address on construction, and all() hands out a sorted copy, so the order doesn't depend on which
 * file was initialised first.
 */
#include "Picture.h"

#include <QFontDatabase>

#include <algorithm>

namespace paint {

QFont pictureFont(double px, bool bold)
{
    static QString family;
    if (family.isEmpty()) {
        for (const QString& f : QFontDatabase::families())
            if (f.contains(QStringLiteral("WenQuanYi Micro Hei"), Qt::CaseInsensitive))
                family = f;
        if (family.isEmpty())
            family = QStringLiteral("DejaVu Sans");
    }
    QFont f(family);
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    return f;
}

namespace {

std::vector<const PictureSet*>& registered()
{
    // Created on first use, so sets constructed before main can register in whatever order their
    // files are initialised.
    static std::vector<const PictureSet*> sets;
    return sets;
}

} // namespace

PictureSet::PictureSet(const char* name, std::function<std::vector<Picture>()> pictures,
                       std::function<std::vector<Animation>()> animations)
    : name_(name), pictures_(std::move(pictures)), animations_(std::move(animations))
{
    // Nothing removes the pointer again, so a set must outlive every use of all().
    registered().push_back(this);
}

std::vector<const PictureSet*> PictureSet::all()
{
    std::vector<const PictureSet*> sets = registered();
    std::sort(sets.begin(), sets.end(), [](const PictureSet* a, const PictureSet* b) { return a->name() < b->name(); });
    return sets;
}

} // namespace paint
