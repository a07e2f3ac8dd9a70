#pragma once
// The More tab and the account's own screens in the tour of the real client, signed in with
// the demo account, as a person goes through them: the account card and its head photo, the
// personal centre (a new bound phone, a new password and the sign-in with both), and the
// settings' about, help and website pages.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/kit/MenuTable.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserHeadStore.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImagePickerController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Window.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace more_tour {

using tour_screens::fail;
using tour_screens::stack;
using tour_screens::topScreen;
using tour_screens::topAlert;
using tour_screens::typeInto;

inline MoreViewController* moreTab(PavoTabBarController* tabs)
{
    return tabs ? dynamic_cast<MoreViewController*>(tabs->viewControllers().value(3).get()) : nullptr;
}

// A row of a menu, brought into sight first as a finger does: the list swiped up until the
// row lies whole above the tab bar (as the wheel would, should a swipe not take).
template <typename Tour>
QWidget* rowOf(Tour& tour, MenuTable* menu, int tag)
{
    const auto at = menu ? menu->indexPathOfTag(tag) : std::nullopt;
    if (!at)
        return nullptr;
    ui::TableView* table = menu->table();
    if (!table)
        return nullptr;
    QRectF shown(table->mapTo(&tour.window(), QPoint(0, 0)), QSizeF(table->size()));
    // The tab bar, when it is on show, covers what lies under it.
    PavoTabBarController* tabs = tour.tabs();
    if (QWidget* bar = tabs ? tabs->barView() : nullptr; bar && bar->isVisible() && tour.window().isAncestorOf(bar))
        shown.setBottom(std::min(shown.bottom(), double(bar->mapTo(&tour.window(), QPoint(0, 0)).y())));
    auto inSight = [&]() -> QWidget* {
        QWidget* cell = table->cellForRowAtIndexPath(*at);
        if (!cell || !cell->isVisible())
            return nullptr;
        const QRectF r(cell->mapTo(&tour.window(), QPoint(0, 0)), QSizeF(cell->size()));
        return shown.contains(r) ? cell : nullptr;
    };
    for (int i = 0; i < 3 && !inSight(); ++i) {
        tour.swipe(QPointF(shown.center().x(), shown.bottom() - 20), QPointF(shown.center().x(), shown.bottom() - 200), 20);
        tour.finishAnimations();
        tour.wait(300);
        tour.finishAnimations();
    }
    if (!inSight()) {
        table->scrollToRowAtIndexPath(*at, ui::ScrollPosition::Middle, false);
        tour.finishAnimations();
    }
    return inSight();
}

// The action sheet on show.
inline ui::ActionSheet* shownSheet(QWidget* window)
{
    ui::ActionSheet* shown = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* sheet = dynamic_cast<ui::ActionSheet*>(w); sheet && sheet->isVisible())
            shown = sheet;
    return shown;
}

// Taps a menu's row, brought into sight first; false (with why: no such row on `where`) when
// the row is not there.
template <typename Tour>
bool tapRow(Tour& tour, MenuTable* menu, int tag, const QString& row, const QString& where, QString* why)
{
    QWidget* cell = menu ? rowOf(tour, menu, tag) : nullptr;
    if (!cell) {
        *why = QStringLiteral("no %1 row on %2").arg(row, where);
        return false;
    }
    tour.tap(cell);
    tour.finishAnimations();
    return true;
}

// The settings page, opened by a tap on the More tab's settings row; null (with why) when the
// row or the page is not there.
template <typename Tour>
SetupViewController* openSettings(Tour& tour, QString* why)
{
    MoreViewController* more = moreTab(tour.tabs());
    if (!tapRow(tour, more ? more->menu() : nullptr, MoreMenuFlow::kSetupRow, QStringLiteral("settings"),
                QStringLiteral("the More tab"), why))
        return nullptr;
    auto* page = topScreen<SetupViewController>();
    if (!page)
        *why = QStringLiteral("no settings page");
    return page;
}

