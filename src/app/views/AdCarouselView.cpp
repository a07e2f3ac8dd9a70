/*
 * Shows the advertisements of one ad type as pages, turned by hand, by a timer or both, and
 * reports taps on them. The list takes the stored ads whose pictures are already here; the others
 * are requested and join when the picture notification arrives. Notifications are moved to the
 * main thread and dropped if the view has gone. Show type 0 is a strip turned by hand, type 2 the
 * same strip with a timer, and type 1 a single page that the timer replaces. A page's tag is its
 * index in the list plus a fixed base, so pages and list have to change together.
 */
#include "app/views/AdCarouselView.h"

#include "app/views/AdPageControl.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/AdListInfoCenter.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>

using namespace ui;

namespace {

bool featureSwitchOn() { return settings::showHiddenFunction.value(); }

// Runs `fn` on the main thread while `life` lasts, without waiting for it.
void onMainWhileAlive(const std::shared_ptr<int>& life, std::function<void()> fn)
{
    // The token is tested when the call runs, not when it is queued, so a view deleted in between
    // is never touched. The weak pointer keeps the queued call from prolonging that life.
    Scheduler::shared().runOnMain([weak = std::weak_ptr<int>(life), fn = std::move(fn)] {
        if (weak.lock())
            fn();
    });
}

} // namespace

// ---- pictures ----

Image AdImages::fromData(const QByteArray& bytes, const QSizeF& viewSize)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size comes from the picture's header, so an oversized one is refused before memory is
    // spent on decoding it. A format that cannot tell its size is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    // Decoded at no more than twice the points it is shown at (the @2x of the window).
    const QSize shown = (viewSize * 2).toSize();
    // Shrinks only a picture larger on both sides, and still covers the view. For a view of 320 x
    // 100 the target is 640 x 200: a picture of 1280 x 800 is decoded at 640 x 400, while one of
    // 1280 x 150 keeps its size.
    if (shown.isValid() && !shown.isEmpty() && (size.width() > shown.width() && size.height() > shown.height()))
        reader.setScaledSize(size.scaled(shown, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap pm = QPixmap::fromImage(image);
    // Makes the picture's width in points match the view: 640 pixels in a 320 point view give a
    // ratio of 2. A narrower picture stays at 1, so it is not made smaller still.
    if (viewSize.width() > 0)
        pm.setDevicePixelRatio(std::max(1.0, pm.width() / viewSize.width()));
    return Image(pm);
}

Image AdImages::fromFile(const QString& path, const QSizeF& viewSize)
{
    QFile file(path);
    // The size is checked before reading, so that an oversized file is never loaded into memory.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > PavoImageEngine::kMaxImageBytes)
        return {};
    return fromData(file.readAll(), viewSize);
}

// ---- one page ----

AdCarouselItemView::AdCarouselItemView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    adImageView_ = new ImageView(bounds(), this);
    adImageView_->setBackgroundColor(clearColor());
    // A picture made for another height (a strip's, say) fills the page without stretching.
    adImageView_->setContentMode(ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    adImageView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Created after the image view, so it lies above it and receives the touches for the whole
    // page.
    tap_ = new Button(ButtonType::Custom, this);
    tap_->setFrame(bounds());
    tap_->setBackgroundColor(clearColor());
    tap_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    tap_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) {
        if (delegate_)
            delegate_->itemClicked(this);
    });
    tap_->addTarget(ControlEvent::TouchDown, [this](QWidget*) {
        if (delegate_)
            delegate_->itemPressed(this);
    });
    // The filter sees the release before the button does, which lets eventFilter() take over a tap
    // that the button would discard.
    tap_->installEventFilter(this);
    // The picture comes on the downloader's thread: compared and shown on the main thread.
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::adImageFinish, [this](const Notification& n) {
        const QString key = n.userInfo.value(QStringLiteral("imageKey")).toString();
        const QByteArray data = n.userInfo.value(QStringLiteral("imageData")).toByteArray();
        onMainWhileAlive(life_, [this, key, data] { imageDataChanged(key, data); });
    });
}

