/*
 * Runs the banner through its two states, a countdown and the bind tip, and reports taps to the
 * delegate. start reads the account's end date, startWithEndDate turns a date into seconds and
 * startTimerWithSeconds picks the state; from there a one-second timer calls changedTimer until
 * the counter is low enough to stop. Stopping is also what draws the bind tip, so each start first
 * passes through that state and a countdown then writes over it. Parts are looked up by tag at
 * each use and may be null.
 */
#include "screens/common/ThirtyMinutesTimerView.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

#include <QDebug>

using namespace ui;

UI_REGISTER_VIEW_CLASS(ThirtyMinutesTimerView);

namespace {
using Resources::localized;

// Null when no view has the tag or the view is of another type. Callers test the result, so an
// incomplete layout costs only the part that is lacking.
template <typename T>
T* part(const ThirtyMinutesTimerView* banner, int tag)
{
    return dynamic_cast<T*>(banner->viewWithTag(tag));
}

// A date stored under a per-account key that lies after now.
bool isInFuture(const QString& baseKey)
{
    const QString key = OfferPeriod::accountKey(baseKey);
    if (key.isEmpty())
        return false;
    const QDateTime date = PublicFunction::getLocalIdDataValue(key).toDateTime();
    return date.isValid() && date > Clock::shared().now();
}
} // namespace

ThirtyMinutesTimerView::ThirtyMinutesTimerView(QWidget* parent) : View(parent) {}

// The repeating timer calls back into this object, so it must not outlive it. Only the cancel is
// done here; stopTimer would also set texts on the parts.
ThirtyMinutesTimerView::~ThirtyMinutesTimerView()
{
    if (stopTimer_)
        Scheduler::shared().cancel(stopTimer_);
}

// Hands the banner over to the caller. The views loaded beside it are deleted here, and when there
// is no banner, so is everything that was loaded.
ThirtyMinutesTimerView* ThirtyMinutesTimerView::loadFromLayout(LayoutOwner* owner)
{
    LayoutLoader::Result r = LayoutLoader::load(QString::fromLatin1(kLayoutName), owner);
    auto* banner = r.ok() && !r.objects.isEmpty() ? dynamic_cast<ThirtyMinutesTimerView*>(r.objects.last()) : nullptr;
    if (!banner) {
        const QString why = r.ok() ? QStringLiteral("the last view is no banner") : r.error;
        qWarning().noquote() << "ThirtyMinutesTimer:" << why;
        for (QWidget* w : r.objects)
            delete w;
        return nullptr;
    }
    for (QWidget* w : r.objects)
        if (w != banner)
            delete w;
    return banner;
}

bool ThirtyMinutesTimerView::canShowTirtyMinutesInfo()
{
    if (settings::accountId.value().isEmpty())
        return false;
    if (settings::isRechargedAccount.value())
        return false;
    // Either date is enough: the first covers the countdown, the second the bind tip after it.
    return isInFuture(QString::fromLatin1(kThirtyMinutesEndDate)) ||
           isInFuture(QString::fromLatin1(kThirtyEndTipsInfoEndDate));
}