// A holiday picture of the person's own: a sky over a green hill, wider than high.
inline QImage holidayPicture()
{
    QImage picture(900, 600, QImage::Format_RGB32);
    QPainter p(&picture);
    p.fillRect(picture.rect(), QColor(120, 180, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 150, 80));
    p.drawEllipse(QRectF(-200, 380, 1300, 600));
    p.setBrush(QColor(250, 220, 90));
    p.drawEllipse(QRectF(380, 140, 140, 140));
    return picture;
}

inline const QString kNewNumber = QStringLiteral("13922223333");
inline const QString kNewPassword = QStringLiteral("654321");

// Leaves a page as a person does: its back button once it has loaded (its progress box
// takes the clicks while it loads), else the desktop's back key.
template <typename Tour>
ui::NavigationController* leave(Tour& tour)
{
    auto* web = topScreen<WebsiteViewController>();
    ui::NavigationController* nav = stack();
    auto* back = web ? dynamic_cast<ui::Button*>(web->navigationItem().leftBarButtonItem()) : nullptr;
    if (web && !web->loadingIndicator() && back && back->isVisible())
        tour.tap(back);
    else
        tour.key(Qt::Key_Escape);
    tour.finishAnimations();
    return nav;
}

// Whether the tabs' bar shows a button of that title.
template <typename Tour>
bool barButton(Tour& tour, const QString& title)
{
    ui::NavigationItem& item = tour.tabs()->navigationItem();
    for (QWidget* w : {item.leftBarButtonItem(), item.rightBarButtonItem()})
        if (auto* b = dynamic_cast<ui::Button*>(w); b && b->isVisible() && b->currentTitle() == title)
            return true;
    return false;
}

// What the steps share: the tour's context (the demo account, smsCodeTo) and the folder of the
// picture the head photo is chosen from.
template <typename Context>
struct MoreState {
    explicit MoreState(const Context& context) : context(context) {}
    const Context& context;
    QTemporaryDir pictures;
};

// The tab's button: the account card (the demo account's id and number, the default head)
// over the menu the switches turn on.
template <typename Tour, typename Context>
bool tabShown(Tour& tour, MoreState<Context>& state, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs || tabs->tabBarButtons().size() < 4)
        return fail(why, QStringLiteral("no tab bar"));
    tour.tap(tabs->tabBarButtons().value(3));
    tour.finishAnimations();
    MoreViewController* more = moreTab(tabs);
    UserInfoHeadView* card = more ? more->headerCell() : nullptr;
    if (!card || tabs->currentSelectedIndex() != 3)
        return fail(why, QStringLiteral("the More tab shows no account card"));
    if (!card->accountLab()->text().endsWith(settings::accountId.value()) ||
        !card->phoneLab()->text().endsWith(state.context.account))
        return fail(why, QStringLiteral("the card says \"%1\" / \"%2\"").arg(card->accountLab()->text(), card->phoneLab()->text()));
    int rows = 0;
    for (const auto& section : more->menu()->sections())
        rows += int(section->child().size());
    *why = QStringLiteral("%1, %2; %3 rows").arg(card->accountLab()->text(), card->phoneLab()->text()).arg(rows);
    return rows >= 4;
}

