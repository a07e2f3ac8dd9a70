#pragma once
// Where an element of a web page in the client's web view is, as the steps files ask the
// page by script before they tap it.
#include "ui/WebView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

namespace tour_web {

// The rectangle (in the window's points) of the page's element `id`; empty when the page has
// none yet, or has not painted (the engine drops a tap that comes before that).
template <typename TourDriver>
QRectF elementRect(TourDriver& tour, ui::WebView* web, const QString& id)
{
    // The page's process answers when it can (late on a loaded machine): the answer lands in
    // what the callback holds, never in this frame once the wait has given up.
    struct Answer {
        QString json;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    web->evaluateJavaScript(
        QStringLiteral("(function(){var e=document.getElementById('%1');"
                       "if(!e||!performance.getEntriesByType('paint').length)return '';"
                       "var r=e.getBoundingClientRect();return JSON.stringify({x:r.left,y:r.top,w:r.width,h:r.height});})()")
            .arg(id),
        [answer](const QString& result) {
            answer->json = result;
            answer->done = true;
        });
    tour.waitUntil([&] { return answer->done; }, 10000);
    const QJsonObject r = QJsonDocument::fromJson(answer->json.toUtf8()).object();
    if (r.isEmpty())
        return {};
    const QPointF origin = web->mapTo(&tour.window(), QPoint(0, 0));
    return QRectF(origin.x() + r.value("x").toDouble(), origin.y() + r.value("y").toDouble(), r.value("w").toDouble(),
                  r.value("h").toDouble());
}

} // namespace tour_web
