#pragma once
// The router walk of the tour of the real client: every page code that opens a screen is
// reached as a person reaches it, from what the demo operator serves (its ads, the More
// tab's configured rows and card, the screens those lead to, the dial tab's notices), by
// taps, signed in with the demo account; each step names the way it took, and a QQ account
// without a phone meets its phone binding. Then, on the fresh start after the registration,
// the packaged tariff and help centre.
//
// The walk is a table, a row a screen: the step's name, how it gets there (the taps of a way,
// ReachWalk.h), the page code that way follows (the code of the ad, row or tile it taps; none
// where its taps follow no code) and what must be on top when it arrives. The ways and what
// must be on top are the rows' words, below; the table is at the end.
#include "tools/pavo-tour/steps/StepTable.h"
#include "tools/pavo-tour/walk/ReachWalk.h"

#include "app/views/DialExplainItemView.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/qqbind/QQbindNumberViewController.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/promotions/activities/LastedActivityView.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/share/PavoShareManager.h"
#include "screens/promotions/share/SharePanelView.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/Label.h"
#include "ui/TextView.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

namespace reach_tour {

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

// What the rows share: the walk's moves, and the tour's context (its TourContext).
template <typename Tour, typename Context>
struct ReachState {
    ReachWalk<Tour> walk;
    const Context& context;
};

// How a row gets to its screen: a person's taps, said as the way they took ("" when they could
// not, with why); `page` is the row's page code.
template <typename Tour, typename S>
using Way = std::function<QString(Tour& tour, S& s, const char* page, QString* why)>;
// What must be on top when the way arrives: whether it is, and what it shows.
template <typename Tour, typename S>
using OnTop = std::function<bool(Tour& tour, S& s, QString* shown)>;

template <typename Tour, typename S>
struct ReachRow {
    const char* name;
    Way<Tour, S> way;
    const char* page;  // "" where the way's taps follow no page code
    OnTop<Tour, S> onTop;
};

// A share of a walk's rows, so that a test can walk them in parts side by side: the part-th of
// `parts` runs of rows in the walk's order (every row by default). A row may count on what the
// rows before it left (a tab shown, a screen open), so a part keeps their order.
struct RowShare {
    std::size_t part = 0;
    std::size_t parts = 1;
    bool holds(std::size_t place, std::size_t rows) const { return place * parts / rows == part; }
};

// Runs the share's rows in order, one step each; false when a row failed.
template <typename Tour, typename S>
bool runReachRows(Tour& tour, S& s, const std::vector<ReachRow<Tour, S>>& rows, RowShare share = {})
{
    bool ok = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!share.holds(i, rows.size()))
            continue;
        const ReachRow<Tour, S>& row = rows[i];
        ok &= tour.step(QString::fromUtf8(row.name), [&](QString* why) {
            return reached(row.way(tour, s, row.page, why), why, [&](QString* shown) { return row.onTop(tour, s, shown); });
        });
    }
    return ok;
}

// ---- how a row gets there ----

