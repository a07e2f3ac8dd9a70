#pragma once
// The list of the tour's steps that docs/tour.md holds between its markers, one name a line.
#include "localplatform/LocalPlatform.h"

#include <QString>
#include <QStringList>

inline QStringList documentedSteps()
{
    const QString text = QString::fromStdString(localplatform::read_file(PAVO_SOURCE_DIR "/docs/tour.md"));
    const qsizetype begin = text.indexOf(QStringLiteral("<!-- tour-steps:begin -->"));
    const qsizetype end = text.indexOf(QStringLiteral("<!-- tour-steps:end -->"));
    if (begin < 0 || end < begin)
        return {};
    QStringList steps;
    for (const QString& line : text.mid(begin, end - begin).split(QLatin1Char('\n')).mid(1)) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("```")))
            steps << name;
    }
    return steps;
}
