#pragma once
// The router walk of the tour of the real client: every page code that opens a screen is
// reached as a person reaches it, from what the demo operator serves (its ads, the More
// tab's configured rows and card, the screens those lead to, the dial tab's notices), by
// taps, signed in with the demo account; each step names the way it took, and a QQ account
// without a phone meets its phone binding. Then, on the fresh start after the registration,
// the packaged tariff and help centre.
#include "tools/pavo-tour/steps/QQPage.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"

#include "app/dialogs/SystemAlertView.h"
#include "app/kit/MenuTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/AdCarouselView.h"
#include "app/views/DialExplainItemView.h"
#include "app/views/PavoAdView.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/account/qq/QQSignInPageViewController.h"
#include "screens/account/qqbind/QQbindNumberViewController.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "screens/promotions/activities/LastedActivityFlow.h"
#include "screens/promotions/activities/LastedActivityView.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/share/PavoShareManager.h"
#include "screens/promotions/share/SharePanelView.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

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
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        auto* login = app && app->loginNavigation() && !app->loginNavigation()->viewControllers().isEmpty()
                          ? dynamic_cast<LoginViewController*>(app->loginNavigation()->viewControllers().first().get())
                          : nullptr;
        if (!login) {
            *why = QStringLiteral("no login screen");
            return false;
        }
        while (app->loginNavigation()->viewControllers().size() > 1) {
            app->loginNavigation()->popViewControllerAnimated(false);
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
        if (!tour_.waitUntil([&] { return app->userIsLogined() && !app->loginNavigation(); }, 15000)) {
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
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        if (!tour_.waitUntil([&] { return app && app->loginNavigation() && !app->userIsLogined(); }, 5000)) {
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
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        auto other = std::dynamic_pointer_cast<OtherLoginTypeViewController>(
            ScreenCatalogue::make<OtherLoginTypeViewController>());
        if (!other || !app->loginNavigation())
            return fail(why, QStringLiteral("no other-login screen"));
        app->loginNavigation()->pushViewController(other, true);
        tour_.finishAnimations();
        tap(other->listView()->cellForRowAtIndexPath({0, 0}));
        // The provider's page in the client (over the harness the sign-in has a page of its own).
        if (auto* qqPage = dynamic_cast<QQSignInPageViewController*>(app->loginNavigation()->topViewController());
            qqPage && qqPage->mainWebView()) {
            ui::WebView* web = qqPage->mainWebView();
            const QPointF allow = qq_tour::allowButtonOf(tour_, web);
            if (allow.isNull())
                return fail(why, QStringLiteral("the provider's page shows no allow button"));
            tour_.tap(allow);
        }
        // The provider's token and user, then the platform's login: three requests.
        if (!tour_.waitUntil([&] { return app->userIsLogined() && !app->loginNavigation(); }, 45000))
            return fail(why, QStringLiteral("the QQ login did not sign in"));
        tour_.finishAnimations();
        return true;
    }

private:
    Tour& tour_;
};

// A step that reaches a screen ends here: `way` is the way the taps took ("" when they could
// not, with why), `arrived` tells whether the screen it should open is on top and what it shows.
template <typename Arrived>
bool reached(const QString& way, QString* why, Arrived&& arrived)
{
    if (way.isEmpty())
        return false;
    QString shown;
    if (!arrived(&shown)) {
        *why = QStringLiteral("%1: not the page's screen but %2 %3").arg(way, topName(), shown);
        return false;
    }
    *why = QStringLiteral("%1 → %2").arg(way, shown);
    return true;
}

// The screen of a class on top, named.
template <typename Screen>
std::function<bool(QString*)> onTop(const QString& what)
{
    return [what](QString* shown) {
        *shown = what;
        return topScreen<Screen>() != nullptr;
    };
}

// What the steps share: the walk's moves, and the tour's context (its TourContext).
template <typename Tour, typename Context>
struct ReachState {
    ReachWalk<Tour> walk;
    const Context& context;
};

// ---- the dial pad's ads and the hub ----

template <typename Tour, typename S>
bool hubFromTheDialPad(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaDialStrip("101", why), why, onTop<AssistantViewController>(QStringLiteral("拨号助手")));
}

