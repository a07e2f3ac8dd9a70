/*
 * Lays out a scrolling column of notice cards, with an optional countdown banner above the first
 * card and the common-contact strip below it. showWithStyle stores the list and the delegate,
 * clears the previous cards and banner, and calls createViewForIos7 to build the new ones from top
 * to bottom. A card's tag holds its index in the stored list, which is how a tap finds its notice
 * again. The strip is created once and then only moved or hidden, while cards and banner are
 * thrown away on each layout.
 */
#include "screens/calling/dialtab/DialExplainView.h"

#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "ui/ImageView.h"
#include "ui/LayoutOwners.h"

#include <QDebug>

// The owner of its banner's layout, ThirtyMinutesTimer.
UI_REGISTER_LAYOUT_OWNER(DialExplainView);

using namespace ui;

namespace {
// Takes a view off the pop-up and deletes it at the next turn: the view may be the one
// whose tap is being handled.
void retire(QWidget* w)
{
    // Looked up while the widget still exists; a widget that is no view is only hidden and
    // deleted.
    AbstractView* v = viewOf(w);
    w->setHidden(true);
    if (v)
        v->removeFromSuperview();
    w->deleteLater();
}
} // namespace

DialExplainView::DialExplainView(const QRectF& frame, QWidget* parent) : ScrollView(frame, parent)
{
    setShowsHorizontalScrollIndicator(false);
}

DialExplainView::~DialExplainView()
{
    // The pointer is null when the banner was deleted earlier, so the timer is stopped only on a
    // living banner.
    if (banner_)
        banner_->stopTimer();
}

QList<DialExplainItemView*> DialExplainView::cards() const
{
    QList<DialExplainItemView*> out;
    for (QWidget* w : subviews())
        if (auto* card = dynamic_cast<DialExplainItemView*>(w))
            out << card;
    return out;
}

void DialExplainView::clearOldViews()
{
    // cards() returns its own list, so taking cards off the pop-up does not disturb this loop.
    for (DialExplainItemView* card : cards()) {
        // The card lives on until the event loop turns, so it is cut off from the delegate first
        // and cannot report a tap on an outdated index.
        card->setDelegate(nullptr);
        retire(card);
    }
    if (banner_) {
        banner_->setDelegate(nullptr);
        banner_->stopTimer();
        retire(banner_);
        banner_ = nullptr;
    }
}

void DialExplainView::showWithStyle(int style, const QList<DialExplainObjPtr>& dataList,
                                    DialExplainViewDelegate* delegate)
{
    explainDelegate_ = delegate;
    clearOldViews();
    // Drops the scroll length of the previous layout; the layout method sets the real one at its
    // end.
    setContentSize(bounds().size());
    explainStyle_ = style;
    explainDataList_ = dataList;
    createViewForIos7();
}

void DialExplainView::explainViewChangedShowForThirtyMinutes()
{
    // A copy keeps the list independent of the member that showWithStyle assigns to.
    const QList<DialExplainObjPtr> copy = explainDataList_;
    showWithStyle(explainStyle_, copy, explainDelegate_);
}

// Returns the banner's height, or -1 when the banner may not show or its layout does not load.
// Callers test for h >= 0, so a banner of height 0 still counts as placed.
double DialExplainView::placeBanner(double y)
{
    if (!ThirtyMinutesTimerView::canShowTirtyMinutesInfo())
        return -1;
    ThirtyMinutesTimerView* banner = ThirtyMinutesTimerView::loadFromLayout(this);
    if (!banner)
        return -1;
    const QSizeF size = banner->frame().size();
    banner->setFrame(QRectF((bounds().width() - size.width()) / 2, y, size.width(), size.height()));
    banner->setTag(kBannerTag);
    banner->setDelegate(this);
    addSubview(banner);
    banner->start();
    banner_ = banner;
    return size.height();
}

