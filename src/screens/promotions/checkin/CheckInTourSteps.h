#pragma once
// The daily check-in reached from a link on the desktop, after the contact steps and signed in
// with the demo account: the minutes won, the month's records, a daily reminder set to 08:30,
// the invitation behind the heart with its award and SMS, and the share panel; then back to
// the dial tab.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/dialogs/QmDateChooseView.h"
#include "app/shell/PavoApplication.h"
#include "app/navigation/CustomNavigationController.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Clock.h"
#include "screens/common/SignRecord.h"
#include "screens/promotions/calendar/QmCalendarView.h"
#include "screens/promotions/checkin/GifMovieView.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/AwardAmountViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "screens/promotions/share/PavoShareManager.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/MessageComposeViewController.h"
#include "ui/TableView.h"

#include <QPointer>
#include <QString>
#include <QUrl>

namespace checkin_tour {

using tour_screens::backToFirstScreen;
using tour_screens::fail;
using tour_screens::openLink;
using tour_screens::topScreen;

struct CheckInState {
    // The demo operator's API server (null over a client without one) and the check-ins it
    // had received before the steps.
    localplatform::ApiServer* platform = nullptr;
    int checkInsBefore = 0;
    // The check-in page opened: the steps after it ran, and the group leaves the screens it
    // opened.
    bool pageShown = false;
    // The reminder's time chooser, open over the records.
    QPointer<QmDateChooseView> chooser;
};

inline QPointF pointIn(QWidget* view, const QPointF& local) { return ui::viewOf(view)->convertPoint(local, nullptr); }

// The share panel closed, and back to the dial tab for whatever comes next.
template <typename Tour>
void backToDialTab(Tour& tour)
{
    if (SharePanelView* panel = PavoShareManager::shareInstance().openPanel()) {
        tour.tap(panel->cancelButton());
        tour.finishAnimations();
    }
    backToFirstScreen(tour);
}

// A check-in link clicked on the desktop (the desktop hands it to the running client): the
// check-in page counting its wait.
template <typename Tour>
bool showPage(Tour& tour, CheckInState& state, QString* why)
{
    openLink(521);
    tour.finishAnimations();
    SignViewController* sign = topScreen<SignViewController>();
    if (!sign)
        return fail(why, QStringLiteral("the link opened no check-in page"));
    if (sign->rewardLab()->isHidden() || !sign->rewardLab()->text().endsWith(QStringLiteral("...")))
        return fail(why, QStringLiteral("no wait counter"));
    *why = QStringLiteral("counting %1").arg(sign->rewardLab()->text());
    state.pageShown = true;
    return true;
}

// The wait over: the minutes the demo operator credited, the success title, the celebration,
// the beating heart and "记录".
template <typename Tour>
bool win(Tour& tour, CheckInState& state, QString* why)
{
    SignViewController* sign = topScreen<SignViewController>();
    if (!sign)
        return fail(why, QStringLiteral("the check-in page went"));
    if (!tour.waitUntil([&] { return !sign->heartButton()->isHidden(); }, 10000))
        return fail(why, QStringLiteral("the wait did not end"));
    tour.wait(300);  // a few frames of the celebration
    localplatform::ApiServer* platform = state.platform;
    if (platform && platform->countFor("check_in") != state.checkInsBefore + 1)
        return fail(why,
                    QStringLiteral("the operator received %1 check-ins").arg(platform->countFor("check_in") - state.checkInsBefore));
    if (!sign->checkInOk())
        return fail(why, sign->signResultLab()->text());
    if (!sign->playGifWeb() || !sign->playGifWeb()->isPlaying())
        return fail(why, QStringLiteral("no celebration"));
    if (!dynamic_cast<ui::Button*>(sign->navigationItem().rightBarButtonItem()))
        return fail(why, QStringLiteral("no record button"));
    *why = QStringLiteral("%1 %2").arg(sign->signResultLab()->text(), sign->signRewardlab()->text());
    return true;
}

// "记录": the month with today's check-in marked.
template <typename Tour>
bool showRecords(Tour& tour, CheckInState&, QString* why)
{
    SignViewController* sign = topScreen<SignViewController>();
    auto* record = sign ? dynamic_cast<ui::Button*>(sign->navigationItem().rightBarButtonItem()) : nullptr;
    if (!record)
        return fail(why, QStringLiteral("no record button"));
    tour.tap(record);
    tour.finishAnimations();
    auto* records = topScreen<SignRecordViewController>();
    if (!records || !records->myCalendar())
        return fail(why, QStringLiteral("no records"));
    QStringList marked;
    for (QmCalendarCell* cell : records->myCalendar()->dayButtons())
        if (cell->dateType() == QmCalendarCell::Special)
            marked << cell->currentTitle();
    if (marked.isEmpty())
        return fail(why, QStringLiteral("no day marked"));
    *why = QStringLiteral("%1, marked: %2").arg(records->myCalendar()->titleLabel()->text(), marked.join(QLatin1Char(',')));
    return true;
}

// 08:30 as the wheels show it, to the minute: a time chooser opened on the present keeps
// its seconds until a wheel is turned, and the tour turns none when it is 08:30 already.
inline bool atHalfPastEight(const QTime& t)
{
    return t.hour() == 8 && t.minute() == 30;
}

// The time chooser, its wheels turned with the arrow keys to 08:30, every row they show whole
// under the chooser's toolbar.
template <typename Tour>
bool chooseReminderTime(Tour& tour, CheckInState& state, QString* why)
{
    auto* records = topScreen<SignRecordViewController>();
    if (!records)
        return fail(why, QStringLiteral("not on the records"));
    tour.tap(records->dateChooseBtn());
    tour.finishAnimations();
    for (QWidget* w : records->view()->findChildren<QWidget*>())
        if (auto* c = dynamic_cast<QmDateChooseView*>(w); c && c->isVisible())
            state.chooser = c;
    if (!state.chooser)
        return fail(why, QStringLiteral("no time chooser"));
    ui::DatePicker* picker = tour_screens::need(state.chooser->datePicker(), QStringLiteral("date picker"));
    const QTime start = picker->date().time();
    // The hour wheel, then the minute wheel, turned with the arrow keys.
    tour.tap(pointIn(picker, QPointF(picker->width() * 0.25, picker->height() / 2.0)));
    for (int i = 0, n = std::abs(8 - start.hour()); i < n; ++i)
        tour.key(start.hour() < 8 ? Qt::Key_Down : Qt::Key_Up);
    tour.key(Qt::Key_Right);
    for (int i = 0, n = std::abs(30 - start.minute()); i < n; ++i)
        tour.key(start.minute() < 30 ? Qt::Key_Down : Qt::Key_Up);
    // Every row the wheels show stands whole between the toolbar and the chooser's foot.
    const QRectF shown(pointIn(picker, QPointF(0, 0)), QSizeF(picker->size()));
    for (int w = 0; w < picker->wheelCount(); ++w)
        for (const ui::DatePicker::ShownRow& row : picker->shownRows(w))
            if (!shown.contains(QRectF(pointIn(picker, row.frame.topLeft()), row.frame.size())))
                return fail(why, QStringLiteral("the row \"%1\" is cut").arg(picker->wheelRows(w).value(row.row)));
    if (!atHalfPastEight(picker->date().time()))
        return fail(why, QStringLiteral("the wheels show %1").arg(picker->date().time().toString(QStringLiteral("HH:mm"))));
    *why = QStringLiteral("08:30 on the wheels");
    return true;
}

// "完成": the tip says 08:30 and one daily reminder is scheduled.
template <typename Tour>
bool setReminder(Tour& tour, CheckInState& state, QString* why)
{
    auto* records = topScreen<SignRecordViewController>();
    if (!records || !state.chooser)
        return fail(why, QStringLiteral("no time chooser on the records"));
    tour.tap(state.chooser->doneButton());
    tour.finishAnimations();
    int reminders = 0;
    for (const LocalNotification& n : SignRecord::scheduledSignNotices())
        reminders += atHalfPastEight(n.fireDate.toTimeZone(Clock::shared().timeZone()).time());
    if (reminders != 1)
        return fail(why, QStringLiteral("%1 reminders at 08:30").arg(reminders));
    if (!records->signTipsDescLab()->text().contains(QStringLiteral("08:30")))
        return fail(why, records->signTipsDescLab()->text());
    *why = records->signTipsDescLab()->text();
    return true;
}

// Back, and the heart tapped: the invitation page (the demo operator's heart leads there).
template <typename Tour>
bool showInvite(Tour& tour, CheckInState&, QString* why)
{
    tour.key(Qt::Key_Escape);  // back to the check-in
    tour.finishAnimations();
    SignViewController* sign = topScreen<SignViewController>();
    if (!sign)
        return fail(why, QStringLiteral("not back on the check-in"));
    tour.tap(sign->heartButton());
    tour.finishAnimations();
    auto* invite = topScreen<InviteFriendViewController>();
    if (!invite)
        return fail(why, QStringLiteral("the heart led to no invitation page"));
    *why = invite->offerLabel()->text();
    return true;
}

// The invitation's button: the award money the operator answers, 12.50元.
template <typename Tour>
bool showAward(Tour& tour, CheckInState& state, QString* why)
{
    auto* invite = topScreen<InviteFriendViewController>();
    if (!invite)
        return fail(why, QStringLiteral("not on the invitation"));
    tour.tap(invite->queryButton());
    tour.finishAnimations();
    auto* award = topScreen<AwardAmountViewController>();
    if (!award)
        return fail(why, QStringLiteral("no award page"));
    if (!tour.waitUntil([&] { return award->moneyLbl()->text().endsWith(QStringLiteral("元")); }, 10000))
        return fail(why, award->moneyLbl()->text());
    *why = award->moneyLbl()->text();
    return award->moneyLbl()->text() == QStringLiteral("12.50元") || !state.platform;
}

// Back, and the SMS row: the composer with the invitation text.
template <typename Tour>
bool composeSms(Tour& tour, CheckInState&, QString* why)
{
    tour.key(Qt::Key_Escape);
    tour.finishAnimations();
    auto* invite = topScreen<InviteFriendViewController>();
    if (!invite)
        return fail(why, QStringLiteral("not back on the invitation"));
    tour.tap(tour_screens::need(invite->tableView(), QStringLiteral("invitation table"))->cellForRowAtIndexPath({0, 0}));
    tour.finishAnimations();
    auto* composer = dynamic_cast<ui::MessageComposeViewController*>(invite->presentedViewController());
    if (!composer)
        return fail(why, QStringLiteral("no SMS composer"));
    *why = composer->body();
    return !composer->body().isEmpty();
}

// The composer cancelled, and a share link (page 518): the icon sheet with SMS, mail (where the
// desktop has a mail program) and copy.
template <typename Tour>
bool showSharePanel(Tour& tour, CheckInState&, QString* why)
{
    auto* invite = topScreen<InviteFriendViewController>();
    if (auto* composer = invite ? dynamic_cast<ui::MessageComposeViewController*>(invite->presentedViewController()) : nullptr) {
        tour.tap(composer->cancelButton());
        tour.finishAnimations();
    }
    openLink(518);
    tour.finishAnimations();
    SharePanelView* panel = PavoShareManager::shareInstance().openPanel();
    if (!panel || !panel->isVisible())
        return fail(why, QStringLiteral("no share panel"));
    *why = panel->titles().join(QLatin1Char(','));
    // SMS and copy; mail only where the desktop has a program for it.
    const bool mail = PavoApplication::shared().canOpenURL(QUrl(QStringLiteral("mailto:")));
    if (mail)
        *why += QStringLiteral(" (the desktop has a mail program)");
    else
        *why += QStringLiteral(" (no mail program on this desktop: no mail offered)");
    return panel->titles().size() == (mail ? 3 : 2) && panel->titles().contains(QStringLiteral("邮件")) == mail;
}

} // namespace checkin_tour

// `platform`: the demo operator's API server (null: what it received and answers is not
// checked).
template <typename Tour>
bool checkInTourSteps(Tour& tour, localplatform::ApiServer* platform)
{
    using namespace checkin_tour;
    static constexpr TourStep<Tour, CheckInState> steps[] = {
        {"checkin-page", &showPage<Tour>, OnFailure::StopsGroup},
        {"checkin-won", &win<Tour>},
        {"checkin-records", &showRecords<Tour>},
        {"checkin-reminder-time", &chooseReminderTime<Tour>},
        {"checkin-reminder", &setReminder<Tour>},
        {"share-invite", &showInvite<Tour>},
        {"share-award", &showAward<Tour>},
        {"share-sms", &composeSms<Tour>},
        {"share-panel", &showSharePanel<Tour>},
    };
    CheckInState state;
    state.platform = platform;
    state.checkInsBefore = platform ? platform->countFor("check_in") : 0;
    const bool ok = runTourSteps(tour, state, steps);
    if (state.pageShown)
        backToDialTab(tour);
    return ok;
}
