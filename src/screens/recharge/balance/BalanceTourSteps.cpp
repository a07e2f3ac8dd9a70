// The balance and the account's pages in the tour of the real client, run by the tour's
// driver with the demo account signed in:
//
//   1. "balance-assistant":  a link to the dial-assistant hub (page 101) clicked on the
//                            desktop: its rows under the carousel of the demo's ads;
//   2. "balance-balance":    its balance row: the demo operator's wallet (balance, validity,
//                            VIP, the packages and coupons rows);
//   3. "balance-packages":   the packages row: each package's period and minutes left;
//   4. "balance-coupons":    back, and the coupons row: the coupons, used and unused;
//   5. "balance-tariff":     back, and the bar's "资费": the tariff;
//   6. "balance-call-costs": back, and "话单查询": the call costs in the client's own web
//                            view, after the privacy code when the account set one;
//   7. "balance-account-details": the page's back button, and "账户明细": the account's
//                            details on the operator's page;
//   8. "balance-back-from-pages": the page's back button: the balance with its bar, its back
//                            button and its tariff button, as before the pages;
//   9. "balance-earn-credit": a link to the earn-credit list (page 519): the list with its
//                            rules, which open by themselves on the first visit;
//  10. "balance-earn-credit-esc": the rules open (by the bar's "规则" when they were closed),
//                            Esc closes them and leaves the list (its rows without chevrons:
//                            an entry starts nothing);
//  11. "balance-earn-credit-go-call": "赚到话费了，去打电话" under the list: the dial tab.
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "platform/Resources.h"
#include "screens/common/AssistantCell.h"
#include "screens/more/secret/SecretPwdViewController.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/MonthBagCell.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TextView.h"

#include <QString>
#include <QUrl>

namespace balance_tour {

using tour_screens::fail;
using tour_screens::openLink;
using tour_screens::stack;
using tour_screens::topScreen;

// The balance's cell of a row tag, while it is on screen.
inline ui::TableViewCell* balanceCell(QueryBalanceViewController* b, int tag)
{
    const auto rows = b->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].tag == tag)
            return tour_screens::need(b->queryBalanceTableView(), QStringLiteral("balance table"))->cellForRowAtIndexPath({0, i});
    return nullptr;
}

inline bool balanceShown(QueryBalanceViewController* b)
{
    const auto rows = b->rows();
    return rows.size() > 2 && rows[2].text.endsWith(QStringLiteral("元"));
}

// Leaves a web page as a person does: its back button once it has loaded (its progress box
// takes the clicks while it loads), else the desktop's back key.
template <typename TourDriver>
void leaveWebPage(TourDriver& tour, WebsiteViewController* web)
{
    ui::NavigationController* nav = stack();
    auto* back = dynamic_cast<ui::Button*>(web->navigationItem().leftBarButtonItem());
    if (!back && nav)
        back = nav->navigationBar()->backButton();
    if (!web->loadingIndicator() && back && back->isVisible())
        tour.tap(back);
    else
        tour.key(Qt::Key_Escape);
    tour.finishAnimations();
}

// The balance as it shows itself: its bar with a back button and the tariff's.
inline bool balanceBarShown(QueryBalanceViewController* b)
{
    ui::NavigationController* nav = stack();
    auto* back = nav ? dynamic_cast<ui::Button*>(b->navigationItem().leftBarButtonItem()) : nullptr;
    return nav && !nav->isNavigationBarHidden() && nav->navigationBar()->isVisible() && back && back->isVisible() &&
           (!b->tariffButton() || b->tariffButton()->isVisible());
}

inline QString monthBagSummary(MonthBagViewController* bag)
{
    QStringList lines;
    ui::TableView* table = tour_screens::need(bag->monthBagTableView(), QStringLiteral("packages table"));
    for (int s = 0; s < table->numberOfSections() && lines.size() < 3; ++s)
        if (auto* cell = dynamic_cast<MonthBagCell*>(table->cellForRowAtIndexPath({s, 0})))
            lines << cell->nameLabel()->text() + QLatin1Char(' ') +
                         (cell->stateLabel()->isHidden() ? cell->minutesLabel()->text() : cell->stateLabel()->text());
    return QStringLiteral("%1 entries: %2").arg(table->numberOfSections()).arg(lines.join(QStringLiteral("; ")));
}

} // namespace balance_tour

