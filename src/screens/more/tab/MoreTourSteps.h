#pragma once
// The More tab's own steps in the tour of the real client, signed in with the demo account, as
// a person goes through them: the account card and its head photo, and the settings' about,
// help and website pages. What the card opens of the account group (the personal centre, a
// new bound phone, a new password and the sign-in with both) walks across the groups, with the
// group's table, in tools/pavo-tour/walk/MoreWalkTourSteps.h.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/kit/MenuTable.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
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
    // An item is a button, or holds one (the notice button shares a holder with its dot).
    for (QWidget* w : {item.leftBarButtonItem(), item.rightBarButtonItem()}) {
        if (!w)
            continue;
        QList<ui::Button*> buttons = w->findChildren<ui::Button*>();
        if (auto* b = dynamic_cast<ui::Button*>(w))
            buttons.prepend(b);
        for (ui::Button* b : buttons)
            if (b->isVisible() && b->currentTitle() == title)
                return true;
    }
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
