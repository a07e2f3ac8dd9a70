#pragma once

#include "ui/DatePicker.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QDateTime>

namespace ui {
class Button;
}

class QmDateChooseView;

class QmDateChooseDelegate : public ui::Referent {
public:
    virtual ~QmDateChooseDelegate() = default;
    // Sent on done with the picker's date and the format text of the chooser's type.
    virtual void dateChooser(QmDateChooseView* chooser, const QDateTime& chooseDate, const QString& dateFormatter)
    {
        (void)chooser, (void)chooseDate, (void)dateFormatter;
    }
};

// A date chooser panel: a 30-point bar with cancel and done over a date picker, sliding in
// from below. Types: 0 time of day (one-minute steps), 1 date, anything else date and time
// (ten-minute steps). It leaves its superview and is deleted once dismissed.
class QmDateChooseView : public ui::View {
public:
    enum ChooseType { Time = 0, Date = 1, DateAndTime = 2 };
    static constexpr double kBarHeight = 30;

    QmDateChooseView(const QRectF& frame, int chooseType, QmDateChooseDelegate* delegate);

    void show();
    void dismiss();
    // Set once dismiss() began: the chooser slides away and is deleted.
    bool isDismissing() const { return dismissing_; }
    void cancelChoose();
    void confirmChoose();
    void setDate(const QDateTime& date);

    // "kk:mm", "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    static QString formatForType(int chooseType);

    ui::DatePicker* datePicker() const { return datePicker_; }
    int chooseType() const { return chooseType_; }
    QRectF chooserViewFrame() const { return chooserViewFrame_; }
    QmDateChooseDelegate* delegate() const { return delegate_; }
    void setDelegate(QmDateChooseDelegate* d) { delegate_ = d; }
    ui::Button* cancelButton() const { return cancelButton_; }
    ui::Button* doneButton() const { return doneButton_; }

private:
    ui::DatePicker* datePicker_ = nullptr;
    ui::Button* cancelButton_ = nullptr;
    ui::Button* doneButton_ = nullptr;
    int chooseType_;
    QRectF chooserViewFrame_;
    ui::Weak<QmDateChooseDelegate> delegate_;
    bool dismissing_ = false;
};