namespace way {

// A move of the walk to the ad or row of a page, and to a menu's row by its tag and title.
template <typename Tour>
using PageMove = QString (ReachWalk<Tour>::*)(const char* page, QString* why);
template <typename Tour>
using RowMove = QString (ReachWalk<Tour>::*)(int tag, const QString& title, QString* why);

// The way a move takes to the row's page.
template <typename Tour, typename S>
Way<Tour, S> toPage(PageMove<Tour> move)
{
    return [move](Tour&, S& s, const char* page, QString* why) { return (s.walk.*move)(page, why); };
}

// The way a move takes to a menu's row.
template <typename Tour, typename S>
Way<Tour, S> toRow(RowMove<Tour> move, int tag, const QString& title)
{
    return [move, tag, title](Tour&, S& s, const char*, QString* why) { return (s.walk.*move)(tag, title, why); };
}

// The ad of the row's page on the dial pad's strip.
template <typename Tour, typename S>
inline const Way<Tour, S> dialStrip = toPage<Tour, S>(&ReachWalk<Tour>::viaDialStrip);

// The ad of the row's page in the hub's carousel, the hub opened from the dial pad's ad first.
template <typename Tour, typename S>
inline const Way<Tour, S> hub = toPage<Tour, S>(&ReachWalk<Tour>::viaHub);

// The ad of the row's page in the message centre's carousel, the centre opened from the
// contacts tab's ad first.
template <typename Tour, typename S>
inline const Way<Tour, S> messageCentre = toPage<Tour, S>(&ReachWalk<Tour>::viaMessageCentre);

// The ad of the row's page on the More tab's strip.
template <typename Tour, typename S>
inline const Way<Tour, S> moreStrip = toPage<Tour, S>(&ReachWalk<Tour>::viaMoreStrip);

// The latest activities' row of the row's page.
template <typename Tour, typename S>
inline const Way<Tour, S> activityRow = toPage<Tour, S>(&ReachWalk<Tour>::viaActivityRow);

// The ad of the row's page on the recharge tab's strip.
template <typename Tour, typename S>
Way<Tour, S> rechargeStrip()
{
    return [](Tour&, S& s, const char* code, QString* why) {
        return s.walk.viaRechargeStrip(page(code), QStringLiteral(" (page %1)").arg(QLatin1String(code)), why);
    };
}

// A row of the More tab's menu.
template <typename Tour, typename S>
Way<Tour, S> moreRow(int tag, const QString& title)
{
    return toRow<Tour, S>(&ReachWalk<Tour>::viaMoreRow, tag, title);
}

// A row of the personal centre, opened by the More tab's account card.
template <typename Tour, typename S>
Way<Tour, S> personalCentre(int tag, const QString& title)
{
    return toRow<Tour, S>(&ReachWalk<Tour>::viaPersonalCentre, tag, title);
}

// A row of the settings, opened by the More tab's row.
template <typename Tour, typename S>
Way<Tour, S> settingsRow(int tag, const QString& title)
{
    return toRow<Tour, S>(&ReachWalk<Tour>::viaSettings, tag, title);
}

// The latest activities' tile of a title.
template <typename Tour, typename S>
Way<Tour, S> tile(const char* title)
{
    return [title](Tour&, S& s, const char*, QString* why) { return s.walk.viaTile(title, why); };
}

// The plate put away, a card of the dial tab's notices (the demo's notices for the account, in
// place of the empty call log).
template <typename Tour, typename S>
QString dialNotices(Tour& tour, S& s, const char*, QString* why)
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

// The contacts tab's ad of the message centre.
template <typename Tour, typename S>
QString contactsMessageCentre(Tour&, S& s, const char* page, QString* why)
{
    s.walk.backToTabs();
    return s.walk.messageCentre(why) ? QStringLiteral("通讯录的广告“消息中心” (page %1)").arg(QLatin1String(page)) : QString();
}

// The ad of the row's page in the contacts tab's carousel.
template <typename Tour, typename S>
QString contactsCarousel(Tour& tour, S& s, const char* code, QString* why)
{
    s.walk.backToTabs();
    if (!s.walk.selectTab(1)) {
        *why = QStringLiteral("no contacts tab");
        return QString();
    }
    QWidget* contacts = tour.tabs()->viewControllers().value(1)->view();
    const QString name = s.walk.tapCarouselAd(firstBelow<AdCarouselView>(contacts), page(code), why);
    return name.isEmpty() ? QString() : QStringLiteral("通讯录的广告“%1” (page %2)").arg(name, QLatin1String(code));
}

// The More tab's account card.
template <typename Tour, typename S>
QString accountCard(Tour&, S& s, const char*, QString* why)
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

// The latest activities' tile of the row's page.
template <typename Tour, typename S>
QString shareTile(Tour&, S& s, const char* page, QString* why)
{
    LastedActivityViewController* list = s.walk.activities();
    int tile = -1;
    for (int i = 0; list && i < list->infoList().size(); ++i)
        if (list->infoList()[i]->itemJumpUrl == QLatin1String(page))
            tile = i;
    if (tile < 0 || !list->tileAt(tile)) {
        *why = QStringLiteral("no tile of page %1 in the latest activities").arg(QLatin1String(page));
        return QString();
    }
    s.walk.tap(list->tileAt(tile));
    return QStringLiteral("最新活动的“%1” (page %2)").arg(list->infoList()[tile]->itemTitle, QLatin1String(page));
}

// The recharge tab's ad over its goods, once it shows.
template <typename Tour, typename S>
QString rechargeAd(Tour& tour, S& s, const char*, QString* why)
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

// The recharge tab's ad of a goods.
template <typename Tour, typename S>
QString rechargeGoodsAd(Tour&, S& s, const char*, QString* why)
{
    const auto goods = [](const PavoAdInfoObj& ad) { return ad.adTargetUrl.contains(QStringLiteral("://ad?param=")); };
    return s.walk.viaRechargeStrip(goods, QStringLiteral(" (a goods)"), why);
}

// The recharge tab's promotion line.
template <typename Tour, typename S>
QString promotionLine(Tour&, S& s, const char*, QString* why)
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

// Signed in anew by QQ, as an account without a phone: then the More tab's ad of the row's page
// ("绑定手机").
template <typename Tour, typename S>
QString qqAccountsMoreStrip(Tour& tour, S& s, const char* page, QString* why)
{
    // The QQ steps bound the provider's one QQ identity to the demo account: the operator
    // lets it go, so that the QQ login opens an account of its own, without a phone.
    if (s.context.releaseQQBindings)
        s.context.releaseQQBindings();
    if (!s.walk.logOut(why) || !s.walk.signInByQQ(why))
        return QString();
    const QString account = settings::accountId.value();
    if (!settings::qqLoginFlag.value() || !settings::mobile.value().isEmpty()) {
        *why = QStringLiteral("not a QQ account without a phone: %1").arg(account);
        return QString();
    }
    // The account's recharged state comes with the sign-in's refreshes.
    tour.wait(1500);
    const QString way = s.walk.viaMoreStrip(page, why);
    return way.isEmpty() ? QString()
                         : QStringLiteral("QQ account %1 signed in (the other-login screen by its class), %2").arg(account, way);
}

// On a client never told of a tariff page: the dial pad's ad of the hub, then the hub's ad of
// the row's page ("资费说明").
template <typename Tour, typename S>
QString hubUnpublished(Tour& tour, S& s, const char* code, QString* why)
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
    const QString name = s.walk.tapCarouselAd(hub->adCarouselView(), page(code), why);
    return name.isEmpty() ? QString()
                          : QStringLiteral("拨号盘的广告“%1”, 拨号助手的广告“%2” (page %3, no tariff page published)")
                                .arg(hubAd, name, QLatin1String(code));
}