AdCarouselItemView::~AdCarouselItemView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Tells the delegate of each left-button release, wherever it falls, so that the carousel's hold
// ends. It then decides whether the tap belongs to this page although the pointer is no longer
// over it.
bool AdCarouselItemView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tap_ || event->type() != QEvent::MouseButtonRelease)
        return View::eventFilter(watched, event);
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton)
        return View::eventFilter(watched, event);
    QPointer<AdCarouselItemView> self(this);
    // Still pressed (no drag took the touch), let go beside the page but on the carousel:
    // the page moved from under the pointer, and the tap is this page's all the same.
    const bool pressed = tap_->isDown();
    // Position and pressed state are read before the delegate is told, because its answer to the
    // release may change the pages.
    const bool onPage = tap_->rect().contains(e->position().toPoint());
    QWidget* strip = parentWidget() ? parentWidget()->parentWidget() : nullptr;  // the scroll view's frame
    while (strip && !dynamic_cast<AdCarouselView*>(strip))
        strip = strip->parentWidget();
    const bool onStrip = strip && strip->rect().contains(strip->mapFromGlobal(e->globalPosition().toPoint()));
    if (delegate_)
        delegate_->itemReleased(this);
    // A release on the page goes on to the button, whose TouchUpInside reports the click;
    // reporting it here as well would count it twice. A release off the carousel is no click.
    if (!self || !pressed || onPage || !onStrip)
        return View::eventFilter(watched, event);
    // The event is consumed below, so the button never handles this release and would otherwise
    // stay pressed.
    tap_->setDown(false);
    if (delegate_)
        delegate_->itemClicked(this);
    return true;
}

void AdCarouselItemView::setImageKey(const QString& key, const QString& url)
{
    if (key.isEmpty() || url.isEmpty())
        return;
    // Key and address are stored before the download is asked for, since imageDataChanged()
    // accepts a picture by comparing its key with this one.
    imgKey_ = key;
    imgUrl_ = url;
    const QString path = AdListInfoCenter::adImagePathWithKey(key);
    if (path.isEmpty()) {
        WebServerController::sharedInstance().downloadWithUrl(url, key);
        return;
    }
    // A stored file that cannot be read or decoded shows the placeholder instead.
    const Image image = AdImages::fromFile(path, frame().size());
    adImageView_->setImage(image.isNull() ? Image::named(QString::fromLatin1(kPlaceholderImage)) : image);
}

void AdCarouselItemView::imageDataChanged(const QString& key, const QByteArray& data)
{
    // Each page hears of each finished picture, so those meant for other pages are dropped here.
    // Data that cannot be decoded leaves the picture on show as it is.
    if (key.isEmpty() || key != imgKey_ || data.isEmpty())
        return;
    const Image image = AdImages::fromData(data, frame().size());
    if (!image.isNull())
        adImageView_->setImage(image);
}

// ---- the carousel ----

AdCarouselView::AdCarouselView(const QString& adType, const QRectF& frame, int showType,
                               AdCarouselViewDelegate* delegate, QWidget* parent)
    : View(frame, parent), adType_(adType), adShowType_(showType), adDelegate_(delegate)
{
    const double w = frame.width(), h = frame.height();
    adScrollView_ = new ScrollView(QRectF(0, 0, w, h), this);
    adScrollView_->setBackgroundColor(clearColor());
    adScrollView_->setShowsHorizontalScrollIndicator(false);
    adScrollView_->setShowsVerticalScrollIndicator(false);
    adScrollView_->setDelegate(this);
    // It snaps by itself after a drag; the wheel, which never lets go, turns whole pages.
    adScrollView_->setWheelTurnsPages(true);
    pageControl_ = new AdPageControl(QRectF(10, h - 20, 100, 20), this);
    pageControl_->setBackgroundColor(clearColor());
    pageControl_->setHidenForSinglePage(true);
    pageControl_->addTarget(ControlEvent::TouchDown, [this](QWidget*) { adPageValueChanged(); });

    // Observing first: a picture whose download the list below starts may come at once.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Rebuilt at the next turn of the main loop, never inside the post: the ad store posts
    // while it holds its downloader's lock, which the rebuild takes again to ask for pictures.
    center.addObserver(this, notificationNames::adListInfoFinish,
                       [this](const Notification&) { onMainWhileAlive(life_, [this] { refresh(); }); });
    center.addObserver(this, notificationNames::adImageFinish, [this](const Notification& n) {
        const QString key = n.userInfo.value(QStringLiteral("imageKey")).toString();
        onMainWhileAlive(life_, [this, key] { newAddJioned(key); });
    });

    adCarouselList_.reserve(2);
    // This first list is built without telling the delegate, unlike the later changes through
    // refresh() and newAddComeInMain().
    adCarouselList_.append(createCarouselData());
    createCarouselView();

}

