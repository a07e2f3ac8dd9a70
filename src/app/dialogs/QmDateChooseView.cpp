/*
 * Puts a bar with two buttons above a date picker and manages the panel from its entry to its
 * disposal. show() moves it up into the frame given at construction. The done button reports the
 * picker's date to the delegate and then takes the same dismiss() path as cancel. dismissing_ is
 * set on the first dismissal and never cleared, so a chooser closes once and can't be reused.
 */
#include "app/dialogs/QmDateChooseView.h"

#include "platform/Clock.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

namespace {
Button* barButton(const QRectF& frame, const QString& title, bool bold)
{
    auto* b = new Button(frame);
    b->setTitle(title);
    b->setTitleFont(bold ? Font::boldSystem(style::typeBody) : Font::system(style::typeBody));
    b->setTitleColor(style::accent.color());
    b->setTitleColor(rgb(150, 180, 220), StateHighlighted);
    return b;
}
} // namespace

QmDateChooseView::QmDateChooseView(const QRectF& frame, int chooseType, QmDateChooseDelegate* delegate)
    : View(frame), chooseType_(chooseType), chooserViewFrame_(frame), delegate_(delegate)
{
    setBackgroundColor(Qt::white);
    const double w = frame.width();
    auto* bar = new View(QRectF(0, 0, w, kBarHeight));
    bar->setBackgroundColor(rgb(246, 246, 247));
    bar->setBorderWidth(style::rimWidth);
    bar->setBorderColor(rgb(200, 200, 204));
    addSubview(bar);
    // The cancel item, a fixed space of 210 points, the done item.
    cancelButton_ = barButton(QRectF(5, 0, 50, kBarHeight), QStringLiteral("取消"), false);
    cancelButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { cancelChoose(); });
    // Esc cancels, as the bar's cancel item does.
    setBackHandler(this, [this] {
        // The handler returns true even while the chooser is closing.
        if (!dismissing_)
            cancelChoose();
        return true;
    });
    bar->addSubview(cancelButton_);
    // Starts at x = 265 and ends at 315, whatever the frame's width; in a frame 320 wide that
    // leaves the same 5-point margin as on the left.
    doneButton_ = barButton(QRectF(5 + 50 + 210, 0, 50, kBarHeight), QStringLiteral("完成"), true);
    doneButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { confirmChoose(); });
    bar->addSubview(doneButton_);

    const DatePickerMode mode = chooseType == Time ? DatePickerMode::Time
                                : chooseType == Date ? DatePickerMode::Date
                                                     : DatePickerMode::DateAndTime;
    datePicker_ = new DatePicker(QRectF(0, kBarHeight, w, frame.height() - kBarHeight), mode);
    datePicker_->setMinuteInterval(chooseType == Time ? 1 : 10);
    datePicker_->setDate(Clock::shared().now());
    addSubview(datePicker_);
}

// The text is only handed to the delegate; no date is formatted with it here.
QString QmDateChooseView::formatForType(int chooseType)
{
    switch (chooseType) {
    case Time: return QStringLiteral("kk:mm");
    case Date: return QStringLiteral("yyyy-MM-dd");
    default: return QStringLiteral("yyyy-MM-dd HH:mm:ss");
    }
}

void QmDateChooseView::setDate(const QDateTime& date) { datePicker_->setDate(date); }

void QmDateChooseView::show()
{
    const QRectF f = chooserViewFrame_;
    // The start position is set without animation, so that only the way up is animated. A frame at
    // y = 300 with height 216 starts at y = 516.
    Animator::performWithoutAnimation([&] { setFrame(f.translated(0, f.height())); });
    setHidden(false);
    Animator::beginAnimations(QStringLiteral("presentDateChoose"));
    setFrame(f);
    Animator::commitAnimations();
}

void QmDateChooseView::confirmChoose()
{
    // Keeps a second tap on done from reporting the date twice.
    if (dismissing_)
        return;
    // Reported before dismiss(), so isDismissing() is still false inside the callback; a delegate
    // that calls dismiss() itself merely makes the call below return early.
    if (delegate_)
        delegate_->dateChooser(this, datePicker_->date(), formatForType(chooseType_));
    dismiss();
}

void QmDateChooseView::cancelChoose() { dismiss(); }

void QmDateChooseView::dismiss()
{
    if (dismissing_)
        return;
    dismissing_ = true;
    // The stop handler runs later, when the view may already have been destroyed; the QPointer
    // then reads as null.
    QPointer<QmDateChooseView> self(this);
    Animator::beginAnimations(QStringLiteral("dismissDateChoose"));
    Animator::setAnimationDidStop([self](const QString&, bool) {
        if (!self)
            return;
        self->setHidden(true);
        self->dispose();
    });
    Animator::commitAnimations();
}
