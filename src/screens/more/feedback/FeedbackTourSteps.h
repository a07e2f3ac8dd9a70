#pragma once
// The feedback steps of the tour of the real client, signed in on the demo operator: the
// conversation opened by its page code, a message posted from the bar at its foot and the
// support's reply shown beside it, then back to the tabs.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "screens/more/feedback/FeedbackConversationCell.h"
#include "screens/more/feedback/FeedbackFlow.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QString>

namespace feedback_tour {

using tour_screens::fail;
using tour_screens::stack;
using tour_screens::topScreen;

inline const QString kMessage = QStringLiteral("通话有回声");

struct FeedbackState {
    bool opened = false;  // the conversation came up: the group ends back on the tabs
};

// Whether the screen is on top with its conversation fetched.
template <typename Tour>
bool fetched(Tour& tour, FeedbackViewController* screen)
{
    return tour.waitUntil([&] { return topScreen<FeedbackViewController>() == screen && !screen->isReloading(); }, 8000);
}

// Page 537 by a link of the client's scheme: the conversation fetched.
template <typename Tour>
bool conversationOpened(Tour& tour, FeedbackState& state, QString* why)
{
    tour_screens::openLink(537);
    tour.finishAnimations();
    FeedbackViewController* screen = topScreen<FeedbackViewController>();
    if (!screen)
        return fail(why, QStringLiteral("page 537 opened no feedback screen"));
    if (!fetched(tour, screen))
        return fail(why, QStringLiteral("the conversation's fetch did not end"));
    *why = QStringLiteral("the conversation with %1 entries").arg(screen->feedbackData().size());
    state.opened = true;
    return true;
}

// The message typed in the bar and "发送" tapped: the demo's feedback service has it, the
// field is empty again.
template <typename Tour>
bool messagePosted(Tour& tour, FeedbackState&, QString* why)
{
    FeedbackViewController* screen = topScreen<FeedbackViewController>();
    if (!screen)
        return fail(why, QStringLiteral("no feedback screen"));
    const int before = int(screen->feedbackData().size());
    tour_screens::typeInto(tour, screen->textField(), kMessage);
    if (screen->textField()->text() != kMessage)
        return fail(why, QStringLiteral("the field holds \"%1\"").arg(screen->textField()->text()));
    tour.tap(screen->sendButton());
    if (!tour.waitUntil([&] { return screen->feedbackData().size() >= before + 2; }, 8000))
        return fail(why, QStringLiteral("no reply 8 s after the tap"));
    tour.finishAnimations();
    if (!screen->textField()->text().isEmpty())
        return fail(why, QStringLiteral("the field still holds the message"));
    *why = QStringLiteral("\"%1\" posted").arg(kMessage);
    return true;
}

// The support's reply on the left below the message, which stands on the right.
template <typename Tour>
bool replyShown(Tour& tour, FeedbackState&, QString* why)
{
    FeedbackViewController* screen = topScreen<FeedbackViewController>();
    if (!screen)
        return fail(why, QStringLiteral("no feedback screen"));
    fetched(tour, screen);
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
    if (mine->textLabel()->text() != kMessage)
        return fail(why, QStringLiteral("the row before the reply reads \"%1\"").arg(mine->textLabel()->text()));
    *why = QStringLiteral("the reply \"%1\" on the left").arg(reply->textLabel()->text());
    return true;
}

// Back to the tabs with the navigation bar's back button.
template <typename Tour>
void backToTabs(Tour& tour)
{
    for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i) {
        if (QWidget* back = stack()->topViewController()->navigationItem().leftBarButtonItem())
            tour.tap(back);
        else
            tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
}

} // namespace feedback_tour

template <typename Tour>
bool feedbackTourSteps(Tour& tour)
{
    using namespace feedback_tour;
    static constexpr TourStep<Tour, FeedbackState> steps[] = {
        {"feedback-open", &conversationOpened<Tour>, OnFailure::StopsGroup},
        {"feedback-posted", &messagePosted<Tour>},
        {"feedback-reply-shown", &replyShown<Tour>},
    };
    FeedbackState state;
    const bool ok = runTourSteps(tour, state, steps);
    if (state.opened)
        backToTabs(tour);
    return ok;
}
