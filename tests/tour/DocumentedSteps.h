#pragma once
// The list of the tour's steps that docs/tour.md holds between its markers, one name a line,
// and the steps held to it.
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

// `steps` held to the doc's list `documented`: the steps it does not list, and those it lists
// that are not among `steps`.
struct DocDifference {
    QStringList missing, extra;
};
inline DocDifference differenceFromTheDoc(const QStringList& documented, const QStringList& steps)
{
    DocDifference d;
    for (const QString& step : steps)
        if (!documented.contains(step))
            d.missing << step;
    for (const QString& step : documented)
        if (!steps.contains(step))
            d.extra << step;
    return d;
}
