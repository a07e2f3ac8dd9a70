#pragma once
// The moves of the tour's router walk (ReachTourSteps.h) over the tour's driver, as a person
// makes them on the real client: back to the tab bar, a tab by its button, an ad of a strip or
// a carousel tapped once it has turned to it, a menu row brought into sight and tapped, a web
// screen's page loaded, a sign-in and a logout; and the ways to the screens the walk reaches
// (the dial pad's strip and the hub's carousel, the message centre's, the More tab's strip,
// rows and card, the settings' and the personal centre's rows, the latest activities' rows
// and tiles, the recharge tab's strip), each saying the way it took.
#include "tools/pavo-tour/steps/QQPage.h"
#include "tools/pavo-tour/steps/ScreenStack.h"

#include "app/dialogs/SystemAlertView.h"
#include "app/kit/MenuTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/AdCarouselView.h"
#include "app/views/PavoAdView.h"
#include "app/views/WebsiteViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/account/qq/QQSignInPageViewController.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "screens/promotions/activities/LastedActivityFlow.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace reach_tour {

using tour_screens::fail;
using tour_screens::firstBelow;
using tour_screens::stack;
using tour_screens::topAlert;
using tour_screens::topScreen;

// Whether an ad's link names a page of the router ("adspace://inline?param={"page":"101"}").
inline bool leadsTo(const PavoAdInfoObj& ad, const QString& page)
{
    return ad.adTargetUrl.contains(QStringLiteral("\"page\":\"%1\"").arg(page));
}

template <typename List>
int adIndex(const List& ads, const std::function<bool(const PavoAdInfoObj&)>& which)
{
    for (int i = 0; i < ads.size(); ++i)
        if (ads[i] && which(*ads[i]))
            return i;
    return -1;
}

// What the window shows on top: the class of the top screen, or of a presented one.
inline QString topName()
{
    ui::NavigationController* nav = stack();
    if (!nav)
        return QString();
    if (ui::ViewController* shown = nav->presentedViewController())
        return shown->layoutClassName();
    ui::ViewController* top = nav->topViewController();
    return top ? top->layoutClassName() : QString();
}

inline MoreViewController* moreTab(PavoTabBarController* tabs)
{
    return tabs ? dynamic_cast<MoreViewController*>(tabs->viewControllers().value(3).get()) : nullptr;
}

// What picks the ads that lead to a page.
inline auto page(const char* code)
{
    return [code = QString::fromLatin1(code)](const PavoAdInfoObj& ad) { return leadsTo(ad, code); };
}

// The walk's moves, over the tour's driver.
template <typename Tour>
class ReachWalk {
public:
    explicit ReachWalk(Tour& tour) : tour_(tour) {}

    void tap(QWidget* view)
    {
        tour_.tap(view);
        tour_.finishAnimations();
    }

    // Closes what a step left open: alerts, a presented screen, the stack's screens.
    void backToTabs()
    {
        for (int i = 0; i < 3 && topAlert(); ++i)
            tap(topAlert()->buttonAtIndex(0));
        ui::NavigationController* nav = stack();
        if (nav && nav->presentedViewController()) {
            nav->dismissViewController(false);
            tour_.finishAnimations();
        }
        for (int i = 0; i < 8 && stack() && stack()->viewControllers().size() > 1; ++i)
            back();
    }

    // One screen back, with the bar's back button (Esc where the bar has none).
    void back()
    {
        ui::NavigationController* nav = stack();
        if (!nav || nav->viewControllers().size() < 2)
            return;
        tour_.waitUntil([&] { return !ui::ProgressHUD::HUDForView(nav->view()); }, 4000);
        if (QWidget* button = nav->topViewController()->navigationItem().leftBarButtonItem(); button && button->isVisible())
            tap(button);
        else
            tour_.key(Qt::Key_Escape);
        tour_.finishAnimations();
    }

    // Back until a screen of the class is on top (or the stack's root); whether it is.
    template <typename Screen>
    bool backTo()
    {
        for (int i = 0; i < 8 && !topScreen<Screen>() && stack() &&
                        stack()->viewControllers().size() > 1;
             ++i)
            back();
        return topScreen<Screen>() != nullptr;
    }