template <typename Tour, typename S>
bool tariffFromTheHub(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaHub("512", why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("tariff_info"), shown); });
}

template <typename Tour, typename S>
bool callCostsFromTheHub(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaHub("505", why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("check_cost"), shown); });
}

template <typename Tour, typename S>
bool dialModeFromTheHub(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaHub("506", why), why, onTop<DialModeTypeViewController>(QStringLiteral("拨打方式")));
}

template <typename Tour, typename S>
bool helpFromTheDialPad(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaDialStrip("513", why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("HelpCenter"), shown); });
}

// The plate put away, a card of the dial tab's notices (the demo's notices for the account, in
// place of the empty call log).
template <typename Tour, typename S>
QString viaNotices(Tour& tour, S& s, QString* why)
{
    s.walk.dialStrip();  // the dial tab, the day's message closed
    DialViewController& dial = DialViewController::shareInstance();
    // The dial tab's button puts the plate away: the notices fill the tab.
    if (dial.isDialPlateShown())
        s.walk.tap(tour.tabs()->tabBarButtons().at(0));
    DialNotices* notices = dial.notices();
    DialExplainView* popup = notices && notices->isShown() ? notices->explainView() : nullptr;
    if (!popup || popup->cards().isEmpty()) {
        *why = QStringLiteral("no notices on the dial tab (%1 calls in its log)")
                   .arg(dial.myCallListController() ? dial.myCallListController()->callListData().size() : 0);
        return QString();
    }
    s.walk.tap(popup->cards().first()->transferControl());
    const DialExplainObjPtr first = popup->explainDataList().value(0);
    return QStringLiteral("拨号盘的通知“%1”").arg(first ? first->explainTitle : QString());
}

template <typename Tour, typename S>
bool noticesFromTheDialTab(Tour& tour, S& s, QString* why)
{
    return reached(viaNotices(tour, s, why), why, [&](QString* shown) {
        auto* list = topScreen<NoticeViewController>();
        if (!list)
            return false;
        *shown = QStringLiteral("通知: %1 notices").arg(list->noticeDataList().size());
        return !list->noticeDataList().isEmpty();
    });
}

// ---- the contacts tab's ads and the message centre's ----

template <typename Tour, typename S>
bool messageCentreFromContacts(Tour&, S& s, QString* why)
{
    s.walk.backToTabs();
    const QString way = s.walk.messageCentre(why) ? QStringLiteral("通讯录的广告“消息中心” (page 501)") : QString();
    return reached(way, why, onTop<MessageViewController>(QStringLiteral("消息中心")));
}

template <typename Tour, typename S>
bool balanceFromTheMessageCentre(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMessageCentre("504", why), why, onTop<QueryBalanceViewController>(QStringLiteral("余额")));
}

template <typename Tour, typename S>
bool accountDetailsFromTheMessageCentre(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMessageCentre("524", why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("account_detail"), shown); });
}

template <typename Tour, typename S>
bool offersFromTheMessageCentre(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMessageCentre("515", why), why, onTop<FavoriableViewController>(QStringLiteral("优惠活动")));
}

template <typename Tour, typename S>
bool invitationFromTheMessageCentre(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMessageCentre("517", why), why, onTop<InviteFriendViewController>(QStringLiteral("邀请好友")));
}

template <typename Tour, typename S>
QString viaContactsCarousel(Tour& tour, S& s, QString* why)
{
    s.walk.backToTabs();
    if (!s.walk.selectTab(1)) {
        *why = QStringLiteral("no contacts tab");
        return QString();
    }
    QWidget* contacts = tour.tabs()->viewControllers().value(1)->view();
    const QString name = s.walk.tapCarouselAd(firstBelow<AdCarouselView>(contacts), page("101"), why);
    return name.isEmpty() ? QString() : QStringLiteral("通讯录的广告“%1” (page 101)").arg(name);
}

