#pragma once

#include <QFont>
#include <QString>

namespace ui {

// Fonts in points (1 point = 1 logical pixel). Every face the screens name ("STHeitiSC-Light",
// "STHeitiSC-Medium", "Helvetica-Bold", the system font...) maps to the packaged CJK font at
// the same size, with the weight the name implies, so Chinese and Latin text share one face.
class Font {
public:
    static QFont system(double size);
    static QFont boldSystem(double size);
    // A named face; unknown names fall back to the system face at that size.
    static QFont named(const QString& name, double size);
    // The family every face maps to.
    static QString family();
};

} // namespace ui
