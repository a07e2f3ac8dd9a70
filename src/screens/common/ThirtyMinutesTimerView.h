#pragma once

#include "platform/Scheduler.h"
#include "screens/common/OfferPeriod.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QDateTime>
#include <QString>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class ThirtyMinutesTimerView;

// Taps on the banner: 0 its function button, 1 the banner as a whole.
class ThirtyMinutesTimerDelegate : public ui::Referent {
public:
    virtual ~ThirtyMinutesTimerDelegate() = default;
    virtual void thirtyMinutes(ThirtyMinutesTimerView* banner, int index) = 0;
};

// The banner of a new account that has not recharged: while the offer period runs it counts
// the time left down once a second; when the period is over it invites the subscriber to
// bind a phone, with a button. It is the last view of the layout "ThirtyMinutesTimer"; its
// parts are found by tag. The timer runs on the Scheduler (main thread).
class ThirtyMinutesTimerView : public ui::View {
public:
    static constexpr const char* kLayoutName = "ThirtyMinutesTimer";
    // Written at a new account's first sign-in (OfferPeriod).
    static constexpr const char* kThirtyMinutesEndDate = OfferPeriod::kEndDateKey;
    static constexpr const char* kThirtyEndTipsInfoEndDate = OfferPeriod::kTipsEndDateKey;
    static constexpr const char* kCounterFormat = "%1分%2秒";  // "%d分%02d秒"
    // The counter shows the period plus this many seconds, and turns into the bind tip once
    // it would show less than 362 seconds.
    static constexpr qint64 kExtraSeconds = 900;
    static constexpr qint64 kLastCountingValue = 362;

    enum Tag : int {
        kFullTouchBtnTag = 100,
        kBgImageViewTag = 101,
        kTitleLabTag = 102,
        kInfoLabTag = 103,
        kDescLabTag = 104,
        kTimerLabTag = 105,
        kFunctionBtnTag = 106,
    };

    explicit ThirtyMinutesTimerView(QWidget* parent = nullptr);
    ~ThirtyMinutesTimerView() override;

    // Loads the layout's last view with `owner` as the layout's owner; null when the layout
    // cannot be read (the reason is logged).
    static ThirtyMinutesTimerView* loadFromLayout(ui::LayoutOwner* owner);

    // Whether the banner may show: an account is logged in ("xvid"), it has not recharged,
    // and the account's offer end or its bind-tip end lies in the future.
    static bool canShowTirtyMinutesInfo();

    void start();
    void startWithEndDate(const QDateTime& endDate);
    void startTimerWithSeconds(qint64 seconds);
    void stopTimer();
    bool isShow30Tips() const { return isShow30Tips_; }
    qint64 leftSeconds() const { return leftSeconds_; }
    bool isCounting() const { return stopTimer_ != 0; }
    static QString counterText(qint64 seconds);

    ThirtyMinutesTimerDelegate* delegate() const { return delegate_; }
    void setDelegate(ThirtyMinutesTimerDelegate* d) { delegate_ = d; }

    ui::Button* fullTouchBtn() const;
    ui::ImageView* bgImageView() const;
    ui::Label* titlelab() const;
    ui::Label* infoLab() const;
    ui::Label* descLab() const;
    ui::Label* timerLab() const;
    ui::Button* functionBtn() const;

    void changedTimer();
    void functionAction();
    void fullAction();

private:
    void stopTimerInMain();
    void showTexts(const char* title, const char* info, const char* desc);
    void setTipsFontAndColor();
    void attachActions();

    qint64 leftSeconds_ = 0;
    TimerId stopTimer_ = 0;
    bool isShow30Tips_ = false;
    bool actionsAttached_ = false;
    ui::Weak<ThirtyMinutesTimerDelegate> delegate_;
};