// Without a banner the first card lies at y 4, the strip at 4 + 193 = 197 and the second card at
// 197 + 38 = 235. A banner of height h moves the start to h + 9.
void DialExplainView::createViewForIos7()
{
    fullRect_ = frame();
    double y = 4;
    if (const double h = placeBanner(y); h >= 0)
        y = 4 + h + 5;
    const Image background = Image::named(QString::fromLatin1(kCardBackground));
    for (int i = 0; i < explainDataList_.size(); ++i) {
        const DialExplainObjPtr& notice = explainDataList_.at(i);
        // A null entry still gets an empty card, so positions and tags stay in step with the list.
        const QString text = notice ? notice->explainContent : QString("");
        auto* card = new DialExplainItemView(QRectF(6, y, 308, 187), text, this);
        card->setTag(kFirstCardTag + i);
        card->transferControl()->setHidden(false);
        card->explanBgView()->setImage(background);
        addSubview(card);
        y += 193;
        if (i == 0) {
            const QRectF stripFrame(6, y, 308, 34);
            if (!dialCommonView_) {
                dialCommonView_ = new DialCommonContactView(stripFrame);
                dialCommonView_->setBackgroundColor(clearColor());
                addSubview(dialCommonView_);
            } else {
                dialCommonView_->setFrame(stripFrame);
            }
            dialCommonView_->setHidden(false);
            y += 38;
        }
    }
    // Without a card there is nothing for the strip to lie under.
    if (dialCommonView_ && explainDataList_.isEmpty())
        dialCommonView_->setHidden(true);
    // At least 90 more than the visible height, so even a short list can be dragged.
    setContentSize(QSizeF(bounds().width(), std::max(y, bounds().height() + 90)));
}

void DialExplainView::createView()
{
    fullRect_ = frame();
    // This method can be called without showWithStyle, so it clears the old cards and banner
    // itself.
    clearOldViews();
    double y = 0;
    if (const double h = placeBanner(0); h >= 0)
        y = h + 10;
    const double w = bounds().width();
    for (int i = 0; i < explainDataList_.size(); ++i) {
        const DialExplainObjPtr& n = explainDataList_.at(i);
        if (!n)
            continue;
        auto* card = new DialExplainItemView(QRectF((w - 296) / 2, y, 296, 175), n->explainTitle, n->explainContent,
                                             n->explainNextTitle, n->explainCancelTitle, this);
        // The tag counts skipped null entries too: with a null at 1, the third notice keeps tag
        // 102 and a tap still finds index 2.
        card->setTag(kFirstCardTag + i);
        card->explanBgView()->setImage(Image::named(n->explainBgImg));
        addSubview(card);
        y += 185;
    }
    if (dialCommonView_)
        dialCommonView_->setHidden(true);
    setContentSize(QSizeF(w, std::max(y, bounds().height() + 175)));
}

void DialExplainView::dialExplanItem(DialExplainItemView* item, int)
{
    // The index passed in is ignored; the tag decides, and a missing item gives -1, which the
    // range test rejects.
    const int i = item ? viewOf(item)->tag() - kFirstCardTag : -1;
    if (i < 0 || i >= explainDataList_.size())
        return;
    if (explainDelegate_)
        explainDelegate_->clickedAtIndex(i, explainDataList_.at(i));
}

void DialExplainView::thirtyMinutes(ThirtyMinutesTimerView* banner, int)
{
    if (!banner || banner->isShow30Tips())
        return;
    const QString key = OfferPeriod::accountKey(QString::fromLatin1(ThirtyMinutesTimerView::kThirtyEndTipsInfoEndDate));
    if (key.isEmpty())
        return;
    // The time is stored before the new layout, because placeBanner asks again there whether the
    // banner may show. That layout retires the tapped banner, so it must not be used afterwards.
    PublicFunction::setLocalIdDataValue(Clock::shared().now(), key);
    explainViewChangedShowForThirtyMinutes();
    if (const auto jump = ScreenCatalogue::linked(shell::localPageJumpWithUrl))
        jump(QString::fromLatin1(kBindPhonePage), 0, QString());
    else
        qWarning("notices: no page router to open page %s", kBindPhonePage);
}
