#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

// The ad slots' views as the promotions group offers them to the screens that show ads,
// through the screen catalogue's links (ScreenCatalogue::offer / link) under these names and
// signatures.

// The table-style ad strip of an ad slot (`PavoAdView`): its view for a frame and an ad
// type; the caller owns the view.
inline constexpr char kAdStripLink[] = "PavoAdView";
using MakeAdStrip = QWidget*(const QRectF& frame, const QString& adType);

// The paging ad carousel of an ad slot (`AdCarouselView`): its view (owned by the caller),
// whether it can show ads now, and `changed` called whenever it refilled itself.
inline constexpr char kAdCarouselLink[] = "AdCarouselView";
struct AdCarouselSlot {
    QWidget* view = nullptr;
    std::function<bool()> isCanShowAd;
};
using MakeAdCarousel = AdCarouselSlot(const QString& adType, const QRectF& frame, int showType,
                                      std::function<void()> changed);