// `privacyCode`: the account's privacy code, for the call costs when the lock is on.
template <typename TourDriver>
bool balanceTourSteps(TourDriver& tour, const QString& privacyCode)
{
    using namespace balance_tour;
    bool ok = true;

    ok &= tour.step(QStringLiteral("balance-assistant"), [&](QString* why) {
        openLink(101);
        tour.finishAnimations();
        auto* hub = topScreen<AssistantViewController>();
        if (!hub)
            return fail(why, QStringLiteral("the link opened no dial-assistant hub"));
        tour_screens::need(hub->assistantTable(), QStringLiteral("assistant table"));
        if (!tour.waitUntil([&] { return hub->assistantTable()->tableHeaderView() != nullptr; }, 10000))
            return fail(why, QStringLiteral("no carousel of slot 000201 over the rows"));
        tour.wait(300);  // the first ad's picture drawn
        QStringList titles;
        for (AssistantFlow::Row r : hub->rows())
            if (AssistantCell* cell = hub->cellOf(r))
                titles << cell->describeLabel()->text();
        *why = QStringLiteral("%1 ads; rows: %2").arg(hub->adCarouselView()->adCarouselList().size()).arg(titles.join(QLatin1Char(',')));
        return titles.size() == hub->rows().size();
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("balance-balance"), [&](QString* why) {
        auto* hub = topScreen<AssistantViewController>();
        AssistantCell* row = hub ? hub->cellOf(AssistantFlow::Row::Balance) : nullptr;
        if (!row)
            return fail(why, QStringLiteral("no balance row"));
        tour.tap(row);
        tour.finishAnimations();
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance)
            return fail(why, QStringLiteral("the row opened no balance"));
        if (!tour.waitUntil([&] { return balanceShown(balance); }, 10000))
            return fail(why, QStringLiteral("no wallet reply: %1").arg(balance->rows().value(2).text));
        QStringList texts;
        for (const auto& r : balance->rows())
            texts << r.text;
        *why = texts.join(QStringLiteral(" | "));
        return balanceCell(balance, BalanceFlow::PackagesRow) && balanceCell(balance, BalanceFlow::CouponsRow);
    });

    ok &= tour.step(QStringLiteral("balance-packages"), [&](QString* why) {
        auto* balance = topScreen<QueryBalanceViewController>();
        ui::TableViewCell* row = balance ? balanceCell(balance, BalanceFlow::PackagesRow) : nullptr;
        if (!row)
            return fail(why, QStringLiteral("no packages row"));
        tour.tap(row);
        tour.finishAnimations();
        auto* bag = topScreen<MonthBagViewController>();
        if (!bag || bag->originalMonthBagType() != MonthBagFlow::Packages)
            return fail(why, QStringLiteral("no packages"));
        *why = monthBagSummary(bag);
        return bag->monthBagTableView() && bag->monthBagTableView()->numberOfSections() > 0;
    });

    ok &= tour.step(QStringLiteral("balance-coupons"), [&](QString* why) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance || !tour.waitUntil([&] { return balanceShown(balance) && balanceCell(balance, BalanceFlow::CouponsRow); }, 10000))
            return fail(why, QStringLiteral("not back on the balance"));
        tour.tap(balanceCell(balance, BalanceFlow::CouponsRow));
        tour.finishAnimations();
        auto* bag = topScreen<MonthBagViewController>();
        if (!bag || bag->originalMonthBagType() != MonthBagFlow::Coupons)
            return fail(why, QStringLiteral("no coupons"));
        *why = monthBagSummary(bag);
        return bag->monthBagTableView() && bag->monthBagTableView()->numberOfSections() > 0;
    });

    ok &= tour.step(QStringLiteral("balance-tariff"), [&](QString* why) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance || !balance->tariffButton())
            return fail(why, QStringLiteral("no tariff button on the balance"));
        tour.tap(balance->tariffButton());
        tour.finishAnimations();
        if (auto* packaged = topScreen<TariffInfoViewController>()) {
            *why = QStringLiteral("the packaged tariff: ") + packaged->textView()->text().section(QLatin1Char('\n'), 0, 0);
            return !packaged->textView()->text().contains(QStringLiteral("$["));
        }
        auto* web = topScreen<WebsiteViewController>();
        if (!web)
            return fail(why, QStringLiteral("no tariff page"));
        const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour.finishAnimations();  // the loading box gone from the picture
        tour.wait(500);           // the page drawn
        *why = QStringLiteral("the operator's tariff page on ") + QUrl(web->url()).host() +
               (loaded ? QString() : QStringLiteral(" (still loading)"));
        return true;
    });

    ok &= tour.step(QStringLiteral("balance-call-costs"), [&](QString* why) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance || !balance->checkCostButton())
            return fail(why, QStringLiteral("no call-cost button on the balance"));
        tour.tap(balance->checkCostButton());
        tour.finishAnimations();
        QString asked;
        if (auto* code = topScreen<SecretPwdViewController>()) {
            if (privacyCode.isEmpty())
                return fail(why, QStringLiteral("the privacy code is asked and the tour knows none"));
            tour.tap(code->trueTextField());
            tour.type(privacyCode);
            tour.tap(code->verifySecretPwdBtn());
            tour.finishAnimations();
            asked = QStringLiteral("after the privacy code, ");
        }
        auto* web = topScreen<WebsiteViewController>();
        if (!web || web->pageTitle() != Resources::localized("check_cost"))
            return fail(why, asked + QStringLiteral("no call-cost page"));
        const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour.finishAnimations();
        tour.wait(500);
        // The address carries the enciphered password: only its host is said.
        *why = asked + QStringLiteral("the call costs in the client's web view, on ") + QUrl(web->url()).host() +
               (loaded ? QString() : QStringLiteral(" (still loading)"));
        return web->mainWebView() != nullptr;
    });

    ok &= tour.step(QStringLiteral("balance-account-details"), [&](QString* why) {
        if (auto* costs = topScreen<WebsiteViewController>())
            leaveWebPage(tour, costs);
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance || !balanceBarShown(balance))
            return fail(why, QStringLiteral("back from the call costs, the balance shows no bar"));
        tour.tap(balance->accountDetailButton());
        tour.finishAnimations();
        auto* web = topScreen<WebsiteViewController>();
        if (!web || web->pageTitle() != Resources::localized("account_detail"))
            return fail(why, QStringLiteral("no account-details page"));
        const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour.finishAnimations();
        tour.wait(500);
        // The address carries the enciphered password: only its host is said.
        *why = QStringLiteral("the account's details in the client's web view, on ") + QUrl(web->url()).host() +
               (loaded ? QString() : QStringLiteral(" (still loading)"));
        return true;
    });

    ok &= tour.step(QStringLiteral("balance-back-from-pages"), [&](QString* why) {
        if (auto* web = topScreen<WebsiteViewController>())
            leaveWebPage(tour, web);
        auto* balance = topScreen<QueryBalanceViewController>();
        if (!balance)
            return fail(why, QStringLiteral("not back on the balance"));
        *why = balanceBarShown(balance) ? QStringLiteral("the balance with its bar, its back and tariff buttons")
                                        : QStringLiteral("the balance without its bar");
        return balanceBarShown(balance);
    });

    ok &= tour.step(QStringLiteral("balance-earn-credit"), [&](QString* why) {
        for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i) {
            tour.key(Qt::Key_Escape);
            tour.finishAnimations();
        }
        openLink(519);
        tour.finishAnimations();
        auto* page = topScreen<MakeTelePhoneFareViewController>();
        if (!page)
            return fail(why, QStringLiteral("the link opened no earn-credit list"));
        *why = QStringLiteral("%1 entries; the rules %2").arg(page->entries().size())
                   .arg(page->rulesShown() ? QStringLiteral("open by themselves") : QStringLiteral("closed (seen before)"));
        return true;
    });

    ok &= tour.step(QStringLiteral("balance-earn-credit-esc"), [&](QString* why) {
        auto* page = topScreen<MakeTelePhoneFareViewController>();
        if (!page)
            return fail(why, QStringLiteral("no earn-credit list"));
        if (!page->rulesShown()) {
            tour.tap(page->rewardRulesShowButton());
            tour.finishAnimations();
        }
        if (!page->rulesShown())
            return fail(why, QStringLiteral("the rules did not open"));
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        if (topScreen<MakeTelePhoneFareViewController>() != page)
            return fail(why, QStringLiteral("Esc left the list under its open rules"));
        if (page->rulesShown())
            return fail(why, QStringLiteral("Esc left the rules open"));
        *why = QStringLiteral("Esc closed the rules; the list stays");
        return true;
    });

    ok &= tour.step(QStringLiteral("balance-earn-credit-go-call"), [&](QString* why) {
        auto* page = topScreen<MakeTelePhoneFareViewController>();
        if (!page)
            return fail(why, QStringLiteral("no earn-credit list"));
        tour.tap(page->goOtherButton());
        tour.finishAnimations();
        if (topScreen<MakeTelePhoneFareViewController>())
            return fail(why, QStringLiteral("still on the earn-credit list"));
        const int tab = tour.tabs() ? tour.tabs()->selectedIndex() : -1;
        *why = QStringLiteral("“赚到话费了，去打电话”: tab %1").arg(tab);
        return tab == 0;
    });

    // Back to the dial tab for whatever comes next.
    if (auto* page = balance_tour::topScreen<MakeTelePhoneFareViewController>(); page && page->rulesShown()) {
        tour.tap(page->rewardRulesCloseButton());
        tour.finishAnimations();
    }
    for (int i = 0; i < 4 && balance_tour::stack() && balance_tour::stack()->viewControllers().size() > 1; ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool balanceTour(TourDriver& tour, const TourContext&)
{
    // No step of the tour sets a privacy code: the call costs open at once.
    balanceTourSteps(tour, QString());
    return true;
}
#endif
