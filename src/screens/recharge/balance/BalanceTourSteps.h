#pragma once
// The balance and the account's pages with the demo account signed in: the dial-assistant hub
// from a link on the desktop, the balance with its packages and coupons, the tariff, the call
// costs and the account's details in the client's web view, and the earn-credit list with its
// rules; then back to the dial tab.
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "platform/Resources.h"
#include "app/shell/ScreenCatalogue.h"
#include "screens/common/AssistantCell.h"
#include "screens/common/ScreenLinks.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/MonthBagCell.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"

#include <QString>
#include <QUrl>

namespace balance_tour {

using tour_screens::backToFirstScreen;
using tour_screens::fail;
using tour_screens::openLink;
using tour_screens::shownField;
using tour_screens::stack;
using tour_screens::topScreen;

struct BalanceState {
    // The account's privacy code, for the call costs when the lock is on.
    QString privacyCode;
    // The hub showed its rows: the steps after it ran, and the group leaves the screens it
    // opened.
    bool hubShown = false;
};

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
template <typename Tour>
void leaveWebPage(Tour& tour, WebsiteViewController* web)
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

// The earn-credit list's rules closed, and back to the dial tab for whatever comes next.
template <typename Tour>
void backToDialTab(Tour& tour)
{
    if (auto* page = topScreen<MakeTelePhoneFareViewController>(); page && page->rulesShown()) {
        tour.tap(page->rewardRulesCloseButton());
        tour.finishAnimations();
    }
    backToFirstScreen(tour);
}

// A link to the dial-assistant hub (page 101) clicked on the desktop: its rows under the
// carousel of the demo's ads.
template <typename Tour>
bool showHub(Tour& tour, BalanceState& state, QString* why)
{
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
    if (AssistantCell* tariff = hub->cellOf(AssistantFlow::Row::Tariff))
        *why += QStringLiteral("; the tariff's: ") + tariff->defaultValueLabel()->text();
    state.hubShown = titles.size() == hub->rows().size();
    return state.hubShown;
}

// The hub's balance row: the demo operator's wallet (balance, validity, VIP, the packages and
// coupons rows).
template <typename Tour>
bool showBalance(Tour& tour, BalanceState&, QString* why)
{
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
}

// The packages row: each package's period and minutes left.
template <typename Tour>
bool showPackages(Tour& tour, BalanceState&, QString* why)
{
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
}

// Back, and the coupons row: the coupons, used and unused.
template <typename Tour>
bool showCoupons(Tour& tour, BalanceState&, QString* why)
{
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
}

// Back, and the bar's "资费": the tariff.
template <typename Tour>
bool showTariff(Tour& tour, BalanceState&, QString* why)
{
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
}

// Back, and "话单查询": the call costs in the client's own web view, after the privacy code when
// the account set one.
template <typename Tour>
bool showCallCosts(Tour& tour, BalanceState& state, QString* why)
{
    tour.key(Qt::Key_Escape);
    tour.finishAnimations();
    auto* balance = topScreen<QueryBalanceViewController>();
    if (!balance || !balance->checkCostButton())
        return fail(why, QStringLiteral("no call-cost button on the balance"));
    tour.tap(balance->checkCostButton());
    tour.finishAnimations();
    QString asked;
    // The privacy code's screen is the More group's: known by its link, answered as a person
    // answers it, the code typed into its field and sent by its button.
    ui::ViewController* top = tour_screens::stack() ? tour_screens::stack()->topViewController() : nullptr;
    if (top && ScreenCatalogue::call(links::isSecretPwdScreen, top)) {
        if (state.privacyCode.isEmpty())
            return fail(why, QStringLiteral("the privacy code is asked and the tour knows none"));
        tour_screens::typeInto(tour, tour_screens::need(shownField(top->view()), QStringLiteral("privacy code field")),
                               state.privacyCode);
        tour.tap(tour_screens::need(tour_screens::shownButton(top->view()), QStringLiteral("privacy code's button")));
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
}

// The page's back button, and "账户明细": the account's details on the operator's page.
template <typename Tour>
bool showAccountDetails(Tour& tour, BalanceState&, QString* why)
{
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
}

// The page's back button: the balance with its bar, its back button and its tariff button, as
// before the pages.
template <typename Tour>
bool backFromPages(Tour& tour, BalanceState&, QString* why)
{
    if (auto* web = topScreen<WebsiteViewController>())
        leaveWebPage(tour, web);
    auto* balance = topScreen<QueryBalanceViewController>();
    if (!balance)
        return fail(why, QStringLiteral("not back on the balance"));
    *why = balanceBarShown(balance) ? QStringLiteral("the balance with its bar, its back and tariff buttons")
                                    : QStringLiteral("the balance without its bar");
    return balanceBarShown(balance);
}

// A link to the earn-credit list (page 519): the list with its rules, which open by themselves
// on the first visit.
template <typename Tour>
bool showEarnCredit(Tour& tour, BalanceState&, QString* why)
{
    backToFirstScreen(tour);
    openLink(519);
    tour.finishAnimations();
    auto* page = topScreen<MakeTelePhoneFareViewController>();
    if (!page)
        return fail(why, QStringLiteral("the link opened no earn-credit list"));
    *why = QStringLiteral("%1 entries; the rules %2")
               .arg(page->entries().size())
               .arg(page->rulesShown() ? QStringLiteral("open by themselves") : QStringLiteral("closed (seen before)"));
    return true;
}

// The rules open (by the bar's "规则" when they were closed): Esc closes them and leaves the
// list (each row with its chevron).
template <typename Tour>
bool closeRulesWithEsc(Tour& tour, BalanceState&, QString* why)
{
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
    for (int row = 0; row < int(page->entries().size()); ++row) {
        const ui::TableViewCell* cell = page->listView()->cellForRowAtIndexPath({0, row});
        if (!cell || cell->accessoryType() != ui::CellAccessory::DisclosureIndicator)
            return fail(why, QStringLiteral("entry %1 has no chevron").arg(row + 1));
    }
    *why = QStringLiteral("Esc closed the rules; the list stays");
    return true;
}

// "赚到话费了，去打电话" under the list: back to the root of the stack it was opened on.
template <typename Tour>
bool goCall(Tour& tour, BalanceState&, QString* why)
{
    auto* page = topScreen<MakeTelePhoneFareViewController>();
    if (!page)
        return fail(why, QStringLiteral("no earn-credit list"));
    const int tabBefore = tour.tabs() ? tour.tabs()->selectedIndex() : -1;
    tour.tap(page->goOtherButton());
    tour.finishAnimations();
    if (topScreen<MakeTelePhoneFareViewController>())
        return fail(why, QStringLiteral("still on the earn-credit list"));
    const int tab = tour.tabs() ? tour.tabs()->selectedIndex() : -1;
    const qsizetype depth = stack() ? stack()->viewControllers().size() : -1;
    *why = QStringLiteral("“赚到话费了，去打电话”: the root, tab %1").arg(tab);
    return depth == 1 && tab == tabBefore;
}

} // namespace balance_tour

// `privacyCode`: the account's privacy code, for the call costs when the lock is on.
template <typename Tour>
bool balanceTourSteps(Tour& tour, const QString& privacyCode)
{
    using namespace balance_tour;
    static constexpr TourStep<Tour, BalanceState> steps[] = {
        {"balance-assistant", &showHub<Tour>, OnFailure::StopsGroup},
        {"balance-balance", &showBalance<Tour>},
        {"balance-packages", &showPackages<Tour>},
        {"balance-coupons", &showCoupons<Tour>},
        {"balance-tariff", &showTariff<Tour>},
        {"balance-call-costs", &showCallCosts<Tour>},
        {"balance-account-details", &showAccountDetails<Tour>},
        {"balance-back-from-pages", &backFromPages<Tour>},
        {"balance-earn-credit", &showEarnCredit<Tour>},
        {"balance-earn-credit-esc", &closeRulesWithEsc<Tour>},
        {"balance-earn-credit-go-call", &goCall<Tour>},
    };
    BalanceState state;
    state.privacyCode = privacyCode;
    const bool ok = runTourSteps(tour, state, steps);
    if (state.hubShown)
        backToDialTab(tour);
    return ok;
}