// The operator hides the functions under review and the client, started again, asks for its
// configuration: then the dial pad's ad of the row's page ("使用帮助").
template <typename Tour, typename S>
QString helpAdOfARestart(Tour& tour, S& s, const char* code, QString* why)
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
    const QString name = s.walk.tapStripAd(s.walk.dialStrip(), page(code), why);
    return name.isEmpty() ? QString()
                          : QStringLiteral("the operator hides its functions, the client started again: "
                                           "拨号盘的广告“%1” (page %2)")
                                .arg(name, QLatin1String(code));
}

} // namespace way

// ---- what must be on top ----

namespace top {

// The screen of a class on top, named.
template <typename Tour, typename S, typename Screen>
OnTop<Tour, S> screen(const QString& what)
{
    return [what](Tour&, S&, QString* shown) {
        *shown = what;
        return topScreen<Screen>() != nullptr;
    };
}

// A screen of a class presented over the stack, named.
template <typename Tour, typename S, typename Screen>
OnTop<Tour, S> presented(const QString& what)
{
    return [what](Tour&, S&, QString* shown) {
        *shown = what;
        ui::NavigationController* nav = stack();
        return nav && dynamic_cast<Screen*>(nav->presentedViewController()) != nullptr;
    };
}

// The client's web screen with the title of a text of the string table, its page loaded.
template <typename Tour, typename S>
OnTop<Tour, S> web(const char* titleKey)
{
    return [titleKey](Tour&, S& s, QString* shown) { return s.walk.webScreen(Resources::localized(titleKey), shown); };
}

// The client's web screen with any title, its page loaded.
template <typename Tour, typename S>
OnTop<Tour, S> anyWeb()
{
    return [](Tour&, S& s, QString* shown) { return s.walk.webScreen(QString(), shown); };
}

// The dial tab's notice list, with notices.
template <typename Tour, typename S>
bool noticeList(Tour&, S&, QString* shown)
{
    auto* list = topScreen<NoticeViewController>();
    if (!list)
        return false;
    *shown = QStringLiteral("通知: %1 notices").arg(list->noticeDataList().size());
    return !list->noticeDataList().isEmpty();
}

// The hub, its rows under its carousel.
template <typename Tour, typename S>
bool hubRows(Tour& tour, S&, QString* shown)
{
    AssistantViewController* hub = topScreen<AssistantViewController>();
    if (!hub)
        return false;
    tour.waitUntil([&] { return hub->assistantTable()->tableHeaderView() != nullptr; }, 10000);
    *shown = QStringLiteral("拨号助手: %1 rows under %2 ads")
                 .arg(hub->rows().size())
                 .arg(hub->adCarouselView() ? hub->adCarouselView()->adCarouselList().size() : 0);
    return hub->rows().size() >= 2;
}

// The caller-number display's switches, once their query is answered.
template <typename Tour, typename S>
bool callerDisplay(Tour& tour, S&, QString* shown)
{
    DisplayPhoneViewController* display = topScreen<DisplayPhoneViewController>();
    if (!display)
        return false;
    tour.waitUntil([&] { return display->state().has_value() || !display->isWaiting(); }, 10000);
    tour.finishAnimations();
    *shown = display->state() ? QStringLiteral("来电显示 (state %1)").arg(display->state()->status)
                              : QStringLiteral("来电显示, no state");
    return display->state().has_value();
}

// The latest activities, their tiles and rows.
template <typename Tour, typename S>
bool activities(Tour&, S&, QString* shown)
{
    LastedActivityViewController* list = topScreen<LastedActivityViewController>();
    if (!list)
        return false;
    *shown = QStringLiteral("最新活动: %1 tiles, %2 rows").arg(list->infoList().size()).arg(list->dataList().size());
    return true;
}

// The share panel, in the picture, then cancelled.
template <typename Tour, typename S>
bool sharePanel(Tour& tour, S& s, QString* shown)
{
    SharePanelView* panel = PavoShareManager::shareInstance().openPanel();
    if (!panel || !panel->isVisible())
        return false;
    *shown = QStringLiteral("the share panel: ") + panel->titles().join(QLatin1Char(','));
    tour.wait(300);  // the panel in the picture
    s.walk.tap(panel->cancelButton());
    return true;
}

// The pay types of the goods the ad named.
template <typename Tour, typename S>
bool payTypes(Tour&, S&, QString* shown)
{
    auto* payTypes = topScreen<RechargeSelectPayTypeViewController>();
    if (!payTypes)
        return false;
    *shown = QStringLiteral("the pay types of %1").arg(payTypes->accountInfo().moneyNameStr);
    return !payTypes->accountInfo().moneyNameStr.isEmpty();
}

// The tariff packaged with the client.
template <typename Tour, typename S>
bool packagedTariff(Tour&, S&, QString* shown)
{
    TariffInfoViewController* tariff = topScreen<TariffInfoViewController>();
    if (!tariff)
        return false;
    *shown = QStringLiteral("the packaged tariff: ") + tariff->textView()->text().section(QLatin1Char('\n'), 0, 0);
    return !tariff->textView()->text().isEmpty();
}

} // namespace top