// The hub again, from the contacts tab: its rows and carousel.
template <typename Tour, typename S>
bool hubFromContacts(Tour& tour, S& s, QString* why)
{
    return reached(viaContactsCarousel(tour, s, why), why, [&](QString* shown) {
        AssistantViewController* hub = topScreen<AssistantViewController>();
        if (!hub)
            return false;
        tour.waitUntil([&] { return hub->assistantTable()->tableHeaderView() != nullptr; }, 10000);
        *shown = QStringLiteral("拨号助手: %1 rows under %2 ads")
                     .arg(hub->rows().size())
                     .arg(hub->adCarouselView() ? hub->adCarouselView()->adCarouselList().size() : 0);
        return hub->rows().size() >= 2;
    });
}

// ---- the More tab: its ads, rows and the screens they lead to ----

// The bound phone (the demo account has recharged).
template <typename Tour, typename S>
bool boundPhoneFromMore(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMoreStrip("507", why), why,
                   onTop<BindPhoneStepOneViewController>(QStringLiteral("更换绑定手机")));
}

// The caller-number display's switches, once their state (or the way to try again) is in.
template <typename Tour, typename S>
bool callerDisplayFromMore(Tour& tour, S& s, QString* why)
{
    return reached(s.walk.viaMoreStrip("511", why), why, [&](QString* shown) {
        DisplayPhoneViewController* display = topScreen<DisplayPhoneViewController>();
        if (!display)
            return false;
        tour.waitUntil([&] { return display->state().has_value() || !display->retryView()->isHidden(); }, 10000);
        tour.finishAnimations();
        *shown = display->state() ? QStringLiteral("来电显示 (state %1)").arg(display->state()->status)
                                  : QStringLiteral("来电显示, to try again");
        return true;
    });
}

template <typename Tour, typename S>
bool qqBindingFromMore(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMoreStrip("520", why), why, onTop<BindSocialWebViewController>(QStringLiteral("绑定QQ")));
}

template <typename Tour, typename S>
bool checkInFromMore(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMoreRow(MoreMenuFlow::kCheckInRow, QStringLiteral("每日领红包"), why), why,
                   onTop<SignViewController>(QStringLiteral("签到")));
}

template <typename Tour, typename S>
QString viaAccountCard(Tour&, S& s, QString* why)
{
    s.walk.backToTabs();
    MoreViewController* tab = s.walk.more();
    if (!tab || !tab->headerCell()) {
        *why = QStringLiteral("no account card");
        return QString();
    }
    s.walk.tap(tab->headerCell()->accountLab());
    return QStringLiteral("“更多”页的账户卡");
}

template <typename Tour, typename S>
bool personalCentreFromTheCard(Tour& tour, S& s, QString* why)
{
    return reached(viaAccountCard(tour, s, why), why,
                   onTop<PersonalCenterViewController>(QStringLiteral("个人中心")));
}

template <typename Tour, typename S>
bool passwordChangeFromThePersonalCentre(Tour&, S& s, QString* why)
{
    return reached(
        s.walk.viaPersonalCentre(PersonalCenterFlow::kModifyPwdRow, Resources::localized("modify_pwd"), why), why,
        onTop<ModifyPWDViewController>(QStringLiteral("修改密码")));
}

template <typename Tour, typename S>
bool passwordRecoveryFromThePersonalCentre(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaPersonalCentre(PersonalCenterFlow::kFindPwdRow, Resources::localized("find_pwd"), why),
                   why, onTop<FindPwdViewController>(QStringLiteral("找回密码")));
}

template <typename Tour, typename S>
bool settingsFromMore(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaMoreRow(MoreMenuFlow::kSetupRow, Resources::localized("Setup"), why), why,
                   onTop<SetupViewController>(QStringLiteral("设置")));
}

