#pragma once
// The QQ provider's sign-in page as the steps files meet it in the client's web view.
#include "ui/WebView.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

namespace qq_tour {

// Where the page's allow button is, in the window's points; null when the page has none yet.
template <typename TourDriver>
QPointF allowButtonOf(TourDriver& tour, ui::WebView* web)
{
    // The page's process answers when it can (late on a loaded machine): the answer lands in
    // what the callback holds, never in this frame once the wait has given up.
    struct Answer {
        QString text;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    // None until the page has painted: the engine drops a tap that comes before that.
    web->evaluateJavaScript(QStringLiteral("(function(){var b=document.getElementById('allow');"
                                           "if(!b||!performance.getEntriesByType('paint').length)return '';"
                                           "var r=b.getBoundingClientRect();return (r.left+r.width/2)+','+(r.top+r.height/2);})()"),
                            [answer](const QString& result) {
                                answer->text = result;
                                answer->done = true;
                            });
    tour.waitUntil([&] { return answer->done; }, 10000);
    const QStringList xy = answer->text.split(QLatin1Char(','));
    if (xy.size() != 2)
        return {};
    const QPoint inWeb(int(xy[0].toDouble()), int(xy[1].toDouble()));
    return QPointF(web->mapTo(&tour.window(), inWeb));
}

} // namespace qq_tour
