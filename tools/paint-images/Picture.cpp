#include "Picture.h"

#include <QFontDatabase>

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

} // namespace paint