// The photo tapped, "选取照片", a picture's path typed into the picker and Return, the square
// framed and "选取": the card shows the photo, stored square and small as "head.png".
template <typename Tour, typename Context>
bool headPhotoChosen(Tour& tour, MoreState<Context>& state, QString* why)
{
    const QString file = state.pictures.filePath(QStringLiteral("holiday.png"));
    if (!state.pictures.isValid() || !holidayPicture().save(file))
        return fail(why, QStringLiteral("cannot write the tour's picture"));
    MoreViewController* more = tour_screens::need(moreTab(tour.tabs()), QStringLiteral("More tab"));
    tour.tap(tour_screens::need(more->headerCell(), QStringLiteral("account card"))->headEditControl());
    tour.finishAnimations();
    auto* sheet = shownSheet(&tour.window());
    if (!sheet)
        return fail(why, QStringLiteral("no sheet over the photo"));
    tour.tap(sheet->buttonAtIndex(sheet->numberOfButtons() - 2));  // "选取照片", above "取消"
    tour.finishAnimations();
    auto* picker = dynamic_cast<ui::ImagePickerController*>(
        tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->presentedViewController());
    if (!picker)
        return fail(why, QStringLiteral("no image picker"));
    typeInto(tour, picker->pathField(), file);
    tour.key(Qt::Key_Return);
    tour.waitUntil([&] { return !picker->isReadingPicture(); }, 10000);
    tour.finishAnimations();
    if (!picker->isEditing())
        return fail(why, QStringLiteral("the picture did not open: %1").arg(picker->noteLabel()->text()));
    tour.tap(picker->chooseButton());
    tour.finishAnimations();
    // Stored off the main thread: the card shows it once it is on disk.
    tour.waitUntil([&] { return more->headerCell() && more->headerCell()->showsPhoto(); }, 10000);
    tour.finishAnimations();
    const QImage stored = UserHeadStore::createUserHead(settings::accountId.value());
    UserInfoHeadView* card = more->headerCell();
    if (tour.tabs()->presentedViewController() || stored.isNull() || !card || !card->showsPhoto())
        return fail(why, QStringLiteral("the card shows no photo"));
    *why = QStringLiteral("900 x 600 picture framed; head.png %1 x %2").arg(stored.width()).arg(stored.height());
    return stored.width() == stored.height() && stored.width() <= UserHeadStore::kSide;
}

// The card: the personal centre with the bound number.
template <typename Tour, typename Context>
bool personalCentreShown(Tour& tour, MoreState<Context>& state, QString* why)
{
    MoreViewController* more = tour_screens::need(moreTab(tour.tabs()), QStringLiteral("More tab"));
    tour.tap(tour_screens::need(more->headerCell(), QStringLiteral("account card"))->accountLab());
    tour.finishAnimations();
    auto* centre = topScreen<PersonalCenterViewController>();
    MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
    if (!bound)
        return fail(why, QStringLiteral("no personal centre with the bound phone"));
    *why = QStringLiteral("%1 %2").arg(bound->textLable()->text(), bound->subTextLable()->text());
    return bound->subTextLable()->text() == state.context.account;
}

// "绑定手机", a new number and the password typed, "获取验证码": the demo operator's answer in
// its box, whole, in even lines.
template <typename Tour, typename Context>
bool bindCodeSent(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* centre = tour_screens::need(topScreen<PersonalCenterViewController>(), QStringLiteral("personal centre"));
    tour.tap(tour_screens::need(centre->menu(), QStringLiteral("personal centre's menu"))->cellOfTag(PersonalCenterFlow::kBindPhoneRow));
    tour.finishAnimations();
    auto* one = topScreen<BindPhoneStepOneViewController>();
    if (!one)
        return fail(why, QStringLiteral("the bound phone's first step did not open"));
    typeInto(tour, one->newBindPhoneTextField(), kNewNumber);
    typeInto(tour, one->passwordTextField(), state.context.password);
    tour.tap(one->getVerifyNOBtn());
    // The operator's answer in the box over the stack, its lines alike: none holds a
    // character or two alone.
    ui::ProgressHUD* box = nullptr;
    auto answered = [&] {
        ui::NavigationController* nav = tour_screens::stack();
        box = nav ? ui::ProgressHUD::HUDForView(nav->view()) : nullptr;
        return box && box->showsOutcome();
    };
    if (!tour.waitUntil(answered, 10000))
        return fail(why, QStringLiteral("no answer 10 s after the tap"));
    tour.finishAnimations();  // the box wholly in for the picture
    const QStringList lines = box->textLines();
    *why = QStringLiteral("\"%1\"").arg(lines.join(QStringLiteral(" / ")));
    return !lines.isEmpty() && lines.last().trimmed().size() > 2;
}

