// The dial tab's notices and common-contact strip in the tour of the real client, run by
// the tour's driver (TourDriver: step, tap, key, type, settle, finishAnimations, tabs) on the
// client as the tour started it, after the dial tab's steps (its address book imported, and
// the tour's call in the call log). The notices are the demo operator's, from its default
// configuration ("dial_tips": those of a new account, as the demo account is until it
// recharges); they take the place of an empty call log:
//
//   1. "strip-notice": 张三 marked as a common contact; the call log emptied with the tab's
//                      edit and clear buttons; the dial tab, plate away, shows the notice
//                      cards with the strip under the first (张三's button, the add button and
//                      the short tip);
//   2. "strip-list":   the first card tapped: the notice list with a row per notice, no row
//                      with a chevron (a notice is read there, not followed);
//   3. "strip-back":   back from the list to the dial tab.
#include "contact/ContactManager.h"
#include "core/PublicFunction.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "core/DialExplainObj.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include "tools/pavo-tour/steps/ScreenStack.h"

#include <QString>

#include <functional>

template <typename TourDriver>
void stripTourSteps(TourDriver& tour)
{
    using tour_screens::need;
    DialViewController& dial = DialViewController::shareInstance();
    auto callLog = [&] { return need(dial.myCallListController(), QStringLiteral("call log")); };

    tour.step(QStringLiteral("strip-notice"), [&](QString* why) {
        const QList<DialExplainObjPtr> notices = DialExplainObj::assistantNotices();
        if (notices.isEmpty()) {
            *why = QStringLiteral("the platform's configuration brought no notices");
            return false;
        }

        ContactManager& contacts = ContactManager::shareInstance();
        int zhang = -1;
        for (const auto& node : contacts.allContactDict())
            if (node->getContactFullName().remove(QLatin1Char(' ')) == QStringLiteral("张三"))
                zhang = node->contactID();
        if (zhang < 0 || !contacts.myCommonContactEngine().addCommonContact(zhang)) {
            *why = QStringLiteral("张三 is not in the address book or cannot be marked");
            return false;
        }
        contacts.refreshCommonContact();
        tour.settle();

        need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        tour.finishAnimations();
        dial.changeViewShow();
        if (!callLog()->callListData().isEmpty()) {
            // Edit, clear, and the sheet's clear button (its first).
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
        dial.showDialPlate(false);  // the whole card and strip in the picture
        tour.finishAnimations();
        if (!callLog()->callListData().isEmpty()) {
            *why = QStringLiteral("the call log could not be emptied: the notices take an empty log's place");
            return false;
        }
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
    });

    tour.step(QStringLiteral("strip-list"), [&](QString* why) {
        DialExplainView* popup = dial.notices() ? dial.notices()->explainView() : nullptr;
        if (!popup || popup->cards().isEmpty() || !popup->cards().first()) {
            *why = QStringLiteral("no notice card to tap");
            return false;
        }
        tour.tap(popup->cards().first()->transferControl());
        tour.finishAnimations();
        ui::NavigationController* nav = dial.navigationController();
        auto* list = nav ? dynamic_cast<NoticeViewController*>(nav->topViewController()) : nullptr;
        const int count = int(popup->explainDataList().size());
        if (!list || !list->noticeTable() || list->noticeTable()->numberOfRowsInSection(0) != count) {
            *why = QStringLiteral("the notice list did not open with the %1 notices").arg(count);
            return false;
        }
        // A notice is read there, not followed: no row carries a chevron or a pressed look.
        for (int row = 0; row < count; ++row) {
            // Only rows on screen have cells: a long list is scrolled to each in turn.
            list->noticeTable()->scrollToRowAtIndexPath({0, row}, ui::ScrollPosition::None, false);
            tour.settle();
            ui::TableViewCell* cell = list->noticeTable()->cellForRowAtIndexPath({0, row});
            if (!cell) {
                *why = QStringLiteral("row %1 not shown").arg(row + 1);
                return false;
            }
            if (cell->accessoryType() != ui::CellAccessory::None || cell->selectionStyle() != ui::CellSelectionStyle::None) {
                *why = QStringLiteral("notice %1 looks tappable (a chevron or a pressed look) and opens nothing").arg(row + 1);
                return false;
            }
        }
        *why = QStringLiteral("%1 notices, rows without chevrons").arg(count);
        return true;
    });

    tour.step(QStringLiteral("strip-back"), [&](QString* why) {
        ui::NavigationController* nav = dial.navigationController();
        auto* list = nav ? dynamic_cast<NoticeViewController*>(nav->topViewController()) : nullptr;
        if (list)
            list->backToPreController();
        tour.finishAnimations();
        if (nav && dynamic_cast<NoticeViewController*>(nav->topViewController())) {
            *why = QStringLiteral("the notice list is still on top");
            return false;
        }
        return true;
    });
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool stripTour(TourDriver& tour, const TourContext&)
{
    stripTourSteps(tour);
    return true;
}
#endif