    // A screen of the class again: back to it when it is on the stack, else from the More tab
    // by what `open` taps there.
    template <typename Screen>
    Screen* reopen(const std::function<void(MoreViewController*)>& open)
    {
        if (!backTo<Screen>()) {
            backToTabs();
            if (MoreViewController* tab = more())
                open(tab);
        }
        return topScreen<Screen>();
    }

    // A tab by its button, back on the tab bar first.
    bool selectTab(int index)
    {
        backToTabs();
        PavoTabBarController* tabs = tour_.tabs();
        if (!tabs || tabs->tabBarButtons().size() <= index)
            return false;
        if (tabs->currentSelectedIndex() != index)
            tap(tabs->tabBarButtons().at(index));
        return tabs->currentSelectedIndex() == index;
    }

    // The ad of a strip that `which` picks, tapped once the strip has paged to it; its name.
    QString tapStripAd(PavoAdView* shownStrip, const std::function<bool(const PavoAdInfoObj&)>& which, QString* why)
    {
        // A strip made anew (its screen reloaded) while the walk waits is gone: not touched then.
        QPointer<PavoAdView> strip(shownStrip);
        if (!strip || !strip->isVisible()) {
            *why = QStringLiteral("no ad strip on show");
            return QString();
        }
        const auto ads = strip->adInfoList();
        const int i = adIndex(ads, which);
        if (i < 0) {
            *why = QStringLiteral("no such ad among the strip's %1").arg(ads.size());
            return QString();
        }
        // The strip turns a page every 3 s: wait, as a person does, until it shows the ad, and
        // tap it then, in the middle of what the strip shows of it.
        QPointF at;
        bool elsewhere = false;  // seen on another page first: the strip has just turned to it
        const bool shown = tour_.waitUntil(
            [&] {
                if (!strip)
                    return false;
                ui::ScrollView* pages = strip->imageScrollView();
                const bool onIt = pages && qAbs(pages->contentOffset().x() - i * strip->pageWidth()) < 1;
                elsewhere = elsewhere || !onIt;
                if (!onIt || !elsewhere)
                    return false;
                for (QWidget* w : pages->findChildren<QWidget*>())
                    if (auto* b = dynamic_cast<ui::Button*>(w); b && b->tag() == i) {
                        const QRectF stripRect(strip->mapTo(&tour_.window(), QPoint(0, 0)), QSizeF(strip->size()));
                        const QRectF pageRect(b->mapTo(&tour_.window(), QPoint(0, 0)), QSizeF(b->size()));
                        const QRectF visible = stripRect.intersected(pageRect);
                        // The ad's own picture under the finger, nothing over it.
                        QWidget* under = tour_.window().childAt(visible.center().toPoint());
                        if (visible.width() >= stripRect.width() * 0.9 && (under == b || b->isAncestorOf(under)))
                            at = visible.center();
                    }
                return !at.isNull();
            },
            int(ads.size() + 1) * int(PavoAdView::kPageIntervalMs) + 2000);
        if (!shown) {
            *why = strip ? QStringLiteral("the strip did not turn to \"%1\"").arg(ads[i]->adName)
                         : QStringLiteral("the strip was made anew while it turned");
            return QString();
        }
        tour_.tap(at);
        tour_.finishAnimations();
        return ads[i]->adName;
    }

