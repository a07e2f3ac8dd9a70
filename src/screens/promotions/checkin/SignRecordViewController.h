#pragma once

#include "app/dialogs/QmDateChooseView.h"
#include "app/navigation/BaseViewController.h"
#include "screens/common/SignRecord.h"

#include <QDateTime>
#include <QList>

#include <optional>

class QmCalendarView;
namespace ui {
class Button;
class Label;
class View;
} // namespace ui

// The sign records ("领取记录"): the month calendar with every day that has a record marked
// (selection off), and the daily reminder's time, chosen with the time chooser. The record
// store and the reminder itself are SignRecord's; the class-level operations pass to it.
class SignRecordViewController : public BaseViewController, public QmDateChooseDelegate {
public:
    static constexpr char kTitle[] = "领取记录";
    static constexpr double kChooserHeight = 250;

    SignRecordViewController();

    static bool insertSignRecord(const SignRecord& record) { return SignRecord::insertSignRecord(record); }
    static void reNotice() { SignRecord::reNotice(); }
    static void cancelNotice() { SignRecord::cancelNotice(); }

    // The stored account's record dates; none without a readable file (the remembered
    // reminder time then stays as it was).
    std::optional<QList<QDateTime>> signRecordInfo();
    bool settingLastSignNotice(const QDateTime& date) { return SignRecord::settingLastSignNotice(date); }
    void arrangeSignNoticeWithDate(const QDateTime& date) { SignRecord::arrangeSignNoticeWithDate(date); }
    void finishedNoticeSetting(const QString& timeText);
    void showDateChoose();
    void dateChooser(QmDateChooseView* chooser, const QDateTime& chooseDate, const QString& dateFormatter) override;

    QmCalendarView* myCalendar() const { return myCalendar_; }
    QDateTime signLastNoticeDate() const { return signLastNoticeDate_; }
    ui::View* recordCalendarView() const { return recordCalendarView_; }
    ui::Button* dateChooseBtn() const { return dateChooseBtn_; }
    ui::Label* signTipsTitleLab() const { return signTipsTitleLab_; }
    ui::Label* signTipsDescLab() const { return signTipsDescLab_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Esc (the desktop's back) puts an open time chooser away first; the records stay.
    bool handleBack() override;

private:
    // The month's calendar with the days signed in; the reminder's title and time.
    void placeCalendar();
    void showReminder();

    QmCalendarView* myCalendar_ = nullptr;
    QDateTime signLastNoticeDate_;
    ui::View* recordCalendarView_ = nullptr;
    ui::View* buttomView_ = nullptr;
    ui::Button* dateChooseBtn_ = nullptr;
    ui::Label* signTipsTitleLab_ = nullptr;
    ui::Label* signTipsDescLab_ = nullptr;
};
