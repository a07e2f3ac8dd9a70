#pragma once
// The QQ provider's sign-in page as the steps files meet it in the client's web view.
#include "ui/WebView.h"

#include <QPointF>
#include <QString>
#include <QStringList>

namespace qq_tour {

// Where the page's allow button is, in the window's points; null when the page has none yet.
template <typename TourDriver>
QPointF allowButtonOf(TourDriver& tour, ui::WebView* web)
{
    QString answer;
    bool done = false;
    web->evaluateJavaScript(QStringLiteral("(function(){var b=document.getElementById('allow');if(!b)return '';"
                                           "var r=b.getBoundingClientRect();return (r.left+r.width/2)+','+(r.top+r.height/2);})()"),
                            [&](const QString& result) {
                                answer = result;
                                done = true;
                            });
    tour.waitUntil([&] { return done; }, 3000);
    const QStringList xy = answer.split(QLatin1Char(','));
    if (xy.size() != 2)
        return {};
    const QPoint inWeb(int(xy[0].toDouble()), int(xy[1].toDouble()));
    return QPointF(web->mapTo(&tour.window(), inWeb));
}

} // namespace qq_tour
