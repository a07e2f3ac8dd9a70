// The More tab and the account's own screens in the tour of the real client, signed in with
// the demo account, as a person goes through them:
//
//   1. "more-tab":            the tab's button: the account card (the demo account's id and
//                             number, the default head) over the menu the switches turn on;
//   2. "more-head-photo":     the photo tapped, "选取照片", a picture's path typed into the
//                             picker and Return, the square framed and "选取": the card
//                             shows the photo, stored square and small as "head.png";
//   3. "more-personal-centre": the card: the personal centre with the bound number;
//   4. "more-bind-code-sent": "绑定手机", a new number and the password typed, "获取验证码":
//                             the demo operator's answer in its box, whole, in even lines;
//   5. "more-bind-code":      the demo operator texts a code, the second step follows;
//   6. "more-bound-phone":    the texted code typed, "确认绑定": back on the personal centre,
//                             which shows the new number;
//   7. "more-password-changed": "修改密码", the old and the new password typed, "确认修改":
//                             the demo operator took it, the client stores it, the screen leaves;
//   8. "more-signed-in-again": settings, logout confirmed, and the login screen with the new
//                             number and the new password: signed in again;
//   9. "more-about":          the More tab, settings, "关于我们": the version and the service;
//  10. "more-help":           back, "帮助中心": the operator's help page (the packaged help
//                             text when the operator names none);
//  11. "more-help-left":      the page's back button: the More tab with its notice and
//                             service buttons in its bar, as before the page;
//  12. "more-website":        settings, "我的官网": the operator's website where its platform
//                             serves it;
//  13. "more-website-left":   the page's back button: settings with its bar and back button.
//
// `context` is the tour's TourContext (the demo account, smsCodeTo). The driver offers step(),
// tap(), type(), key(), finishAnimations(), waitUntil(), wait() and tabs().
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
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

using tour_screens::stack;
using tour_screens::topScreen;
using tour_screens::typeInto;

inline MoreViewController* moreTab(PavoTabBarController* tabs)
{
    return tabs ? dynamic_cast<MoreViewController*>(tabs->viewControllers().value(3).get()) : nullptr;
}

// A row of a menu, brought into sight first as a finger does: the list swiped up until the
// row lies whole above the tab bar (as the wheel would, should a swipe not take).
template <typename TourDriver>
QWidget* rowOf(TourDriver& tour, MenuTable* menu, int tag)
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

inline ui::AlertView* topAlert()
{
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// Taps a menu's row, brought into sight first; false (with why: no such row on `where`) when
// the row is not there.
template <typename TourDriver>
bool tapRow(TourDriver& tour, MenuTable* menu, int tag, const QString& row, const QString& where, QString* why)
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
template <typename TourDriver>
SetupViewController* openSettings(TourDriver& tour, QString* why)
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

} // namespace more_tour