template <typename Tour, typename S>
bool aboutFromTheSettings(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaSettings(SetupFlow::kAboutRow, Resources::localized("setup_about_us"), why), why,
                   onTop<AboutUSViewController>(QStringLiteral("关于我们")));
}

template <typename Tour, typename S>
bool websiteFromTheSettings(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaSettings(SetupFlow::kWebsiteRow, QString::fromUtf8(SetupViewController::kWebsiteTitle), why),
                   why, [&](QString* shown) { return s.walk.webScreen(QString(), shown); });
}

// ---- the latest activities ----

template <typename Tour, typename S>
bool activitiesFromMore(Tour&, S& s, QString* why)
{
    const QString way =
        s.walk.viaMoreRow(MoreMenuFlow::kActivitiesRow, QString::fromUtf8(MoreMenuFlow::kActivitiesTitle), why);
    return reached(way, why, [&](QString* shown) {
        LastedActivityViewController* list = topScreen<LastedActivityViewController>();
        if (!list)
            return false;
        *shown = QStringLiteral("最新活动: %1 tiles, %2 rows").arg(list->infoList().size()).arg(list->dataList().size());
        return true;
    });
}

// The savings tips.
template <typename Tour, typename S>
bool savingTipsFromTheActivities(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaActivityRow("536", why), why,
                   [&](QString* shown) { return s.walk.webScreen(QString(), shown); });
}

template <typename Tour, typename S>
bool feedbackFromTheActivities(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaActivityRow("537", why), why, onTop<FeedbackViewController>(QStringLiteral("意见反馈")));
}

template <typename Tour, typename S>
QString viaShareTile(Tour&, S& s, QString* why)
{
    LastedActivityViewController* list = s.walk.activities();
    int tile = -1;
    for (int i = 0; list && i < list->infoList().size(); ++i)
        if (list->infoList()[i]->itemJumpUrl == QLatin1String("518"))
            tile = i;
    if (tile < 0 || !list->tileAt(tile)) {
        *why = QStringLiteral("no tile of page 518 in the latest activities");
        return QString();
    }
    s.walk.tap(list->tileAt(tile));
    return QStringLiteral("最新活动的“%1” (page 518)").arg(list->infoList()[tile]->itemTitle);
}

// The share panel, in the picture, then cancelled.
template <typename Tour, typename S>
bool sharePanelFromTheActivities(Tour& tour, S& s, QString* why)
{
    return reached(viaShareTile(tour, s, why), why, [&](QString* shown) {
        SharePanelView* panel = PavoShareManager::shareInstance().openPanel();
        if (!panel || !panel->isVisible())
            return false;
        *shown = QStringLiteral("the share panel: ") + panel->titles().join(QLatin1Char(','));
        tour.wait(300);  // the panel in the picture
        s.walk.tap(panel->cancelButton());
        return true;
    });
}

// The built-in tiles lead where their words promise: "抢优惠" to the offers, "乐生活" to the
// daily check-in.
template <typename Tour, typename S>
bool offersFromTheActivitiesTile(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaTile("抢优惠", why), why, onTop<FavoriableViewController>(QStringLiteral("优惠活动")));
}

template <typename Tour, typename S>
bool checkInFromTheActivitiesTile(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaTile("乐生活", why), why, onTop<SignViewController>(QStringLiteral("签到")));
}

// ---- the recharge tab ----

// The recharge gift page.
template <typename Tour, typename S>
bool giftPageFromRecharge(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaRechargeStrip(page("402"), QStringLiteral(" (page 402)"), why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("send_phone_withMoney"), shown); });
}

template <typename Tour, typename S>
bool earnCreditFromRecharge(Tour&, S& s, QString* why)
{
    return reached(s.walk.viaRechargeStrip(page("519"), QStringLiteral(" (page 519)"), why), why,
                   onTop<MakeTelePhoneFareViewController>(QStringLiteral("赚话费")));
}