// The demo operator texts a code, the second step follows.
template <typename Tour, typename Context>
bool bindCodeTexted(Tour& tour, MoreState<Context>& state, QString* why)
{
    if (!tour.waitUntil([] { return topScreen<BindPhoneStepTwoViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("no second step 10 s after the tap"));
    tour.finishAnimations();
    const QString code = state.context.smsCodeTo ? state.context.smsCodeTo(kNewNumber) : QString();
    *why = QStringLiteral("the demo operator texted %1 to %2").arg(code, kNewNumber);
    return code.size() == 6;
}

// The texted code typed, "确认绑定": back on the personal centre, which shows the new number.
template <typename Tour, typename Context>
bool phoneBound(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* two = topScreen<BindPhoneStepTwoViewController>();
    typeInto(tour, two->verifyNOTextField(), state.context.smsCodeTo(kNewNumber));
    tour.tap(two->bindNewPhoneBtn());
    if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("not back on the personal centre 10 s after the tap"));
    tour.finishAnimations();
    auto* centre = topScreen<PersonalCenterViewController>();
    MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
    *why = QStringLiteral("bound: %1").arg(bound ? bound->subTextLable()->text() : QString());
    return bound && bound->subTextLable()->text() == kNewNumber && settings::mobile.value() == kNewNumber;
}

// "修改密码", the old and the new password typed, "确认修改": the demo operator took it, the
// client stores it, the screen leaves.
template <typename Tour, typename Context>
bool passwordChanged(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* centre = topScreen<PersonalCenterViewController>();
    if (!centre)
        return fail(why, QStringLiteral("not on the personal centre"));
    // The binding's success box takes the taps while it shows (longer on a loaded
    // machine): gone first, as a person waits for it.
    tour.waitUntil([] {
        ui::NavigationController* nav = tour_screens::stack();
        return !nav || !ui::ProgressHUD::HUDForView(nav->view());
    }, 10000);
    tour.finishAnimations();
    tour.tap(tour_screens::need(centre->menu(), QStringLiteral("personal centre's menu"))->cellOfTag(PersonalCenterFlow::kModifyPwdRow));
    tour.finishAnimations();
    auto* change = topScreen<ModifyPWDViewController>();
    if (!change)
        return fail(why, QStringLiteral("the password change did not open"));
    typeInto(tour, change->oldPwdField(), state.context.password);
    typeInto(tour, change->newPwdField(), kNewPassword);
    typeInto(tour, change->confirmPwdField(), kNewPassword);
    tour.tap(change->modifyPwdBtn());
    if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("the screen did not leave 10 s after the tap"));
    tour.finishAnimations();
    *why = QStringLiteral("the demo operator took the new password; the client keeps it");
    return settings::accountPassword.value() == kNewPassword;
}

// The client started again on the same demo operator, as a person quits it and starts it
// again (the tour's new client stands for a new process): the new password it kept signs it in (no login screen, no outage alert), and the
// More tab's balance row shows the operator's balance.
template <typename Tour, typename Context>
bool startedAgainWithTheNewPassword(Tour& tour, MoreState<Context>& state, QString* why)
{
    // The More tab's screen lives for the process: the client started again, a new process
    // of its own, has a new one.
    const std::weak_ptr<MoreViewController> before = MoreViewController::sharedPointer();
    if (!state.context.relaunch(why))
        return false;
    tour.finishAnimations();
    if (!before.expired())
        return fail(why, QStringLiteral("the client started again kept the More tab's screen of the one before"));
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    if (!app || !app->userIsLogined() || app->loginNavigation())
        return fail(why, QStringLiteral("not signed in at the start"));
    tour.tap(tour_screens::tabButton(tour.tabs(), 3));
    tour.finishAnimations();
    MoreViewController* more = moreTab(tour.tabs());
    if (!tapRow(tour, more ? more->menu() : nullptr, MoreMenuFlow::kBalanceRow, QStringLiteral("balance"),
                QStringLiteral("the More tab"), why))
        return false;
    auto* balance = topScreen<QueryBalanceViewController>();
    if (!balance)
        return fail(why, QStringLiteral("the row opened no balance"));
    const auto shown = [&] {
        const auto rows = balance->rows();
        return rows.size() > 2 && rows[2].text.endsWith(QStringLiteral("元"));
    };
    if (!tour.waitUntil(shown, 10000))
        return fail(why, QStringLiteral("no balance 10 s after the start: %1").arg(balance->rows().value(2).text));
    if (const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts(); !alerts.isEmpty())
        return fail(why, QStringLiteral("an alert over the balance: %1").arg(alerts.first()->message()));
    *why = QStringLiteral("signed in with the kept password; %1").arg(balance->rows().value(2).text);
    tour.key(Qt::Key_Escape);  // back to the More tab
    tour.finishAnimations();
    return true;
}

