/*
 * Builds each font from one family, chosen once, and varies only size and weight.
 */
#include "ui/Font.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {
QFont make(double size, QFont::Weight weight)
{
    QFont f(Font::family());
    // Rounds to the nearest pixel and never below 1, since Qt rejects a pixel size of 0: 13.5
    // becomes 14.
    f.setPixelSize(std::max(1, int(size + 0.5)));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

QString Font::family()
{
    // Looked up on the first call and kept for the process; without the CJK font, the desktop's
    // general font is used.
    static const QString fam = [] {
        const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
        return QFontDatabase::families().contains(cjk) ? cjk : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return fam;
}

QFont Font::system(double size) { return make(size, QFont::Normal); }

QFont Font::boldSystem(double size) { return make(size, QFont::Bold); }

QFont Font::named(const QString& name, double size)
{
    const QString n = name.toLower();
    if (n.contains("bold") || n.contains("heavy") || n.contains("black"))
        return make(size, QFont::Bold);
    if (n.contains("medium") || n.contains("semibold"))
        return make(size, QFont::DemiBold);
    if (n.contains("light") || n.contains("thin"))
        return make(size, QFont::Normal);
    return make(size, QFont::Normal);
}

} // namespace ui