// The recharge tab's ad over its goods, once it shows.
template <typename Tour, typename S>
QString viaRechargeAd(Tour& tour, S& s, QString* why)
{
    if (!s.walk.onRechargeTab(why))
        return QString();
    RechargeListViewController* list = s.walk.rechargeList();
    if (!list || !tour.waitUntil([&] { return !list->goAdwebButton()->isHidden(); }, 5000)) {
        *why = QStringLiteral("no recharge ad over the goods");
        return QString();
    }
    list->doMissTipAction();
    tour.finishAnimations();
    s.walk.tap(list->goAdwebButton());
    return QStringLiteral("充值页顶部的充值广告");
}

template <typename Tour, typename S>
bool adPageFromRecharge(Tour& tour, S& s, QString* why)
{
    return reached(viaRechargeAd(tour, s, why), why,
                   [&](QString* shown) { return s.walk.webScreen(Resources::localized("send_phone_withMoney"), shown); });
}

// The recharge tab's ad of a goods: the pay types of that goods.
template <typename Tour, typename S>
bool payTypesFromRecharge(Tour&, S& s, QString* why)
{
    const auto goods = [](const PavoAdInfoObj& ad) { return ad.adTargetUrl.contains(QStringLiteral("://ad?param=")); };
    return reached(s.walk.viaRechargeStrip(goods, QStringLiteral(" (a goods)"), why), why, [&](QString* shown) {
        auto* payTypes = topScreen<RechargeSelectPayTypeViewController>();
        if (!payTypes)
            return false;
        *shown = QStringLiteral("the pay types of %1").arg(payTypes->accountInfo().moneyNameStr);
        return !payTypes->accountInfo().moneyNameStr.isEmpty();
    });
}

template <typename Tour, typename S>
QString viaPromotionLine(Tour&, S& s, QString* why)
{
    if (!s.walk.onRechargeTab(why))
        return QString();
    RechargeListViewController* list = s.walk.rechargeList();
    if (!list || !list->moreMoneyButton()) {
        *why = QStringLiteral("no promotion line");
        return QString();
    }
    s.walk.tap(list->moreMoneyButton());
    return QStringLiteral("充值页的优惠滚动条“%1”").arg(list->showLabel() ? list->showLabel()->text() : QString());
}

// The recharge tab's promotion line: the offers.
template <typename Tour, typename S>
bool offersFromRecharge(Tour& tour, S& s, QString* why)
{
    return reached(viaPromotionLine(tour, s, why), why, onTop<FavoriableViewController>(QStringLiteral("优惠活动")));
}

// ---- a QQ account without a phone ----

// Signed in anew by QQ: the More tab's ad "绑定手机" presents the phone binding of a QQ account.
template <typename Tour, typename S>
bool phoneBindingOfAQQAccount(Tour& tour, S& s, QString* why)
{
    // The QQ steps bound the provider's one QQ identity to the demo account: the operator
    // lets it go, so that the QQ login opens an account of its own, without a phone.
    if (s.context.releaseQQBindings)
        s.context.releaseQQBindings();
    if (!s.walk.logOut(why) || !s.walk.signInByQQ(why))
        return false;
    const QString account = settings::accountId.value();
    if (!settings::qqLoginFlag.value() || !settings::mobile.value().isEmpty())
        return fail(why, QStringLiteral("not a QQ account without a phone: %1").arg(account));
    // The account's recharged state comes with the sign-in's refreshes.
    tour.wait(1500);
    const QString way = s.walk.viaMoreStrip("507", why);
    if (way.isEmpty())
        return false;
    ui::NavigationController* nav = stack();
    auto* bind = nav ? dynamic_cast<QQbindNumberViewController*>(nav->presentedViewController()) : nullptr;
    if (!bind)
        return fail(why, QStringLiteral("%1: no phone binding presented, but %2").arg(way, topName()));
    *why = QStringLiteral("QQ account %1 signed in (the other-login screen by its class), %2 → 绑定手机 (presented)")
               .arg(account, way);
    return true;
}