// Settings, logout confirmed, and the login screen with the new number and the new
// password: signed in again.
template <typename Tour, typename Context>
bool signedInAgain(Tour& tour, MoreState<Context>&, QString* why)
{
    tour.key(Qt::Key_Escape);  // back to the More tab
    tour.finishAnimations();
    auto* settingsPage = openSettings(tour, why);
    if (!settingsPage)
        return false;
    tour.tap(settingsPage->logoutBtn());
    tour.finishAnimations();
    ui::AlertView* confirm = topAlert();
    if (!confirm)
        return fail(why, QStringLiteral("logout asks nothing"));
    tour.tap(confirm->buttonAtIndex(1));
    tour.finishAnimations();
    auto* login = tour_screens::topOfLoginStack<LoginViewController>();
    if (!login)
        return fail(why, QStringLiteral("no login screen after logout"));
    typeInto(tour, login->accountTextField(), kNewNumber);
    typeInto(tour, login->pwdTextField(), kNewPassword);
    tour.tap(login->accountLoginButton());
    if (!tour.waitUntil([] { return tour_screens::signedInOnTheTabs(); }, 10000))
        return fail(why, QStringLiteral("not signed in 10 s after the tap"));
    tour.finishAnimations();
    *why = QStringLiteral("signed in as %1 with the new password").arg(kNewNumber);
    return true;
}

// The More tab, settings, "关于我们": the version and the service.
template <typename Tour, typename Context>
bool aboutShown(Tour& tour, MoreState<Context>&, QString* why)
{
    tour.tap(tour_screens::tabButton(tour.tabs(), 3));
    tour.finishAnimations();
    auto* settingsPage = openSettings(tour, why);
    if (!settingsPage ||
        !tapRow(tour, settingsPage->menu(), SetupFlow::kAboutRow, QStringLiteral("about"), QStringLiteral("the settings page"), why))
        return false;
    auto* about = topScreen<AboutUSViewController>();
    if (!about)
        return fail(why, QStringLiteral("the about page did not open"));
    *why = QStringLiteral("%1, %2").arg(about->versionLbl()->text(), about->companyName()->text());
    return about->versionLbl()->text().startsWith(QStringLiteral("V "));
}

// Back, "帮助中心": the operator's help page (the packaged help text when the operator names
// none).
template <typename Tour, typename Context>
bool helpShown(Tour& tour, MoreState<Context>&, QString* why)
{
    tour.key(Qt::Key_Escape);
    tour.finishAnimations();
    tour.key(Qt::Key_Escape);
    tour.finishAnimations();
    MoreViewController* more = moreTab(tour.tabs());
    if (!tapRow(tour, more ? more->menu() : nullptr, MoreMenuFlow::kHelpRow, QStringLiteral("help"),
                QStringLiteral("the More tab"), why))
        return false;
    if (auto* help = topScreen<HelpCenterViewController>()) {
        const QString text = help->textView()->toPlainText();
        *why = QStringLiteral("the packaged help, %1 characters").arg(text.size());
        return text.startsWith(QStringLiteral("一、"));
    }
    if (auto* web = topScreen<WebsiteViewController>()) {
        // The operator names a help page: the client's web view shows it.
        const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour.finishAnimations();  // the loading box gone from the picture
        tour.wait(500);           // the page drawn
        *why = QStringLiteral("the operator's help page on %1%2")
                   .arg(QUrl(web->url()).host(), loaded ? QString() : QStringLiteral(" (still loading)"));
        return web->pageTitle() == Resources::localized("HelpCenter");
    }
    return fail(why, QStringLiteral("the help centre did not open"));
}