    // Likewise for a carousel (a page every 2 s).
    QString tapCarouselAd(AdCarouselView* carousel, const std::function<bool(const PavoAdInfoObj&)>& which, QString* why)
    {
        if (!carousel || !carousel->isVisible()) {
            *why = QStringLiteral("no ad carousel on show");
            return QString();
        }
        if (!tour_.waitUntil([&] { return adIndex(carousel->adCarouselList(), which) >= 0; }, 10000)) {
            *why = QStringLiteral("no such ad among the carousel's %1").arg(carousel->adCarouselList().size());
            return QString();
        }
        const auto ads = carousel->adCarouselList();
        const int i = adIndex(ads, which);
        // Tapped just after the carousel turned to it (seen on another page first), so that
        // the finger is down before the next turn.
        bool elsewhere = ads.size() < 2;
        const bool turned = tour_.waitUntil(
            [&] {
                const bool onIt = carousel->curSelectedIndex() == i;
                elsewhere = elsewhere || !onIt;
                return onIt && elsewhere;
            },
            int(ads.size() + 1) * 2000 + 2000);
        if (!turned) {
            *why = QStringLiteral("the carousel did not turn to \"%1\"").arg(ads[i]->adName);
            return QString();
        }
        tour_.finishAnimations();
        AdCarouselItemView* page = carousel->pageAt(i);
        if (!page || !page->tapControl()) {
            *why = QStringLiteral("the carousel's page is gone");
            return QString();
        }
        tour_.tap(page->tapControl());
        tour_.finishAnimations();
        return ads[i]->adName;
    }

    // A menu row, brought into sight as a finger does, tapped.
    bool tapRow(MenuTable* menu, int tag)
    {
        const auto at = menu ? menu->indexPathOfTag(tag) : std::nullopt;
        if (!at)
            return false;
        ui::TableView* table = menu->table();
        table->scrollToRowAtIndexPath(*at, ui::ScrollPosition::Middle, false);
        tour_.finishAnimations();
        QWidget* cell = table->cellForRowAtIndexPath(*at);
        if (!cell || !cell->isVisible())
            return false;
        tap(cell);
        return true;
    }

    // The row of a table, brought into sight, tapped.
    bool tapTableRow(ui::TableView* table, const ui::IndexPath& at)
    {
        if (!table)
            return false;
        table->scrollToRowAtIndexPath(at, ui::ScrollPosition::Middle, false);
        tour_.finishAnimations();
        QWidget* cell = table->cellForRowAtIndexPath(at);
        if (!cell || !cell->isVisible())
            return false;
        tap(cell);
        return true;
    }

    // A web screen of the client on top: its title and host, once its page has loaded.
    bool webScreen(const QString& title, QString* shown)
    {
        auto* web = topScreen<WebsiteViewController>();
        if (!web)
            return false;
        tour_.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour_.finishAnimations();
        tour_.wait(400);  // the page drawn for the picture
        *shown = QStringLiteral("the web screen \"%1\" on %2").arg(web->pageTitle(), QUrl(web->url()).host());
        return title.isEmpty() || web->pageTitle() == title;
    }

    // The dial tab's ad strip, which comes with the dial plate: the plate is brought up by
    // the dial tab's button (a second tap puts it away, a third brings it up with the ads
    // stored by then).
    PavoAdView* dialStrip()
    {
        if (!selectTab(0))
            return nullptr;
        DialViewController& dial = DialViewController::shareInstance();
        // The day's system message, when it pops up over the tab, read and closed first.
        tour_.finishAnimations();
        if (SystemAlertView* message = dial.messageAlertView()) {
            tap(message->closeArea());
            tour_.waitUntil([&] { return dial.messageAlertView() == nullptr; }, 3000);
        }
        // The strip on show (one the plate made before and put away may not be gone yet).
        auto strip = [&]() -> PavoAdView* {
            PavoAdView* shown = nullptr;
            for (QWidget* w : dial.adView()->findChildren<QWidget*>())
                if (auto* s = dynamic_cast<PavoAdView*>(w); s && s->isVisible() && s->isTimerRunning() &&
                                                              s->pageWidth() > 0 && !s->adInfoList().isEmpty())
                    shown = s;
            return shown;
        };
        for (int i = 0; i < 2 && !strip(); ++i) {
            tap(tour_.tabs()->tabBarButtons().at(0));
            if (!dial.isDialPlateShown())
                tap(tour_.tabs()->tabBarButtons().at(0));
        }
        // Ads that arrive now (the refreshes after a sign-in) make the strip anew: it turns
        // once its pictures are laid out.
        if (dial.isDialPlateShown() && !strip())
            tour_.waitUntil([&] { return strip() != nullptr; }, 5000);
        return strip();
    }

    MoreViewController* more()
    {
        if (!selectTab(3))
            return nullptr;
        return moreTab(tour_.tabs());
    }

