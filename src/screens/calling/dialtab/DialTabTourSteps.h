#pragma once
// The dial tab's steps of the tour of the real client, after the call screen's steps: an
// address book imported from a vCard of Chinese and Latin names (the group's tests use
// tests/screens/calling/dialtab/contacts.vcf), the plate up, digits typed on it with the
// desktop keyboard and checked against the engine's own answer, digits that match nothing,
// and the call log with the tour's call as its newest row.
#include "contact/ContactManager.h"
#include "screens/calling/dialtab/CallListCell.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Label.h"

#include <QString>
#include <QStringList>

namespace dial_tab_tour {

struct DialTabState {
    DialViewController& dial;
    QString vcardPath;
    // The number the tour's call went to (the call screen wrote its record).
    QString calledNumber;
};

inline DialPlateView* plateOf(DialViewController& dial)
{
    return tour_screens::need(dial.myDialPlateView(), QStringLiteral("dial plate"));
}

template <typename Tour>
bool importBook(Tour& tour, DialTabState& s, QString* why)
{
    QString error;
    const int added = ContactManager::shareInstance().importVCardFile(s.vcardPath, &error);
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
}

template <typename Tour>
bool plateUp(Tour& tour, DialTabState& s, QString* why)
{
    tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
    if (!s.dial.isDialPlateShown())
        tour.tabs()->selectTabBarIndex(0);
    tour.finishAnimations();
    if (!s.dial.isDialPlateShown()) {
        *why = QStringLiteral("the dial plate is not up");
        return false;
    }
    plateOf(s.dial)->setFocus();
    return true;
}

// Types `digits` on the keyboard and checks that the results hold `expected` and the
// banner their count.
template <typename Tour>
bool searchFinds(Tour& tour, DialViewController& dial, QString* why, const QString& digits, const QString& expected)
{
    using tour_screens::need;
    plateOf(dial)->clearAllInput();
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
    const QString banner =
        need(need(dial.tipsView(), QStringLiteral("tips banner"))->tipsLab(), QStringLiteral("tips text"))->text();
    if (!names.contains(expected) || !banner.contains(QString::number(names.size()))) {
        *why = QStringLiteral("results [%1], banner \"%2\"").arg(names.join(", "), banner);
        return false;
    }
    return true;
}

// "54" finds 李四 by pinyin, "2662" Anna Smith, "87654321" 李四's Beijing number.
template <typename Tour>
bool searchByPinyin(Tour& tour, DialTabState& s, QString* why)
{
    return searchFinds(tour, s.dial, why, QStringLiteral("54"), QStringLiteral("李四"));
}

template <typename Tour>
bool searchByLatin(Tour& tour, DialTabState& s, QString* why)
{
    return searchFinds(tour, s.dial, why, QStringLiteral("2662"), QStringLiteral("AnnaSmith"));
}

template <typename Tour>
bool searchByNumber(Tour& tour, DialTabState& s, QString* why)
{
    return searchFinds(tour, s.dial, why, QStringLiteral("87654321"), QStringLiteral("李四"));
}

template <typename Tour>
bool noHit(Tour& tour, DialTabState& s, QString* why)
{
    DialViewController& dial = s.dial;
    plateOf(dial)->clearAllInput();
    tour.type(QStringLiteral("99999"));
    tour_screens::need(dial.contactSeacrchTable(), QStringLiteral("search table"));
    const bool ok = dial.searchResult().isEmpty() && dial.contactSeacrchTable()->numberOfRowsInSection(0) == 2;
    if (!ok)
        *why = QStringLiteral("%1 results, %2 rows")
                   .arg(dial.searchResult().size())
                   .arg(dial.contactSeacrchTable()->numberOfRowsInSection(0));
    return ok;  // the picture shows the two rows
}

template <typename Tour>
bool callLogShowsTheCall(Tour& tour, DialTabState& s, QString* why)
{
    using tour_screens::need;
    DialViewController& dial = s.dial;
    plateOf(dial)->clearAllInput();
    need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
    tour.finishAnimations();
    const auto log = need(dial.myCallListController(), QStringLiteral("call log"));
    log->callRecordDataChanged();
    tour.settle();
    const auto rows = log->callListData();
    if (rows.isEmpty() || rows.first()->phoneNumber() != s.calledNumber) {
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
}

} // namespace dial_tab_tour

template <typename Tour>
bool dialTabTourSteps(Tour& tour, const QString& vcardPath, const QString& calledNumber)
{
    using namespace dial_tab_tour;
    static constexpr TourStep<Tour, DialTabState> steps[] = {
        {"dial-import", &importBook<Tour>},
        {"dial-plate", &plateUp<Tour>},
        {"dial-search-pinyin", &searchByPinyin<Tour>},
        {"dial-search-latin", &searchByLatin<Tour>},
        {"dial-search-number", &searchByNumber<Tour>},
        {"dial-no-hit", &noHit<Tour>},
        {"dial-call-log", &callLogShowsTheCall<Tour>},
    };
    DialTabState state{DialViewController::shareInstance(), vcardPath, calledNumber};
    return runTourSteps(tour, state, steps);
}
