// The dial tab's steps of the tour of the real client, run by the tour's driver
// (TourDriver: step, type, settle, finishAnimations, waitUntil, tabs) on the client as the
// tour started it, after the call screen's steps:
//
//   1. "dial-import":   an address book imported from a vCard of Chinese and Latin names
//                       (tests/screens/calling/dialtab/contacts.vcf), loaded by the contact engine;
//   2. "dial-plate":    the dial tab with its plate up (the call list, or its empty picture);
//   3. "dial-search":   digits typed on the plate with the desktop keyboard, each step
//                       checked against the engine's own answer: "54" finds 李四 by pinyin,
//                       "2662" Anna Smith, "87654321" 李四's Beijing number;
//   4. "dial-no-hit":   digits that match nothing: the count 0 and the two add rows;
//   5. "dial-call-log": after the tour's call (the call screen writes its record), the call
//                       log shows the call as the newest row with its count.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "contact/ContactManager.h"
#include "screens/calling/dialtab/CallListCell.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Label.h"

#include <QString>

#include <functional>

template <typename TourDriver>
void dialTabTourSteps(TourDriver& tour, const QString& vcardPath, const QString& calledNumber)
{
    using tour_screens::need;
    DialViewController& dial = DialViewController::shareInstance();
    auto plate = [&] { return need(dial.myDialPlateView(), QStringLiteral("dial plate")); };

    tour.step(QStringLiteral("dial-import"), [&](QString* why) {
        QString error;
        const int added = ContactManager::shareInstance().importVCardFile(vcardPath, &error);
        tour.settle();
        ContactManager::shareInstance().waitUntilIdle();
        tour.settle();
        if (added != 6) {
            *why = QStringLiteral("vCard import added %1 persons (%2)").arg(added).arg(error);
            return false;
        }
        // The engine loads and rebuilds its search on its own threads, on the client's time.
        const bool loaded = tour.waitUntil(
            [] {
                ContactManager& contacts = ContactManager::shareInstance();
                return contacts.localContactCount() >= 6 && !contacts.isDataChanged();
            },
            5000);
        if (!loaded) {
            *why = QStringLiteral("the contact engine did not load the imported persons");
            return false;
        }
        return true;
    });

    tour.step(QStringLiteral("dial-plate"), [&](QString* why) {
        need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        if (!dial.isDialPlateShown())
            tour.tabs()->selectTabBarIndex(0);
        tour.finishAnimations();
        if (!dial.isDialPlateShown()) {
            *why = QStringLiteral("the dial plate is not up");
            return false;
        }
        plate()->setFocus();
        return true;
    });

    // Types `digits` on the keyboard and checks the first result's name and the banner.
    auto search = [&](const QString& name, const QString& digits, const QString& expected) {
        tour.step(name, [&, digits, expected](QString* why) {
            plate()->clearAllInput();
            tour.type(digits);
            tour.finishAnimations();
            if (dial.t9pushKeyStr() != digits) {
                *why = QStringLiteral("the plate holds \"%1\"").arg(dial.t9pushKeyStr());
                return false;
            }
            auto resultNames = [&] {
                QStringList names;
                for (const T9ContactRecord& r : dial.searchResult())
                    names << r.strName();
                return names;
            };
            // A search engine still being rebuilt answers once it is done ("searchLoadFinished").
            tour.waitUntil([&] { return resultNames().contains(expected); }, 3000);
            const QStringList names = resultNames();
            const QString banner = need(need(dial.tipsView(), QStringLiteral("tips banner"))->tipsLab(),
                                        QStringLiteral("tips text"))->text();
            if (!names.contains(expected) || !banner.contains(QString::number(names.size()))) {
                *why = QStringLiteral("results [%1], banner \"%2\"").arg(names.join(", "), banner);
                return false;
            }
            return true;
        });
    };
    search(QStringLiteral("dial-search-pinyin"), QStringLiteral("54"), QStringLiteral("李四"));
    search(QStringLiteral("dial-search-latin"), QStringLiteral("2662"), QStringLiteral("AnnaSmith"));
    search(QStringLiteral("dial-search-number"), QStringLiteral("87654321"), QStringLiteral("李四"));

    tour.step(QStringLiteral("dial-no-hit"), [&](QString* why) {
        plate()->clearAllInput();
        tour.type(QStringLiteral("99999"));
        need(dial.contactSeacrchTable(), QStringLiteral("search table"));
        const bool ok = dial.searchResult().isEmpty() && dial.contactSeacrchTable()->numberOfRowsInSection(0) == 2;
        if (!ok)
            *why = QStringLiteral("%1 results, %2 rows")
                       .arg(dial.searchResult().size())
                       .arg(dial.contactSeacrchTable()->numberOfRowsInSection(0));
        return ok;  // the picture shows the two rows
    });

    // After the tour's call to `calledNumber`.
    tour.step(QStringLiteral("dial-call-log"), [&](QString* why) {
        plate()->clearAllInput();
        need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        tour.finishAnimations();
        const auto log = need(dial.myCallListController(), QStringLiteral("call log"));
        log->callRecordDataChanged();
        tour.settle();
        const auto rows = log->callListData();
        if (rows.isEmpty() || rows.first()->phoneNumber() != calledNumber) {
            *why = QStringLiteral("the newest call-log row is %1")
                       .arg(rows.isEmpty() ? QStringLiteral("missing") : rows.first()->phoneNumber());
            return false;
        }
        auto* cell = dynamic_cast<CallListCell*>(
            need(log->callListTable(), QStringLiteral("call-log table"))->cellForRowAtIndexPath({0, 0}));
        const QString expected = QStringLiteral("(%1)").arg(rows.first()->lastRecordList().size());
        if (!cell || !cell->nameLabel()->text().endsWith(expected)) {
            *why = QStringLiteral("the first row reads \"%1\"").arg(cell ? cell->nameLabel()->text() : QString());
            return false;
        }
        dial.showDialPlate(false);  // the whole log in the picture
        tour.finishAnimations();
        return true;
    });
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool dialTabTour(TourDriver& tour, const TourContext& context)
{
    dialTabTourSteps(tour, QStringLiteral(PAVO_SOURCE_DIR "/tests/screens/calling/dialtab/contacts.vcf"),
                     context.calledNumber);
    return true;
}
#endif