    // Signs in on the login screen with a number and a password.
    bool signIn(const QString& number, const QString& password, QString* why)
    {
        CustomNavigationController* logins = tour_screens::loginStack();
        auto* login = logins && !logins->viewControllers().isEmpty()
                          ? dynamic_cast<LoginViewController*>(logins->viewControllers().first().get())
                          : nullptr;
        if (!login) {
            *why = QStringLiteral("no login screen");
            return false;
        }
        while (logins->viewControllers().size() > 1) {
            logins->popViewControllerAnimated(false);
            tour_.finishAnimations();
        }
        // A sign-in left under way (a step that failed on the QQ page) ends with the notice
        // "用户取消登录" over the login screen, as it does for a person: closed, as a person
        // closes it, before the fields are typed.
        tour_.settle();
        for (int i = 0; i < 3 && topAlert(); ++i) {
            tap(topAlert()->buttonAtIndex(0));
            tour_.finishAnimations();
        }
        for (auto [field, text] : {std::pair{login->accountTextField(), number}, std::pair{login->pwdTextField(), password}}) {
            tap(field);
            tour_.key(Qt::Key_A, Qt::ControlModifier);
            tour_.key(Qt::Key_Backspace);
            tour_.type(text);
            tour_.settle();
        }
        tap(login->accountLoginButton());
        if (!tour_.waitUntil([] { return tour_screens::signedInOnTheTabs(); }, 15000)) {
            *why = QStringLiteral("not signed in as %1").arg(number);
            return false;
        }
        tour_.finishAnimations();
        return true;
    }

    // Logs out from the settings page, confirmed; the login screen over tab 0.
    bool logOut(QString* why)
    {
        MoreViewController* tab = more();
        if (!tab || !tapRow(tab->menu(), MoreMenuFlow::kSetupRow) || !topScreen<SetupViewController>()) {
            *why = QStringLiteral("no settings page from the More tab");
            return false;
        }
        SetupViewController* setup = topScreen<SetupViewController>();
        if (QWidget* button = setup->logoutBtn()) {
            setup->menu()->table()->scrollRectToVisible(QRectF(0, setup->menu()->table()->contentSize().height() - 1, 1, 1), false);
            tour_.finishAnimations();
            tap(button);
        }
        ui::AlertView* confirm = topAlert();
        if (!confirm || confirm->tag() != SetupViewController::kLogoutAlertTag) {
            *why = QStringLiteral("no logout confirmation");
            return false;
        }
        tap(confirm->buttonAtIndex(1));
        if (!tour_.waitUntil([] { return tour_screens::loginStack() && !tour_screens::signedIn(); }, 5000)) {
            *why = QStringLiteral("no login screen after the logout");
            return false;
        }
        tour_.finishAnimations();
        return true;
    }

    // The ways to the screens: each does a person's taps and says the way it took ("" when it
    // could not, with why).

    // The ad of a page on the dial pad's strip.
    QString viaDialStrip(const char* code, QString* why)
    {
        const QString name = tapStripAd(dialStrip(), page(code), why);
        return name.isEmpty() ? QString() : QStringLiteral("拨号盘的广告“%1” (page %2)").arg(name, QLatin1String(code));
    }

    // The hub's carousel, the hub opened from the dial pad's ad first (which `way` then names).
    AdCarouselView* hubCarousel(QString* why, QString* way)
    {
        if (!topScreen<AssistantViewController>()) {
            const QString name = tapStripAd(dialStrip(), page("101"), why);
            if (name.isEmpty())
                return nullptr;
            *way = QStringLiteral("拨号盘的广告“%1”, ").arg(name);
        }
        AssistantViewController* hub = topScreen<AssistantViewController>();
        if (!hub) {
            *why = QStringLiteral("no dial-assistant hub");
            return nullptr;
        }
        tour_.waitUntil([&] { return hub->assistantTable()->tableHeaderView() != nullptr; }, 10000);
        return hub->adCarouselView();
    }

