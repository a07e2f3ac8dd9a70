// The feedback steps of the tour of the real client, signed in on the demo operator:
//
//   1. "feedback-open":        page 537 by a link of the client's scheme: the conversation
//                              fetched;
//   2. "feedback-posted":      a message typed in the bar at the foot and "发送" tapped: the
//                              demo's feedback service has it, the field is empty again;
//   3. "feedback-reply-shown": the support's reply on the left below the message, on the
//                              right; back to the tabs.
//
// The driver offers step(), tap(), key(), type(), settle(), finishAnimations(), waitUntil()
// and tabs().
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "screens/more/feedback/FeedbackConversationCell.h"
#include "screens/more/feedback/FeedbackFlow.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QString>

namespace feedback_tour {

inline const QString kMessage = QStringLiteral("通话有回声");

} // namespace feedback_tour

template <typename TourDriver>
bool feedbackTourSteps(TourDriver& tour)
{
    using tour_screens::fail;
    using tour_screens::stack;
    using tour_screens::topScreen;
    auto fetched = [&](FeedbackViewController* screen) {
        return tour.waitUntil([&] { return topScreen<FeedbackViewController>() == screen && !screen->isReloading(); },
                              8000);
    };

    bool ok = tour.step(QStringLiteral("feedback-open"), [&](QString* why) {
        tour_screens::openLink(537);
        tour.finishAnimations();
        FeedbackViewController* screen = topScreen<FeedbackViewController>();
        if (!screen)
            return fail(why, QStringLiteral("page 537 opened no feedback screen"));
        if (!fetched(screen))
            return fail(why, QStringLiteral("the conversation's fetch did not end"));
        *why = QStringLiteral("the conversation with %1 entries").arg(screen->feedbackData().size());
        return true;
    });
    if (!ok)
        return false;

    int before = 0;
    ok &= tour.step(QStringLiteral("feedback-posted"), [&](QString* why) {
        FeedbackViewController* screen = topScreen<FeedbackViewController>();
        if (!screen)
            return fail(why, QStringLiteral("no feedback screen"));
        before = int(screen->feedbackData().size());
        tour.tap(screen->textField());
        tour.finishAnimations();
        tour.type(feedback_tour::kMessage);
        tour.settle();
        if (screen->textField()->text() != feedback_tour::kMessage)
            return fail(why, QStringLiteral("the field holds \"%1\"").arg(screen->textField()->text()));
        tour.tap(screen->sendButton());
        if (!tour.waitUntil([&] { return screen->feedbackData().size() >= before + 2; }, 8000))
            return fail(why, QStringLiteral("no reply 8 s after the tap"));
        tour.finishAnimations();
        if (!screen->textField()->text().isEmpty())
            return fail(why, QStringLiteral("the field still holds the message"));
        *why = QStringLiteral("\"%1\" posted").arg(feedback_tour::kMessage);
        return true;
    });

    ok &= tour.step(QStringLiteral("feedback-reply-shown"), [&](QString* why) {
        FeedbackViewController* screen = topScreen<FeedbackViewController>();
        if (!screen)
            return fail(why, QStringLiteral("no feedback screen"));
        fetched(screen);
        const int rows = int(screen->feedbackData().size());
        if (rows < 2)
            return fail(why, QStringLiteral("%1 rows").arg(rows));
        ui::TableView* list = tour_screens::need(screen->tableView(), QStringLiteral("feedback table"));
        list->scrollRectToVisible(list->rectForRowAtIndexPath({0, rows - 1}), false);
        tour.settle();
        auto* mine = dynamic_cast<FeedbackConversationCell*>(list->cellForRowAtIndexPath({0, rows - 2}));
        auto* reply = dynamic_cast<FeedbackConversationCell*>(list->cellForRowAtIndexPath({0, rows - 1}));
        if (!mine || !reply)
            return fail(why, QStringLiteral("the last two rows are not on screen"));
        if (mine->side() != FeedbackConversationCell::Side::Right || reply->side() != FeedbackConversationCell::Side::Left)
            return fail(why, QStringLiteral("the message and its reply are on the wrong sides"));
        if (mine->textLabel()->text() != feedback_tour::kMessage)
            return fail(why, QStringLiteral("the row before the reply reads \"%1\"").arg(mine->textLabel()->text()));
        *why = QStringLiteral("the reply \"%1\" on the left").arg(reply->textLabel()->text());
        return true;
    });

    // Back to the tabs with the navigation bar's back button.
    for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i) {
        if (QWidget* back = stack()->topViewController()->navigationItem().leftBarButtonItem())
            tour.tap(back);
        else
            tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool feedbackTour(TourDriver& tour, const TourContext&)
{
    return feedbackTourSteps(tour);
}
#endif