// The demo account again, for what follows (not a screen of the walk: what it says is not the
// walk's outcome).
template <typename Tour, typename S>
bool demoAccountAgain(Tour&, S& s, QString* why)
{
    s.walk.backToTabs();
    if (tour_screens::signedIn() && !s.walk.logOut(why))
        return false;
    if (!s.walk.signIn(s.context.demoNumber(), s.context.demoPassword(), why))
        return false;
    *why = QStringLiteral("signed in as %1").arg(settings::accountId.value());
    return true;
}

// The walk, signed in with the demo account: the dial pad's ads and the hub, the dial tab's
// notices, the contacts tab's ads and the message centre's, the More tab's ads, rows and card
// and the screens they lead to, the latest activities, the recharge tab, a QQ account without
// a phone.
template <typename Tour, typename S>
std::vector<ReachRow<Tour, S>> theWalk()
{
    using namespace way;
    using namespace top;
    return {
        {"reach-101", dialStrip<Tour, S>, "101", screen<Tour, S, AssistantViewController>(QStringLiteral("拨号助手"))},
        {"reach-512", hub<Tour, S>, "512", web<Tour, S>("tariff_info")},
        {"reach-505", hub<Tour, S>, "505", web<Tour, S>("check_cost")},
        {"reach-506", hub<Tour, S>, "506", screen<Tour, S, DialModeTypeViewController>(QStringLiteral("拨打方式"))},
        {"reach-513", dialStrip<Tour, S>, "513", web<Tour, S>("HelpCenter")},
        {"reach-539", &dialNotices<Tour, S>, "", &noticeList<Tour, S>},
        {"reach-501", &contactsMessageCentre<Tour, S>, "501", screen<Tour, S, MessageViewController>(QStringLiteral("消息中心"))},
        {"reach-504", messageCentre<Tour, S>, "504", screen<Tour, S, QueryBalanceViewController>(QStringLiteral("余额"))},
        {"reach-524", messageCentre<Tour, S>, "524", web<Tour, S>("account_detail")},
        {"reach-515", messageCentre<Tour, S>, "515", screen<Tour, S, FavoriableViewController>(QStringLiteral("优惠活动"))},
        {"reach-517", messageCentre<Tour, S>, "517", screen<Tour, S, InviteFriendViewController>(QStringLiteral("邀请好友"))},
        {"reach-hub", &contactsCarousel<Tour, S>, "101", &hubRows<Tour, S>},
        // The bound phone (the demo account has recharged).
        {"reach-507", moreStrip<Tour, S>, "507", screen<Tour, S, BindPhoneStepOneViewController>(QStringLiteral("更换绑定手机"))},
        {"reach-511", moreStrip<Tour, S>, "511", &callerDisplay<Tour, S>},
        {"reach-520", moreStrip<Tour, S>, "520", screen<Tour, S, BindSocialWebViewController>(QStringLiteral("绑定QQ"))},
        {"reach-521", moreRow<Tour, S>(MoreMenuFlow::kCheckInRow, QStringLiteral("每日领红包")), "",
         screen<Tour, S, SignViewController>(QStringLiteral("签到"))},
        {"reach-525", &accountCard<Tour, S>, "", screen<Tour, S, PersonalCenterViewController>(QStringLiteral("个人中心"))},
        {"reach-509", personalCentre<Tour, S>(PersonalCenterFlow::kModifyPwdRow, Resources::localized("modify_pwd")), "",
         screen<Tour, S, ModifyPWDViewController>(QStringLiteral("修改密码"))},
        {"reach-510", personalCentre<Tour, S>(PersonalCenterFlow::kFindPwdRow, Resources::localized("find_pwd")), "",
         screen<Tour, S, FindPwdViewController>(QStringLiteral("找回密码"))},
        {"reach-527", moreRow<Tour, S>(MoreMenuFlow::kSetupRow, Resources::localized("Setup")), "",
         screen<Tour, S, SetupViewController>(QStringLiteral("设置"))},
        {"reach-530", settingsRow<Tour, S>(SetupFlow::kAboutRow, Resources::localized("setup_about_us")), "",
         screen<Tour, S, AboutUSViewController>(QStringLiteral("关于我们"))},
        {"reach-528", settingsRow<Tour, S>(SetupFlow::kWebsiteRow, QString::fromUtf8(SetupViewController::kWebsiteTitle)), "",
         anyWeb<Tour, S>()},
        {"reach-activities", moreRow<Tour, S>(MoreMenuFlow::kActivitiesRow, QString::fromUtf8(MoreMenuFlow::kActivitiesTitle)),
         "", &activities<Tour, S>},
        // The savings tips.
        {"reach-536", activityRow<Tour, S>, "536", anyWeb<Tour, S>()},
        {"reach-537", activityRow<Tour, S>, "537", screen<Tour, S, FeedbackViewController>(QStringLiteral("意见反馈"))},
        {"reach-518", &shareTile<Tour, S>, "518", &sharePanel<Tour, S>},
        // The built-in tiles lead where their words promise: "抢优惠" to the offers, "乐生活" to
        // the daily check-in.
        {"reach-activities-offers", tile<Tour, S>("抢优惠"), "",
         screen<Tour, S, FavoriableViewController>(QStringLiteral("优惠活动"))},
        {"reach-activities-check-in", tile<Tour, S>("乐生活"), "", screen<Tour, S, SignViewController>(QStringLiteral("签到"))},
        // The recharge gift page.
        {"reach-402", rechargeStrip<Tour, S>(), "402", web<Tour, S>("send_phone_withMoney")},
        {"reach-519", rechargeStrip<Tour, S>(), "519", screen<Tour, S, MakeTelePhoneFareViewController>(QStringLiteral("赚话费"))},
        {"reach-recharge-ad", &rechargeAd<Tour, S>, "", web<Tour, S>("send_phone_withMoney")},
        {"reach-recharge-goods", &rechargeGoodsAd<Tour, S>, "", &payTypes<Tour, S>},
        {"reach-recharge-offers", &promotionLine<Tour, S>, "", screen<Tour, S, FavoriableViewController>(QStringLiteral("优惠活动"))},
        {"reach-507-qq", &qqAccountsMoreStrip<Tour, S>, "507", presented<Tour, S, QQbindNumberViewController>(QStringLiteral("绑定手机 (presented)"))},
    };
}

} // namespace reach_tour

