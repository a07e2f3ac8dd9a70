#pragma once
// The dial tab's notices and common-contact strip in the tour of the real client, after the
// dial tab's steps (its address book imported, the tour's call in the call log): 张三 marked
// as a common contact and the call log emptied, the notice cards with the strip under the
// first, the notice list the first card opens, and back. The notices are the demo operator's,
// from its default configuration ("dial_tips": those of a new account, as the demo account is
// until it recharges); they take the place of an empty call log.
#include "contact/ContactManager.h"
#include "core/DialExplainObj.h"
#include "core/PublicFunction.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include <QString>

namespace strip_tour {

struct StripState {
    DialViewController& dial;
};

inline CallListViewController* callLogOf(DialViewController& dial)
{
    return tour_screens::need(dial.myCallListController(), QStringLiteral("call log")).get();
}

// 张三 of the imported address book marked as a common contact; false (and why) when he
// cannot be.
inline bool markZhangSanCommon(QString* why)
{
    ContactManager& contacts = ContactManager::shareInstance();
    int zhang = -1;
    for (const auto& node : contacts.allContactDict())
        if (node->getContactFullName().remove(QLatin1Char(' ')) == QStringLiteral("张三"))
            zhang = node->contactID();
    if (zhang < 0 || !contacts.myCommonContactEngine().addCommonContact(zhang)) {
        *why = QStringLiteral("张三 is not in the address book or cannot be marked");
        return false;
    }
    return true;
}

// The call log emptied as a person does it: edit, clear, and the sheet's clear button (its
// first).
template <typename Tour>
void emptyCallLog(Tour& tour, DialViewController& dial)
{
    if (callLogOf(dial)->callListData().isEmpty())
        return;
    tour.tap(dial.editBtn());
    tour.finishAnimations();
    tour.tap(dial.emptyBtn());
    tour.finishAnimations();
    for (QWidget* w : tour.window().window()->template findChildren<QWidget*>())
        if (auto* sheet = dynamic_cast<ui::ActionSheet*>(w); sheet && sheet->isVisible())
            sheet->clickButtonAtIndex(0);
    tour.finishAnimations();
    if (dial.editStatus() == 1)
        tour.tap(dial.editBtn());  // leave editing
    tour.finishAnimations();
}

// The dial tab shows a card per notice, and under the first the strip with 张三's button and
// the add button.
inline bool cardsAndStripShown(DialViewController& dial, const QList<DialExplainObjPtr>& notices, QString* why)
{
    DialNotices* shown = dial.notices();
    if (!shown || !shown->isShown() || !shown->explainView() ||
        shown->explainView()->cards().size() != notices.size() ||
        shown->explainView()->explainDataList().first()->explainContent != notices.first()->explainContent) {
        *why = QStringLiteral("the %1 notice cards are not shown").arg(notices.size());
        return false;
    }
    DialCommonContactView* strip = shown->explainView()->dialCommonView();
    QWidget* firstView = strip ? strip->viewWithTag(DialCommonContactView::kFirstContactTag) : nullptr;
    auto* first = dynamic_cast<ui::Button*>(firstView);
    if (!first || first->titleForState(ui::StateNormal).remove(QLatin1Char(' ')) != QStringLiteral("张三") ||
        !strip->viewWithTag(DialCommonContactView::kAddButtonTag)) {
        *why = QStringLiteral("the strip does not show 张三 and the add button");
        return false;
    }
    return true;
}

template <typename Tour>
bool noticeAndStrip(Tour& tour, StripState& s, QString* why)
{
    DialViewController& dial = s.dial;
    const QList<DialExplainObjPtr> notices = DialExplainObj::assistantNotices();
    if (notices.isEmpty()) {
        *why = QStringLiteral("the platform's configuration brought no notices");
        return false;
    }
    if (!markZhangSanCommon(why))
        return false;
    ContactManager::shareInstance().refreshCommonContact();
    tour.settle();

    tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
    tour.finishAnimations();
    dial.changeViewShow();
    emptyCallLog(tour, dial);
    dial.showDialPlate(false);  // the whole card and strip in the picture
    tour.finishAnimations();
    if (!callLogOf(dial)->callListData().isEmpty()) {
        *why = QStringLiteral("the call log could not be emptied: the notices take an empty log's place");
        return false;
    }
    return cardsAndStripShown(dial, notices, why);
}

template <typename Tour>
bool noticeList(Tour& tour, StripState& s, QString* why)
{
    DialExplainView* popup = s.dial.notices() ? s.dial.notices()->explainView() : nullptr;
    if (!popup || popup->cards().isEmpty() || !popup->cards().first()) {
        *why = QStringLiteral("no notice card to tap");
        return false;
    }
    tour.tap(popup->cards().first()->transferControl());
    tour.finishAnimations();
    ui::NavigationController* nav = s.dial.navigationController();
    auto* list = nav ? dynamic_cast<NoticeViewController*>(nav->topViewController()) : nullptr;
    const int count = int(popup->explainDataList().size());
    if (!list || !list->noticeTable() || list->noticeTable()->numberOfRowsInSection(0) != count) {
        *why = QStringLiteral("the notice list did not open with the %1 notices").arg(count);
        return false;
    }
    // Each row carries its chevron; a tap on it only deselects it.
    for (int row = 0; row < count; ++row) {
        // Only rows on screen have cells: a long list is scrolled to each in turn.
        list->noticeTable()->scrollToRowAtIndexPath({0, row}, ui::ScrollPosition::None, false);
        tour.settle();
        ui::TableViewCell* cell = list->noticeTable()->cellForRowAtIndexPath({0, row});
        if (!cell) {
            *why = QStringLiteral("row %1 not shown").arg(row + 1);
            return false;
        }
        if (cell->accessoryType() != ui::CellAccessory::DisclosureIndicator) {
            *why = QStringLiteral("notice %1 has no chevron").arg(row + 1);
            return false;
        }
    }
    *why = QStringLiteral("%1 notices, each row with its chevron").arg(count);
    return true;
}

template <typename Tour>
bool backFromTheList(Tour& tour, StripState& s, QString* why)
{
    ui::NavigationController* nav = s.dial.navigationController();
    auto* list = nav ? dynamic_cast<NoticeViewController*>(nav->topViewController()) : nullptr;
    // The list's own plain "返回" on the bar's left.
    auto* back = list ? dynamic_cast<ui::Button*>(list->navigationItem().leftBarButtonItem()) : nullptr;
    if (!back || back->titleForState(ui::StateNormal) != QStringLiteral("返回")) {
        *why = QStringLiteral("the notice list has no plain \"返回\" on the bar");
        return false;
    }
    tour.tap(back);
    tour.finishAnimations();
    if (nav && dynamic_cast<NoticeViewController*>(nav->topViewController())) {
        *why = QStringLiteral("the notice list is still on top");
        return false;
    }
    return true;
}

} // namespace strip_tour

template <typename Tour>
bool stripTourSteps(Tour& tour)
{
    using namespace strip_tour;
    static constexpr TourStep<Tour, StripState> steps[] = {
        {"strip-notice", &noticeAndStrip<Tour>},
        {"strip-list", &noticeList<Tour>},
        {"strip-back", &backFromTheList<Tour>},
    };
    StripState state{DialViewController::shareInstance()};
    return runTourSteps(tour, state, steps);
}