    // The ad of a page in the hub's carousel.
    QString viaHub(const char* code, QString* why)
    {
        if (!backTo<AssistantViewController>())
            backToTabs();
        QString way;
        const QString name = tapCarouselAd(hubCarousel(why, &way), page(code), why);
        return name.isEmpty() ? QString() : QStringLiteral("%1拨号助手的广告“%2” (page %3)").arg(way, name, QLatin1String(code));
    }

    // The message centre on top, by the contacts tab's ad when it is not.
    MessageViewController* messageCentre(QString* why)
    {
        if (MessageViewController* centre = topScreen<MessageViewController>())
            return centre;
        backToTabs();
        if (!selectTab(1)) {
            *why = QStringLiteral("no contacts tab");
            return nullptr;
        }
        PavoTabBarController* tabs = tour_.tabs();
        QWidget* contacts = tabs->viewControllers().value(1) ? tabs->viewControllers().value(1)->view() : nullptr;
        const QString name = tapCarouselAd(firstBelow<AdCarouselView>(contacts), page("501"), why);
        if (name.isEmpty())
            return nullptr;
        MessageViewController* centre = topScreen<MessageViewController>();
        if (!centre)
            *why = QStringLiteral("通讯录的广告“%1” tapped, but %2 on top").arg(name, topName());
        return centre;
    }

    // The ad of a page in the message centre's carousel.
    QString viaMessageCentre(const char* code, QString* why)
    {
        backTo<MessageViewController>();
        MessageViewController* centre = messageCentre(why);
        if (!centre)
            return QString();
        tour_.waitUntil([&] { return centre->chatTableView()->tableHeaderView() != nullptr; }, 10000);
        const QString name = tapCarouselAd(centre->adCarouselView(), page(code), why);
        return name.isEmpty() ? QString() : QStringLiteral("消息中心的广告“%1” (page %2)").arg(name, QLatin1String(code));
    }

    // The ad of a page on the More tab's strip, under its menu.
    QString viaMoreStrip(const char* code, QString* why)
    {
        backToTabs();
        MoreViewController* tab = more();
        if (!tab) {
            *why = QStringLiteral("no More tab");
            return QString();
        }
        tab->menu()->table()->scrollRectToVisible(QRectF(0, tab->menu()->table()->contentSize().height() - 1, 1, 1), false);
        tour_.finishAnimations();
        const QString name = tapStripAd(tab->adStrip(), page(code), why);
        return name.isEmpty() ? QString() : QStringLiteral("“更多”页的广告“%1” (page %2)").arg(name, QLatin1String(code));
    }

    // A row of the More tab's menu.
    QString viaMoreRow(int tag, const QString& title, QString* why)
    {
        backToTabs();
        MoreViewController* tab = more();
        if (!tab || !tapRow(tab->menu(), tag)) {
            *why = QStringLiteral("no row “%1” on the More tab").arg(title);
            return QString();
        }
        return QStringLiteral("“更多”页的“%1”").arg(title);
    }

    // A row of the personal centre, opened by the More tab's account card.
    QString viaPersonalCentre(int tag, const QString& title, QString* why)
    {
        PersonalCenterViewController* centre = reopen<PersonalCenterViewController>([&](MoreViewController* tab) {
            if (tab->headerCell())
                tap(tab->headerCell()->accountLab());
        });
        if (!centre || !tapRow(centre->menu(), tag)) {
            *why = QStringLiteral("no row “%1” in the personal centre").arg(title);
            return QString();
        }
        return QStringLiteral("“更多”页的账户卡, 个人中心的“%1”").arg(title);
    }

    // A row of the settings, opened by the More tab's row.
    QString viaSettings(int tag, const QString& title, QString* why)
    {
        SetupViewController* setup =
            reopen<SetupViewController>([&](MoreViewController* tab) { tapRow(tab->menu(), MoreMenuFlow::kSetupRow); });
        if (!setup || !tapRow(setup->menu(), tag)) {
            *why = QStringLiteral("no row “%1” in the settings").arg(title);
            return QString();
        }
        return QStringLiteral("“更多”页的“设置”, 其中的“%1”").arg(title);
    }

    // The latest activities, opened by the More tab's row when they are not on the stack.
    LastedActivityViewController* activities()
    {
        return reopen<LastedActivityViewController>(
            [&](MoreViewController* tab) { tapRow(tab->menu(), MoreMenuFlow::kActivitiesRow); });
    }