// The demo account again, for what follows.
template <typename Tour, typename S>
bool demoAccountAgain(Tour&, S& s, QString* why)
{
    s.walk.backToTabs();
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    if (app && app->userIsLogined() && !s.walk.logOut(why))
        return false;
    if (!s.walk.signIn(s.context.demoNumber(), s.context.demoPassword(), why))
        return false;
    *why = QStringLiteral("signed in as %1").arg(settings::accountId.value());
    return true;
}

// ---- on the fresh start, the new subscriber signed in: the packaged pages ----

// The hub's ad "资费说明", on a client never told of a tariff page.
template <typename Tour, typename S>
QString viaHubUnpublished(Tour& tour, S& s, QString* why)
{
    s.walk.backToTabs();
    if (!settings::tariffWebUrl.value().isEmpty()) {
        *why = QStringLiteral("this client was told of a tariff page");
        return QString();
    }
    const QString hubAd = s.walk.tapStripAd(s.walk.dialStrip(), page("101"), why);
    if (hubAd.isEmpty())
        return QString();
    AssistantViewController* hub = topScreen<AssistantViewController>();
    if (!hub) {
        *why = QStringLiteral("拨号盘的广告“%1” opened no hub but %2").arg(hubAd, topName());
        return QString();
    }
    tour.waitUntil([&] { return hub->assistantTable()->tableHeaderView() != nullptr; }, 10000);
    const QString name = s.walk.tapCarouselAd(hub->adCarouselView(), page("512"), why);
    return name.isEmpty() ? QString()
                          : QStringLiteral("拨号盘的广告“%1”, 拨号助手的广告“%2” (page 512, no tariff page published)")
                                .arg(hubAd, name);
}

template <typename Tour, typename S>
bool packagedTariff(Tour& tour, S& s, QString* why)
{
    return reached(viaHubUnpublished(tour, s, why), why, [&](QString* shown) {
        TariffInfoViewController* tariff = topScreen<TariffInfoViewController>();
        if (!tariff)
            return false;
        *shown = QStringLiteral("the packaged tariff: ") + tariff->textView()->text().section(QLatin1Char('\n'), 0, 0);
        return !tariff->textView()->text().isEmpty();
    });
}

// The operator hides the functions under review and the client, started again, asks for its
// configuration: then the dial pad's ad "使用帮助".
template <typename Tour, typename S>
QString viaHelpAdOfARestart(Tour& tour, S& s, QString* why)
{
    s.walk.backToTabs();
    if (!s.context.showHiddenFunctions || !s.context.relaunch) {
        *why = QStringLiteral("the tour cannot turn the operator's switch");
        return QString();
    }
    s.context.showHiddenFunctions(false);
    if (!s.context.relaunch(why))
        return QString();
    tour.finishAnimations();
    // The configuration is asked for 3 s after the start.
    if (!tour.waitUntil([] { return !settings::showHiddenFunction.value(); }, 15000)) {
        *why = QStringLiteral("the client still shows the hidden functions");
        return QString();
    }
    const QString name = s.walk.tapStripAd(s.walk.dialStrip(), page("513"), why);
    return name.isEmpty() ? QString()
                          : QStringLiteral("the operator hides its functions, the client started again: "
                                           "拨号盘的广告“%1” (page 513)")
                                .arg(name);
}

template <typename Tour, typename S>
bool packagedHelpCentre(Tour& tour, S& s, QString* why)
{
    return reached(viaHelpAdOfARestart(tour, s, why), why,
                   onTop<HelpCenterViewController>(QStringLiteral("the packaged help centre")));
}

} // namespace reach_tour