AdCarouselView::~AdCarouselView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The timer's callback holds a bare pointer to this view and is not guarded by life_, so it
    // has to be cancelled here.
    stopCarsouselTimer();
}

bool AdCarouselView::isCanShowAd() const
{
    return !adCarouselList_.isEmpty() && featureSwitchOn();
}

QString AdCarouselView::clickEventForAdType(const QString& adType)
{
    static const QHash<QString, QString> events{
        {QStringLiteral("000301"), QStringLiteral("Ad_DirectCall_Click")},
        {QStringLiteral("301001"), QStringLiteral("Ad_Notice_Click")},
        {QStringLiteral("000201"), QStringLiteral("Ad_Assistant_Click")},
        {QStringLiteral("400001"), QStringLiteral("Ad_Play_Click")},
    };
    // A type not in the table gives an empty name, for which itemClicked() records no event.
    return events.value(adType);
}

AdCarouselItemView* AdCarouselView::pageAt(int index) const
{
    return dynamic_cast<AdCarouselItemView*>(adScrollView_->viewWithTag(kFirstPageTag + index));
}

// Returns just the ads that can be shown at once, in the store's order, and starts the downloads
// of the others. With the feature switched off it returns nothing and asks for nothing.
QList<std::shared_ptr<PavoAdInfoObj>> AdCarouselView::createCarouselData()
{
    QList<std::shared_ptr<PavoAdInfoObj>> result;
    if (!featureSwitchOn())
        return result;
    const auto stored = AdListInfoCenter::adInfoListWithType(adType_);
    if (!stored)
        return result;
    for (const auto& ad : stored->data) {
        if (!ad)
            continue;
        // The key joins type and id, as in "000301_42". newAddJioned() takes it apart at the
        // underscores, so neither part may contain one.
        const QString key = QStringLiteral("%1_%2").arg(adType_, ad->adID);
        if (!stored->imgPath.value(key).toString().isEmpty())
            result.append(ad);
        else
            // Joins through the picture's notification once it is here.
            WebServerController::sharedInstance().downloadWithUrl(ad->adImgUrl, key);
    }
    return result;
}

AdCarouselItemView* AdCarouselView::addPage(int index, const QRectF& frame)
{
    const auto& ad = adCarouselList_[index];
    auto* item = new AdCarouselItemView(frame);
    item->setImageKey(QStringLiteral("%1_%2").arg(adType_, ad->adID), ad->adImgUrl);
    // The tag is how pageAt() finds the page and how itemClicked() gets back to the list entry.
    item->setTag(kFirstPageTag + index);
    item->setDelegate(this);
    item->setBackgroundColor(clearColor());
    adScrollView_->addSubview(item);
    return item;
}

void AdCarouselView::placePageControl()
{
    pageControl_->setNumberOfPages(int(adCarouselList_.size()));
    const QRectF f = pageControl_->frame();
    // Keeps the control 10 points from the right edge: in a carousel 320 wide, a control 100 wide
    // starts at x = 210.
    pageControl_->setFrame(QRectF(frame().width() - 10 - f.width(), f.y(), f.width(), f.height()));
}

void AdCarouselView::createCarouselView()
{
    const int n = int(adCarouselList_.size());
    // An empty carousel hides itself; the first ad to arrive comes back through this method and
    // shows it again.
    if (n == 0) {
        setHidden(true);
        return;
    }
    setHidden(false);
    placePageControl();
    const double w = pageWidth(), h = frame().height();
    switch (adShowType_) {
    case 0:
    case 2:
        curSelectedIndex_ = 0;
        // The strip is as wide as its pages together: three pages of 320 give 960, with the pages
        // at 0, 320 and 640.
        adScrollView_->setContentSize(QSizeF(n * w, h));
        adScrollView_->setContentOffset(QPointF(0, 0));
        pageControl_->setHidden(false);
        pageControl_->setCurrentPage(0);
        for (int i = 0; i < n; ++i)
            addPage(i, QRectF(i * w, 0, w, h));
        break;
    case 1:
        // Content no larger than the frame, as this show type has one page at a time and nothing
        // to scroll to.
        adScrollView_->setContentSize(adScrollView_->frame().size());
        pageControl_->setHidden(true);
        curSelectedIndex_ = 0;
        addPage(0, QRectF(0, 0, w, h));
        break;
    default:
        // Any other show type gets neither pages nor a timer.
        return;
    }
    if ((adShowType_ == 1 || adShowType_ == 2) && n >= 2)
        startCarouselTimer();
}