// Run after the More group's steps, signed in with the demo account; `context` is the tour's
// TourContext, `share` the rows walked (the tour walks them all). After them the operator stops
// publishing its tariff page, for the fresh start that follows (the registration steps).
template <typename Tour, typename Context>
bool reachTourSteps(Tour& tour, const Context& context, reach_tour::RowShare share = {})
{
    using namespace reach_tour;
    using State = ReachState<Tour, Context>;
    static constexpr TourStep<Tour, State> signInAgain[] = {
        {"reach-signed-in-again", &demoAccountAgain<Tour, State>},
    };
    State state{ReachWalk<Tour>(tour), context};
    const bool ok = runReachRows(tour, state, theWalk<Tour, State>(), share);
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
    const std::vector<ReachRow<Tour, State>> rows = {
        {"reach-512-packaged", &way::hubUnpublished<Tour, State>, "512", &top::packagedTariff<Tour, State>},
        {"reach-513-packaged", &way::helpAdOfARestart<Tour, State>, "513",
         top::screen<Tour, State, HelpCenterViewController>(QStringLiteral("the packaged help centre"))},
    };
    State state{ReachWalk<Tour>(tour), context};
    const bool ok = runReachRows(tour, state, rows);
    state.walk.backToTabs();
    if (context.showHiddenFunctions)
        context.showHiddenFunctions(true);
    return ok;
}

// The names of the walk's steps, in the order walked.
template <typename Tour, typename Context>
QStringList reachWalkStepNames()
{
    QStringList names;
    for (const auto& row : reach_tour::theWalk<Tour, reach_tour::ReachState<Tour, Context>>())
        names << QString::fromUtf8(row.name);
    return names;
}