// Run after the More group's steps, signed in with the demo account; `context` is the tour's
// TourContext. After them the operator stops publishing its tariff page, for the fresh start
// that follows (the registration steps).
template <typename Tour, typename Context>
bool reachTourSteps(Tour& tour, const Context& context)
{
    using namespace reach_tour;
    using State = ReachState<Tour, Context>;
    static constexpr TourStep<Tour, State> steps[] = {
        {"reach-101", &hubFromTheDialPad<Tour, State>},
        {"reach-512", &tariffFromTheHub<Tour, State>},
        {"reach-505", &callCostsFromTheHub<Tour, State>},
        {"reach-506", &dialModeFromTheHub<Tour, State>},
        {"reach-513", &helpFromTheDialPad<Tour, State>},
        {"reach-539", &noticesFromTheDialTab<Tour, State>},
        {"reach-501", &messageCentreFromContacts<Tour, State>},
        {"reach-504", &balanceFromTheMessageCentre<Tour, State>},
        {"reach-524", &accountDetailsFromTheMessageCentre<Tour, State>},
        {"reach-515", &offersFromTheMessageCentre<Tour, State>},
        {"reach-517", &invitationFromTheMessageCentre<Tour, State>},
        {"reach-hub", &hubFromContacts<Tour, State>},
        {"reach-507", &boundPhoneFromMore<Tour, State>},
        {"reach-511", &callerDisplayFromMore<Tour, State>},
        {"reach-520", &qqBindingFromMore<Tour, State>},
        {"reach-521", &checkInFromMore<Tour, State>},
        {"reach-525", &personalCentreFromTheCard<Tour, State>},
        {"reach-509", &passwordChangeFromThePersonalCentre<Tour, State>},
        {"reach-510", &passwordRecoveryFromThePersonalCentre<Tour, State>},
        {"reach-527", &settingsFromMore<Tour, State>},
        {"reach-530", &aboutFromTheSettings<Tour, State>},
        {"reach-528", &websiteFromTheSettings<Tour, State>},
        {"reach-activities", &activitiesFromMore<Tour, State>},
        {"reach-536", &savingTipsFromTheActivities<Tour, State>},
        {"reach-537", &feedbackFromTheActivities<Tour, State>},
        {"reach-518", &sharePanelFromTheActivities<Tour, State>},
        {"reach-activities-offers", &offersFromTheActivitiesTile<Tour, State>},
        {"reach-activities-check-in", &checkInFromTheActivitiesTile<Tour, State>},
        {"reach-402", &giftPageFromRecharge<Tour, State>},
        {"reach-519", &earnCreditFromRecharge<Tour, State>},
        {"reach-recharge-ad", &adPageFromRecharge<Tour, State>},
        {"reach-recharge-goods", &payTypesFromRecharge<Tour, State>},
        {"reach-recharge-offers", &offersFromRecharge<Tour, State>},
        {"reach-507-qq", &phoneBindingOfAQQAccount<Tour, State>},
    };
    // Not a screen of the walk: what it says is not the walk's outcome.
    static constexpr TourStep<Tour, State> signInAgain[] = {
        {"reach-signed-in-again", &demoAccountAgain<Tour, State>},
    };
    State state{ReachWalk<Tour>(tour), context};
    const bool ok = runTourSteps(tour, state, steps);
    runTourSteps(tour, state, signInAgain);
    state.walk.backToTabs();
    // The fresh start that follows (the registration) meets an operator without a tariff page.
    if (context.publishTariffPage)
        context.publishTariffPage(false);
    return ok;
}

// On the fresh start, the new subscriber signed in: the packaged pages, where the operator
// publishes no tariff page and then hides its functions under review.
template <typename Tour, typename Context>
bool reachPackagedTourSteps(Tour& tour, const Context& context)
{
    using namespace reach_tour;
    using State = ReachState<Tour, Context>;
    static constexpr TourStep<Tour, State> steps[] = {
        {"reach-512-packaged", &packagedTariff<Tour, State>},
        {"reach-513-packaged", &packagedHelpCentre<Tour, State>},
    };
    State state{ReachWalk<Tour>(tour), context};
    const bool ok = runTourSteps(tour, state, steps);
    state.walk.backToTabs();
    if (context.showHiddenFunctions)
        context.showHiddenFunctions(true);
    return ok;
}