// Minutes are not carried into hours, and only the seconds are padded: 2700 gives "45分00秒" and 365
// gives "6分05秒".
QString ThirtyMinutesTimerView::counterText(qint64 seconds)
{
    return QString::fromUtf8(kCounterFormat).arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Button* ThirtyMinutesTimerView::fullTouchBtn() const { return part<Button>(this, kFullTouchBtnTag); }
ImageView* ThirtyMinutesTimerView::bgImageView() const { return part<ImageView>(this, kBgImageViewTag); }
Label* ThirtyMinutesTimerView::titlelab() const { return part<Label>(this, kTitleLabTag); }
Label* ThirtyMinutesTimerView::infoLab() const { return part<Label>(this, kInfoLabTag); }
Label* ThirtyMinutesTimerView::descLab() const { return part<Label>(this, kDescLabTag); }
Label* ThirtyMinutesTimerView::timerLab() const { return part<Label>(this, kTimerLabTag); }
Button* ThirtyMinutesTimerView::functionBtn() const { return part<Button>(this, kFunctionBtnTag); }

// Without an account, or without a stored date, the end date is invalid; that becomes 0 seconds
// and so the bind tip.
void ThirtyMinutesTimerView::start()
{
    const QString key = OfferPeriod::accountKey(QString::fromLatin1(kThirtyMinutesEndDate));
    startWithEndDate(key.isEmpty() ? QDateTime() : PublicFunction::getLocalIdDataValue(key).toDateTime());
}

void ThirtyMinutesTimerView::startWithEndDate(const QDateTime& endDate)
{
    // Whole seconds, cut toward zero: 1999 ms left counts as 1, while 999 ms counts as 0 and no
    // longer starts a countdown. An end in the past gives zero or less.
    const qint64 seconds = endDate.isValid() ? Clock::shared().now().msecsTo(endDate) / 1000 : 0;
    startTimerWithSeconds(seconds);
}

void ThirtyMinutesTimerView::startTimerWithSeconds(qint64 seconds)
{
    Scheduler& scheduler = Scheduler::shared();
    // Must come first. It ends the timer of an earlier start, so two never tick on one counter,
    // and it puts up the bind tip, which the branch for less than 1 second leaves standing.
    scheduler.runOnMainAndWait([this] { stopTimerInMain(); });
    // A full offer of 1800 seconds starts the counter at 2700, shown as "45分00秒".
    leftSeconds_ = seconds + kExtraSeconds;
    if (seconds < 1) {
        isShow30Tips_ = false;
    } else {
        isShow30Tips_ = true;
        showTexts("thirtyMinutes_title", "thirtyMinutes_info", "thirtyMinutes_desc");
        if (Label* counter = timerLab()) {
            counter->setText(counterText(leftSeconds_));
            counter->setHidden(false);
        }
        if (Button* b = functionBtn())
            b->setHidden(true);
        // The id is kept to cancel the timer later; while it is not 0, isCounting says true.
        scheduler.runOnMainAndWait(
            [this, &scheduler] { stopTimer_ = scheduler.every(1000, [this] { changedTimer(); }); });
    }
    setTipsFontAndColor();
    attachActions();
}

// One tick. The test uses the value before the step: a tick that finds 362 goes on and shows 361
// ("6分01秒"); the next finds 361, stops the timer and writes 360 into a counter that is hidden by
// then. From 2700 that takes 2340 ticks.
void ThirtyMinutesTimerView::changedTimer()
{
    const qint64 before = leftSeconds_;
    leftSeconds_ = before - 1;
    if (before < kLastCountingValue) {
        isShow30Tips_ = false;
        stopTimer();
    }
    if (Label* counter = timerLab())
        counter->setText(counterText(leftSeconds_));
}

void ThirtyMinutesTimerView::stopTimer()
{
    Scheduler::shared().runOnMainAndWait([this] { stopTimerInMain(); });
}

// Works without a running timer too, which startTimerWithSeconds relies on to show the bind tip.
// It leaves isShow30Tips_ alone: the callers in this class set it themselves.
void ThirtyMinutesTimerView::stopTimerInMain()
{
    if (stopTimer_) {
        Scheduler::shared().cancel(stopTimer_);
        stopTimer_ = 0;
    }
    showTexts("thirtyMinutes_bind_title", "thirtyMinutes_bind_info", "thirtyMinutes_bind_desc");
    if (Button* b = functionBtn()) {
        b->setTitle(localized("thirtyMinutes_button"), StateNormal);
        b->setTitle(localized("thirtyMinutes_button"), StateHighlighted);
        b->setHidden(false);
    }
    if (Label* counter = timerLab())
        counter->setHidden(true);
}

void ThirtyMinutesTimerView::showTexts(const char* title, const char* info, const char* desc)
{
    if (Label* l = titlelab())
        l->setText(localized(title));
    if (Label* l = infoLab())
        l->setText(localized(info));
    if (Label* l = descLab())
        l->setText(localized(desc));
}

// Applied at the end of every start, in both states, so the fonts and colours set here win over
// those of the layout.
void ThirtyMinutesTimerView::setTipsFontAndColor()
{
    const QColor grey = style::caption.color();
    if (Label* l = titlelab()) {
        l->setFont(Font::boldSystem(style::typeDetail));
        l->setTextColor(grey);
    }
    for (Label* l : {infoLab(), descLab()}) {
        if (l) {
            l->setFont(Font::system(style::typeDetail));
            l->setTextColor(grey);
        }
    }
    if (Label* l = timerLab()) {
        l->setFont(Font::system(style::typeDetail));
        l->setTextColor(style::secondaryTitle.color());
    }
    if (Button* b = functionBtn()) {
        b->setTitleFont(Font::system(style::typeDetail));
        b->setTitleColor(Qt::white, StateNormal);
        b->setTitleColor(Qt::white, StateHighlighted);
        b->setBackgroundImage(Image::named(QStringLiteral("explain_cancel_btn_bg_down")), StateHighlighted);
    }
}

// Each start comes through here. The flag keeps a restart from adding the handlers again, which
// would report one tap more than once.
void ThirtyMinutesTimerView::attachActions()
{
    if (actionsAttached_)
        return;
    actionsAttached_ = true;
    if (Button* b = functionBtn())
        b->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { functionAction(); });
    if (Button* b = fullTouchBtn())
        b->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { fullAction(); });
}

// Only passes the tap on; what follows from it is the delegate's to decide. Without a delegate the
// tap does nothing.
void ThirtyMinutesTimerView::functionAction()
{
    if (delegate_)
        delegate_->thirtyMinutes(this, 0);
}

void ThirtyMinutesTimerView::fullAction()
{
    if (delegate_)
        delegate_->thirtyMinutes(this, 1);
}
