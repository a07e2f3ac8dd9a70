#pragma once
// The QQ provider's sign-in page as the steps files meet it in the client's web view.
#include "tools/pavo-tour/steps/PageElement.h"
#include "ui/WebView.h"

#include <QPointF>
#include <QRectF>
#include <QString>

namespace qq_tour {

// Where the page's allow button is, in the window's points, once the page has loaded and
// painted; null when it has not within 30 s (the page's process loads it late on a loaded
// machine).
template <typename TourDriver>
QPointF allowButtonOf(TourDriver& tour, ui::WebView* web)
{
    QPointF allow;
    tour.waitUntil([&] {
        const QRectF button = web && !web->isLoading() ? tour_web::elementRect(tour, web, QStringLiteral("allow")) : QRectF();
        allow = button.isEmpty() ? QPointF() : button.center();
        return !allow.isNull();
    }, 30000);
    return allow;
}

} // namespace qq_tour