void AdCarouselView::clearPages()
{
    for (QWidget* page : adScrollView_->subviews())
        if (auto* item = dynamic_cast<AdCarouselItemView*>(page))
            item->dispose();
}

// Rebuilds everything from the store and returns to the first page. The timer is stopped first
// because createCarouselView() starts one just for two or more ads, so an old one would run on if
// the list shrank. The delegate is told even when the list is now empty.
void AdCarouselView::refresh()
{
    stopCarsouselTimer();
    clearPages();
    adCarouselList_.clear();
    adCarouselList_.append(createCarouselData());
    createCarouselView();
    tellDelegate();
}

void AdCarouselView::refreshWithAdType(const QString& adType)
{
    // Pictures already on their way for the former type are then turned away by the prefix test in
    // newAddJioned().
    adType_ = adType;
    refresh();
}

void AdCarouselView::tellDelegate()
{
    if (adDelegate_)
        adDelegate_->AdCarouselViewDataChanged(this);
}

void AdCarouselView::newAddJioned(const QString& imageKey)
{
    // The notification covers the pictures of all ad types, so keys of another type are ignored.
    if (imageKey.isEmpty() || adType_.isEmpty() || !imageKey.startsWith(adType_))
        return;
    const QStringList parts = imageKey.split(QLatin1Char('_'));
    if (parts.size() < 2)
        return;
    newAddComeInMain(parts[1]);
}

void AdCarouselView::newAddComeInMain(const QString& adId)
{
    // The count before the ad is added, which is also the index its page will have.
    const int n = int(adCarouselList_.size());
    // A picture that comes again (downloaded twice) adds no second page.
    for (const auto& ad : std::as_const(adCarouselList_))
        if (ad->adID == adId)
            return;
    // The store may no longer know the ad by the time its picture is here; nothing is added then.
    const auto ad = AdListInfoCenter::adInfoWithType(adType_, adId);
    if (!ad)
        return;
    adCarouselList_.append(ad);
    if (n == 0) {
        createCarouselView();
    } else {
        stopCarsouselTimer();
        setHidden(false);
        placePageControl();
        if (adShowType_ == 0 || adShowType_ == 2) {
            const double w = pageWidth(), h = frame().height();
            // With two pages of 320 already there, the new one starts at x = 640 and the content
            // grows to 960. Show type 1 needs no page here, since the timer reaches the ad through
            // the list.
            addPage(n, QRectF(n * w, 0, w, h));
            adScrollView_->setContentSize(QSizeF((n + 1) * w, h));
        }
        // No count is needed: at least one ad was there before, so there are now two or more.
        if (adShowType_ == 1 || adShowType_ == 2)
            startCarouselTimer();
    }
    tellDelegate();
}

void AdCarouselView::startCarouselTimer()
{
    // Cancelling first keeps it to one timer, and the new one begins a full interval.
    stopCarsouselTimer();
    adCarouselTimer_ = Scheduler::shared().every(kPageIntervalMs, [this] { adCarouselChanged(); });
}

void AdCarouselView::stopCarsouselTimer()
{
    if (adCarouselTimer_)
        Scheduler::shared().cancel(adCarouselTimer_);
    // Zero stands for no timer, so stopping twice does no harm.
    adCarouselTimer_ = 0;
}

void AdCarouselView::adCarouselChanged()
{
    const int n = int(adCarouselList_.size());
    // Pressing a page stops the timer, but an ad that joins meanwhile starts it again; held_ still
    // keeps the page from turning under the finger.
    if (n < 2 || held_)
        return;
    const double w = pageWidth();
    if (adShowType_ == 2) {
        // Goes round after the last page: with three ads, 0, 1, 2 and then 0.
        curSelectedIndex_ = curSelectedIndex_ + 1 >= n ? 0 : curSelectedIndex_ + 1;
        adScrollView_->setContentOffset(QPointF(curSelectedIndex_ * w, 0), false);
        pageControl_->setCurrentPage(curSelectedIndex_);
    } else if (adShowType_ == 1) {
        // The shown page is looked up by the old index, so it has to go before the index moves on.
        if (AdCarouselItemView* shown = pageAt(curSelectedIndex_))
            shown->dispose();
        curSelectedIndex_ = curSelectedIndex_ + 1 >= n ? 0 : curSelectedIndex_ + 1;
        addPage(curSelectedIndex_, QRectF(0, 0, w, frame().height()));
    }
}