    // The latest activities' row of a page.
    QString viaActivityRow(const char* code, QString* why)
    {
        LastedActivityViewController* list = activities();
        int section = -1;
        for (int i = 0; list && i < list->dataList().size(); ++i)
            if (list->dataList()[i]->itemJumpUrl == QLatin1String(code))
                section = i;
        if (section < 0 || !tapTableRow(list->myTable(), {section, 0})) {
            *why = QStringLiteral("no row of page %1 in the latest activities").arg(QLatin1String(code));
            return QString();
        }
        return QStringLiteral("“更多”页的“最新活动”, 其中的“%1” (page %2)")
            .arg(list->dataList()[section]->itemTitle, QLatin1String(code));
    }

    // The latest activities' tile of a title.
    QString viaTile(const char* title, QString* why)
    {
        LastedActivityViewController* list = activities();
        int tile = -1;
        for (int i = 0; list && i < list->infoList().size(); ++i)
            if (list->infoList()[i]->itemTitle == QString::fromUtf8(title))
                tile = i;
        if (tile < 0 || !list->tileAt(tile)) {
            *why = QStringLiteral("no tile “%1” in the latest activities").arg(QString::fromUtf8(title));
            return QString();
        }
        tap(list->tileAt(tile));
        return QStringLiteral("最新活动的“%1” (page %2)")
            .arg(QString::fromUtf8(title), LastedActivityFlow::tileTarget(*list->infoList()[tile]));
    }

    // On the recharge tab, back on the tab bar first.
    bool onRechargeTab(QString* why)
    {
        backToTabs();
        if (!selectTab(2)) {
            *why = QStringLiteral("no recharge tab");
            return false;
        }
        return true;
    }

    RechargeListViewController* rechargeList()
    {
        return dynamic_cast<RechargeListViewController*>(tour_.tabs()->viewControllers().value(2).get());
    }

    // The ad `which` picks on the recharge tab's strip, its tip closed and its goods at the top;
    // `what` follows the ad's name in the way.
    QString viaRechargeStrip(const std::function<bool(const PavoAdInfoObj&)>& which, const QString& what, QString* why)
    {
        if (!onRechargeTab(why))
            return QString();
        RechargeListViewController* list = rechargeList();
        if (list) {
            list->doMissTipAction();
            list->mainScrollView()->setContentOffset(QPointF(0, 0), false);
            tour_.finishAnimations();
        }
        const QString name = tapStripAd(list ? list->adView() : nullptr, which, why);
        return name.isEmpty() ? QString() : QStringLiteral("充值页的广告“%1”%2").arg(name, what);
    }

    // Signs in by QQ on the other-login screen, made by its class (the client hides its opener),
    // through the provider's page.
    bool signInByQQ(QString* why)
    {
        CustomNavigationController* logins = tour_screens::loginStack();
        auto other = std::dynamic_pointer_cast<OtherLoginTypeViewController>(
            ScreenCatalogue::make<OtherLoginTypeViewController>());
        if (!other || !logins)
            return fail(why, QStringLiteral("no other-login screen"));
        logins->pushViewController(other, true);
        tour_.finishAnimations();
        tap(other->listView()->cellForRowAtIndexPath({0, 0}));
        // The provider's page in the client (over the harness the sign-in has a page of its own).
        if (auto* qqPage = tour_screens::topOfLoginStack<QQSignInPageViewController>();
            qqPage && qqPage->mainWebView()) {
            ui::WebView* web = qqPage->mainWebView();
            const QPointF allow = qq_tour::allowButtonOf(tour_, web);
            if (allow.isNull())
                return fail(why, QStringLiteral("the provider's page shows no allow button"));
            tour_.tap(allow);
        }
        // The provider's token and user, then the platform's login: three requests.
        if (!tour_.waitUntil([] { return tour_screens::signedInOnTheTabs(); }, 45000))
            return fail(why, QStringLiteral("the QQ login did not sign in"));
        tour_.finishAnimations();
        return true;
    }

private:
    Tour& tour_;
};

} // namespace reach_tour