// The page's back button: the More tab with its notice and service buttons in its bar, as
// before the page.
template <typename Tour, typename Context>
bool helpLeft(Tour& tour, MoreState<Context>&, QString* why)
{
    ui::NavigationController* nav = leave(tour);
    const bool bar = nav && !nav->isNavigationBarHidden() && nav->topViewController() == tour.tabs();
    const bool buttons = barButton(tour, QStringLiteral("公告")) && barButton(tour, QStringLiteral("客服"));
    *why = bar && buttons ? QStringLiteral("the More tab with 公告 and 客服 in its bar")
                          : QStringLiteral("the More tab without its bar's buttons");
    return bar && buttons;
}

// Settings, "我的官网": the operator's website where its platform serves it.
template <typename Tour, typename Context>
bool websiteShown(Tour& tour, MoreState<Context>&, QString* why)
{
    auto* settingsPage = openSettings(tour, why);
    if (!settingsPage ||
        !tapRow(tour, settingsPage->menu(), SetupFlow::kWebsiteRow, QStringLiteral("website"), QStringLiteral("the settings page"), why))
        return false;
    auto* web = topScreen<WebsiteViewController>();
    if (!web)
        return fail(why, QStringLiteral("the website did not open"));
    const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
    tour.finishAnimations();
    tour.wait(500);
    const QUrl url(web->url());
    *why = QStringLiteral("%1 on %2:%3%4").arg(web->pageTitle(), url.host()).arg(url.port())
               .arg(loaded ? QString() : QStringLiteral(" (still loading)"));
    return !url.isEmpty();
}

// The page's back button: settings with its bar and back button.
template <typename Tour, typename Context>
bool websiteLeft(Tour& tour, MoreState<Context>&, QString* why)
{
    ui::NavigationController* nav = leave(tour);
    auto* settingsPage = topScreen<SetupViewController>();
    auto* back = settingsPage ? dynamic_cast<ui::Button*>(settingsPage->navigationItem().leftBarButtonItem()) : nullptr;
    const bool shown = nav && !nav->isNavigationBarHidden() && back && back->isVisible();
    *why = shown ? QStringLiteral("settings with its bar and back button") : QStringLiteral("settings without its bar");
    return shown;
}

} // namespace more_tour

template <typename Tour, typename Context>
bool moreTourSteps(Tour& tour, const Context& context)
{
    using namespace more_tour;
    using Step = TourStep<Tour, MoreState<Context>>;
    // A step that fails ends the group at the end of its table: the next table goes on from
    // where the steps before it leave the client (the personal centre, the new password).
    static constexpr Step cardAndCentre[] = {
        {"more-tab", &tabShown<Tour, Context>, OnFailure::StopsGroup},
        {"more-head-photo", &headPhotoChosen<Tour, Context>},
        {"more-personal-centre", &personalCentreShown<Tour, Context>},
    };
    static constexpr Step phoneAndPassword[] = {
        {"more-bind-code-sent", &bindCodeSent<Tour, Context>, OnFailure::StopsGroup},
        {"more-bind-code", &bindCodeTexted<Tour, Context>, OnFailure::StopsGroup},
        {"more-bound-phone", &phoneBound<Tour, Context>},
        {"more-password-changed", &passwordChanged<Tour, Context>},
    };
    static constexpr Step settingsPages[] = {
        {"more-signed-in-again", &signedInAgain<Tour, Context>, OnFailure::StopsGroup},
        {"more-about", &aboutShown<Tour, Context>},
        {"more-help", &helpShown<Tour, Context>},
        {"more-help-left", &helpLeft<Tour, Context>},
        {"more-website", &websiteShown<Tour, Context>},
        {"more-website-left", &websiteLeft<Tour, Context>},
    };
    MoreState<Context> state(context);
    bool ok = runTourSteps(tour, state, cardAndCentre) && runTourSteps(tour, state, phoneAndPassword);
    // Where the tour can start the client again (the harness of the group's tests cannot).
    if constexpr (requires { context.relaunch; }) {
        static constexpr Step startedAgain[] = {
            {"more-started-again", &startedAgainWithTheNewPassword<Tour, Context>},
        };
        if (ok && context.relaunch)
            ok = runTourSteps(tour, state, startedAgain);
    }
    return ok && runTourSteps(tour, state, settingsPages);
}