// Snaps the strip to the nearest page once a drag has come to rest, and gives that page a full
// interval before the timer turns it.
void AdCarouselView::scrollViewChanged()
{
    const int n = int(adCarouselList_.size());
    if ((adShowType_ != 0 && adShowType_ != 2) || n < 2)
        return;
    stopCarsouselTimer();
    const double w = pageWidth();
    const double offset = adScrollView_->contentOffset().x();
    int page = w > 0 ? int(offset / w) : 0;
    // Half a page or more counts as the next one: with pages of 320, an offset of 400 leaves 80
    // and stays on page 1, while 500 leaves 180 and goes to page 2.
    if (offset - page * w >= w / 2)
        ++page;
    // Past the last page the strip returns to the first: with three pages of 320, an offset of 810
    // rounds to page 3 and becomes 0.
    if (page >= n || page < 0)
        page = 0;
    curSelectedIndex_ = page;
    pageControl_->setCurrentPage(page);
    adScrollView_->setContentOffset(QPointF(page * w, 0), false);
    if (adShowType_ == 2)
        startCarouselTimer();
}

void AdCarouselView::scrollViewDidEndDragging(ScrollView*, bool willDecelerate)
{
    // When the strip is still gliding, the snap waits for scrollViewDidEndDecelerating(), so it
    // happens once per drag.
    if (!willDecelerate)
        scrollViewChanged();
}

void AdCarouselView::scrollViewDidEndDecelerating(ScrollView*)
{
    scrollViewChanged();
}

void AdCarouselView::adPageValueChanged()
{
    const int n = int(adCarouselList_.size());
    if ((adShowType_ != 0 && adShowType_ != 2) || n < 2)
        return;
    stopCarsouselTimer();
    // A touch anywhere on the control goes one page on, and from the last to the first; the
    // position touched plays no part.
    curSelectedIndex_ = curSelectedIndex_ + 1 >= n ? 0 : curSelectedIndex_ + 1;
    pageControl_->setCurrentPage(curSelectedIndex_);
    adScrollView_->setContentOffset(QPointF(curSelectedIndex_ * pageWidth(), 0), false);
    if (adShowType_ == 2)
        startCarouselTimer();
}

void AdCarouselView::itemPressed(AdCarouselItemView*)
{
    held_ = true;
    stopCarsouselTimer();
}

void AdCarouselView::itemReleased(AdCarouselItemView*)
{
    // Comes before any click is reported, so the hold is over and the timer runs again whether or
    // not the release counts as a tap.
    held_ = false;
    if ((adShowType_ == 1 || adShowType_ == 2) && adCarouselList_.size() >= 2)
        startCarouselTimer();
}

void AdCarouselView::scrollViewWillBeginDragging(ScrollView*)
{
    held_ = false;  // the drag took the touch: it snaps and starts the timer when it ends
}

void AdCarouselView::itemClicked(AdCarouselItemView* item)
{
    if (!item)
        return;
    const int index = item->tag() - kFirstPageTag;
    // Guards against a page whose tag no longer matches an entry in the list.
    if (index < 0 || index >= adCarouselList_.size())
        return;
    // The click is counted even for an ad without a target, which then opens nothing.
    if (const QString event = clickEventForAdType(adType_); !event.isEmpty())
        Analytics::event(event);
    // A copy of the pointer, so the ad outlives a refresh that the jump below might bring about.
    const std::shared_ptr<PavoAdInfoObj> ad = adCarouselList_[index];
    if (ad->adTargetUrl.isEmpty())
        return;
    // Target type 0 passes on the address alone; the other types also need the type and the ad's
    // name.
    if (ad->adTargetType != 0)
        ScreenCatalogue::call(shell::localPageJumpWithUrl, ad->adTargetUrl, ad->adTargetType, ad->adName);
    else
        ScreenCatalogue::call(shell::handleCommonJumpProtocol, ad->adTargetUrl);
}
