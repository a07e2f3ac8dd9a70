#pragma once

#include <QString>
#include <QUrl>

// The address of `leaf` one level under `base`'s path, whether or not that path ends in a
// slash: the services configure a root ("http://host/feedback" or ".../feedback/") and name
// their calls below it.
inline QUrl urlBelow(QUrl base, const QString& leaf)
{
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    base.setPath(path + leaf);
    return base;
}