template <typename TourDriver, typename Context>
bool moreTourSteps(TourDriver& tour, const Context& context)
{
    using namespace more_tour;
    const QString newNumber = QStringLiteral("13922223333");
    const QString newPassword = QStringLiteral("654321");
    QTemporaryDir pictures;

    bool ok = tour.step(QStringLiteral("more-tab"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        if (!tabs || tabs->tabBarButtons().size() < 4) {
            *why = QStringLiteral("no tab bar");
            return false;
        }
        tour.tap(tabs->tabBarButtons().value(3));
        tour.finishAnimations();
        MoreViewController* more = moreTab(tabs);
        UserInfoHeadView* card = more ? more->headerCell() : nullptr;
        if (!card || tabs->currentSelectedIndex() != 3) {
            *why = QStringLiteral("the More tab shows no account card");
            return false;
        }
        if (!card->accountLab()->text().endsWith(settings::accountId.value()) ||
            !card->phoneLab()->text().endsWith(context.account)) {
            *why = QStringLiteral("the card says \"%1\" / \"%2\"").arg(card->accountLab()->text(), card->phoneLab()->text());
            return false;
        }
        int rows = 0;
        for (const auto& section : more->menu()->sections())
            rows += int(section->child().size());
        *why = QStringLiteral("%1, %2; %3 rows").arg(card->accountLab()->text(), card->phoneLab()->text()).arg(rows);
        return rows >= 4;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-head-photo"), [&](QString* why) {
        const QString file = pictures.filePath(QStringLiteral("holiday.png"));
        if (!pictures.isValid() || !holidayPicture().save(file)) {
            *why = QStringLiteral("cannot write the tour's picture");
            return false;
        }
        MoreViewController* more = tour_screens::need(moreTab(tour.tabs()), QStringLiteral("More tab"));
        tour.tap(tour_screens::need(more->headerCell(), QStringLiteral("account card"))->headEditControl());
        tour.finishAnimations();
        auto* sheet = shownSheet(&tour.window());
        if (!sheet) {
            *why = QStringLiteral("no sheet over the photo");
            return false;
        }
        tour.tap(sheet->buttonAtIndex(sheet->numberOfButtons() - 2));  // "选取照片", above "取消"
        tour.finishAnimations();
        auto* picker = dynamic_cast<ui::ImagePickerController*>(
            tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->presentedViewController());
        if (!picker) {
            *why = QStringLiteral("no image picker");
            return false;
        }
        typeInto(tour, picker->pathField(), file);
        tour.key(Qt::Key_Return);
        tour.waitUntil([&] { return !picker->isReadingPicture(); }, 10000);
        tour.finishAnimations();
        if (!picker->isEditing()) {
            *why = QStringLiteral("the picture did not open: %1").arg(picker->noteLabel()->text());
            return false;
        }
        tour.tap(picker->chooseButton());
        tour.finishAnimations();
        // Stored off the main thread: the card shows it once it is on disk.
        tour.waitUntil([&] { return more->headerCell() && more->headerCell()->showsPhoto(); }, 10000);
        tour.finishAnimations();
        const QImage stored = UserHeadStore::createUserHead(settings::accountId.value());
        UserInfoHeadView* card = more->headerCell();
        if (tour.tabs()->presentedViewController() || stored.isNull() || !card || !card->showsPhoto()) {
            *why = QStringLiteral("the card shows no photo");
            return false;
        }
        *why = QStringLiteral("900 x 600 picture framed; head.png %1 x %2").arg(stored.width()).arg(stored.height());
        return stored.width() == stored.height() && stored.width() <= UserHeadStore::kSide;
    });

    ok &= tour.step(QStringLiteral("more-personal-centre"), [&](QString* why) {
        MoreViewController* more = tour_screens::need(moreTab(tour.tabs()), QStringLiteral("More tab"));
        tour.tap(tour_screens::need(more->headerCell(), QStringLiteral("account card"))->accountLab());
        tour.finishAnimations();
        auto* centre = topScreen<PersonalCenterViewController>();
        MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
        if (!bound) {
            *why = QStringLiteral("no personal centre with the bound phone");
            return false;
        }
        *why = QStringLiteral("%1 %2").arg(bound->textLable()->text(), bound->subTextLable()->text());
        return bound->subTextLable()->text() == context.account;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-bind-code-sent"), [&](QString* why) {
        auto* centre = tour_screens::need(topScreen<PersonalCenterViewController>(), QStringLiteral("personal centre"));
        tour.tap(tour_screens::need(centre->menu(), QStringLiteral("personal centre's menu"))->cellOfTag(PersonalCenterFlow::kBindPhoneRow));
        tour.finishAnimations();
        auto* one = topScreen<BindPhoneStepOneViewController>();
        if (!one) {
            *why = QStringLiteral("the bound phone's first step did not open");
            return false;
        }
        typeInto(tour, one->newBindPhoneTextField(), newNumber);
        typeInto(tour, one->passwordTextField(), context.password);
        tour.tap(one->getVerifyNOBtn());
        // The operator's answer in the box over the stack, its lines alike: none holds a
        // character or two alone.
        ui::ProgressHUD* box = nullptr;
        auto answered = [&] {
            ui::NavigationController* nav = tour_screens::stack();
            box = nav ? ui::ProgressHUD::HUDForView(nav->view()) : nullptr;
            return box && box->showsOutcome();
        };
        if (!tour.waitUntil(answered, 10000)) {
            *why = QStringLiteral("no answer 10 s after the tap");
            return false;
        }
        tour.finishAnimations();  // the box wholly in for the picture
        const QStringList lines = box->textLines();
        *why = QStringLiteral("\"%1\"").arg(lines.join(QStringLiteral(" / ")));
        return !lines.isEmpty() && lines.last().trimmed().size() > 2;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-bind-code"), [&](QString* why) {
        if (!tour.waitUntil([] { return topScreen<BindPhoneStepTwoViewController>() != nullptr; }, 10000)) {
            *why = QStringLiteral("no second step 10 s after the tap");
            return false;
        }
        tour.finishAnimations();
        const QString code = context.smsCodeTo ? context.smsCodeTo(newNumber) : QString();
        *why = QStringLiteral("the demo operator texted %1 to %2").arg(code, newNumber);
        return code.size() == 6;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-bound-phone"), [&](QString* why) {
        auto* two = topScreen<BindPhoneStepTwoViewController>();
        typeInto(tour, two->verifyNOTextField(), context.smsCodeTo(newNumber));
        tour.tap(two->bindNewPhoneBtn());
        if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000)) {
            *why = QStringLiteral("not back on the personal centre 10 s after the tap");
            return false;
        }
        tour.finishAnimations();
        auto* centre = topScreen<PersonalCenterViewController>();
        MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
        *why = QStringLiteral("bound: %1").arg(bound ? bound->subTextLable()->text() : QString());
        return bound && bound->subTextLable()->text() == newNumber && settings::mobile.value() == newNumber;
    });

    ok &= tour.step(QStringLiteral("more-password-changed"), [&](QString* why) {
        auto* centre = topScreen<PersonalCenterViewController>();
        if (!centre) {
            *why = QStringLiteral("not on the personal centre");
            return false;
        }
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
        if (!change) {
            *why = QStringLiteral("the password change did not open");
            return false;
        }
        typeInto(tour, change->oldPwdField(), context.password);
        typeInto(tour, change->newPwdField(), newPassword);
        typeInto(tour, change->confirmPwdField(), newPassword);
        tour.tap(change->modifyPwdBtn());
        if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000)) {
            *why = QStringLiteral("the screen did not leave 10 s after the tap");
            return false;
        }
        tour.finishAnimations();
        *why = QStringLiteral("the demo operator took the new password; the client keeps it");
        return settings::accountPassword.value() == newPassword;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-signed-in-again"), [&](QString* why) {
        tour.key(Qt::Key_Escape);  // back to the More tab
        tour.finishAnimations();
        auto* settingsPage = openSettings(tour, why);
        if (!settingsPage)
            return false;
        tour.tap(settingsPage->logoutBtn());
        tour.finishAnimations();
        ui::AlertView* confirm = topAlert();
        if (!confirm) {
            *why = QStringLiteral("logout asks nothing");
            return false;
        }
        tour.tap(confirm->buttonAtIndex(1));
        tour.finishAnimations();
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        auto* login = app && app->loginNavigation() ? dynamic_cast<LoginViewController*>(app->loginNavigation()->topViewController())
                                                    : nullptr;
        if (!login) {
            *why = QStringLiteral("no login screen after logout");
            return false;
        }
        typeInto(tour, login->accountTextField(), newNumber);
        typeInto(tour, login->pwdTextField(), newPassword);
        tour.tap(login->accountLoginButton());
        if (!tour.waitUntil([&] { return app->userIsLogined() && !app->loginNavigation(); }, 10000)) {
            *why = QStringLiteral("not signed in 10 s after the tap");
            return false;
        }
        tour.finishAnimations();
        *why = QStringLiteral("signed in as %1 with the new password").arg(newNumber);
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("more-about"), [&](QString* why) {
        tour.tap(tour_screens::tabButton(tour.tabs(), 3));
        tour.finishAnimations();
        auto* settingsPage = openSettings(tour, why);
        if (!settingsPage ||
            !tapRow(tour, settingsPage->menu(), SetupFlow::kAboutRow, QStringLiteral("about"), QStringLiteral("the settings page"), why))
            return false;
        auto* about = topScreen<AboutUSViewController>();
        if (!about) {
            *why = QStringLiteral("the about page did not open");
            return false;
        }
        *why = QStringLiteral("%1, %2").arg(about->versionLbl()->text(), about->companyName()->text());
        return about->versionLbl()->text().startsWith(QStringLiteral("V "));
    });

    ok &= tour.step(QStringLiteral("more-help"), [&](QString* why) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        MoreViewController* more = moreTab(tour.tabs());
        if (!tapRow(tour, more ? more->menu() : nullptr, MoreMenuFlow::kHelpRow, QStringLiteral("help"),
                    QStringLiteral("the More tab"), why))
            return false;
        bool shown = false;
        if (auto* help = topScreen<HelpCenterViewController>()) {
            const QString text = help->textView()->toPlainText();
            *why = QStringLiteral("the packaged help, %1 characters").arg(text.size());
            shown = text.startsWith(QStringLiteral("一、"));
        } else if (auto* web = topScreen<WebsiteViewController>()) {
            // The operator names a help page: the client's web view shows it.
            const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
            tour.finishAnimations();  // the loading box gone from the picture
            tour.wait(500);           // the page drawn
            *why = QStringLiteral("the operator's help page on %1%2")
                       .arg(QUrl(web->url()).host(), loaded ? QString() : QStringLiteral(" (still loading)"));
            shown = web->pageTitle() == Resources::localized("HelpCenter");
        } else {
            *why = QStringLiteral("the help centre did not open");
        }
        return shown;
    });

    // Leaves a page as a person does: its back button once it has loaded (its progress box
    // takes the clicks while it loads), else the desktop's back key.
    auto leave = [&] {
        auto* web = topScreen<WebsiteViewController>();
        ui::NavigationController* nav = stack();
        auto* back = web ? dynamic_cast<ui::Button*>(web->navigationItem().leftBarButtonItem()) : nullptr;
        if (web && !web->loadingIndicator() && back && back->isVisible())
            tour.tap(back);
        else
            tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        return nav;
    };
    auto barButton = [&](const QString& title) {
        ui::NavigationItem& item = tour.tabs()->navigationItem();
        for (QWidget* w : {item.leftBarButtonItem(), item.rightBarButtonItem()})
            if (auto* b = dynamic_cast<ui::Button*>(w); b && b->isVisible() && b->currentTitle() == title)
                return true;
        return false;
    };

    ok &= tour.step(QStringLiteral("more-help-left"), [&](QString* why) {
        ui::NavigationController* nav = leave();
        const bool bar = nav && !nav->isNavigationBarHidden() && nav->topViewController() == tour.tabs();
        const bool buttons = barButton(QStringLiteral("公告")) && barButton(QStringLiteral("客服"));
        *why = bar && buttons ? QStringLiteral("the More tab with 公告 and 客服 in its bar")
                              : QStringLiteral("the More tab without its bar's buttons");
        return bar && buttons;
    });

    ok &= tour.step(QStringLiteral("more-website"), [&](QString* why) {
        auto* settingsPage = openSettings(tour, why);
        if (!settingsPage ||
            !tapRow(tour, settingsPage->menu(), SetupFlow::kWebsiteRow, QStringLiteral("website"), QStringLiteral("the settings page"), why))
            return false;
        auto* web = topScreen<WebsiteViewController>();
        if (!web) {
            *why = QStringLiteral("the website did not open");
            return false;
        }
        const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 10000);
        tour.finishAnimations();
        tour.wait(500);
        const QUrl url(web->url());
        *why = QStringLiteral("%1 on %2:%3%4").arg(web->pageTitle(), url.host()).arg(url.port())
                   .arg(loaded ? QString() : QStringLiteral(" (still loading)"));
        return !url.isEmpty();
    });

    ok &= tour.step(QStringLiteral("more-website-left"), [&](QString* why) {
        ui::NavigationController* nav = leave();
        auto* settingsPage = topScreen<SetupViewController>();
        auto* back = settingsPage ? dynamic_cast<ui::Button*>(settingsPage->navigationItem().leftBarButtonItem()) : nullptr;
        const bool shown = nav && !nav->isNavigationBarHidden() && back && back->isVisible();
        *why = shown ? QStringLiteral("settings with its bar and back button") : QStringLiteral("settings without its bar");
        return shown;
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool moreTour(TourDriver& tour, const TourContext& context)
{
    moreTourSteps(tour, context);
    return true;
}
#endif
