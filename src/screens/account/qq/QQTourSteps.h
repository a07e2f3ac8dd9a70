#pragma once
// The QQ steps of the tour of the real client, signed in on the demo operator, whose QQ
// provider runs on loopback: the other-login screen (QQ and SMS, each with its reward),
// opened directly since the registration screen's button to it is hidden; then the QQ
// binding of page 520: the switch turned on, the provider's sign-in page allowed, the account
// bound with its nickname, and the switch turned off again.
//
// Where no page of the client shows the provider (the tests over the harness give the
// sign-in a page of their own), the sign-in step only waits for the binding.
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/other/OtherLoginCellViewCell.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/qq/QQSignInPageViewController.h"
#include "tools/pavo-tour/steps/QQPage.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/WebView.h"

#include <QPointF>
#include <QString>

#include <memory>

namespace qq_tour_steps {

using tour_screens::fail;
using tour_screens::stack;
using tour_screens::topScreen;

struct QQState {};

// Back from the screen on top of the stack, by the bar's button or the desktop's Esc.
template <typename Tour>
void goBack(Tour& tour)
{
    ui::NavigationController* nav = stack();
    if (!nav || nav->viewControllers().size() < 2)
        return;
    if (QWidget* back = nav->topViewController()->navigationItem().leftBarButtonItem())
        tour.tap(back);
    else
        tour.key(Qt::Key_Escape);
    tour.finishAnimations();
}

// Back to the tabs from whatever the steps left on the stack.
template <typename Tour>
void backToTheTabs(Tour& tour)
{
    for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i)
        goBack(tour);
}

// No control of the client opens the other-login screen: it is pushed as the catalogue
// makes it.
template <typename Tour>
bool otherLogin(Tour& tour, QQState&, QString* why)
{
    ui::NavigationController* nav = stack();
    auto screen = std::dynamic_pointer_cast<OtherLoginTypeViewController>(
        ScreenCatalogue::make<OtherLoginTypeViewController>());
    if (!nav || !screen)
        return fail(why, QStringLiteral("no other-login screen in this build"));
    nav->pushViewController(screen, true);
    tour.finishAnimations();
    tour_screens::need(screen->listView(), QStringLiteral("other-login table"));
    auto* qq = dynamic_cast<OtherLoginCellViewCell*>(screen->listView()->cellForRowAtIndexPath({0, 0}));
    auto* sms = dynamic_cast<OtherLoginCellViewCell*>(screen->listView()->cellForRowAtIndexPath({0, 1}));
    if (!qq || !sms || qq->mainLabel()->text() != QLatin1String("QQ"))
        return fail(why, QStringLiteral("the two rows are not shown"));
    *why = QStringLiteral("QQ (%1) and SMS (%2)").arg(qq->subLabel()->text(), sms->subLabel()->text());
    return true;
}

// Back, then page 520 by a link of the client's scheme, the QQ switch turned on: the
// provider's sign-in page opens in the client.
template <typename Tour>
bool bindingSwitch(Tour& tour, QQState&, QString* why)
{
    if (topScreen<OtherLoginTypeViewController>())
        goBack(tour);
    settings::qqBindFlag.setValue(false);
    tour_screens::openLink(520);
    tour.finishAnimations();
    BindSocialWebViewController* screen = topScreen<BindSocialWebViewController>();
    if (!screen || !screen->qqSwitch())
        return fail(why, QStringLiteral("page 520 opened no QQ binding"));
    if (screen->qqSwitch()->isOn())
        return fail(why, QStringLiteral("the switch is on before any binding"));
    tour.tap(screen->qqSwitch());
    tour.finishAnimations();
    // The client's page with the provider's sign-in, or (over the harness) the sign-in
    // under way with a page of the test's own.
    if (!tour.waitUntil([&] { return topScreen<QQSignInPageViewController>() || screen->qqSignIn(); }, 5000))
        return fail(why, QStringLiteral("the switch started no QQ sign-in"));
    *why = topScreen<QQSignInPageViewController>() ? QStringLiteral("the provider's sign-in page")
                                                    : QStringLiteral("the sign-in under way");
    return true;
}

// The page's "授权并登录" tapped: the provider answers, the client fetches the nickname and
// binds the QQ account (request 32); 2 s later the switch is on with the nickname.
template <typename Tour>
bool signedInWithQQ(Tour& tour, QQState&, QString* why)
{
    if (QQSignInPageViewController* page = topScreen<QQSignInPageViewController>()) {
        ui::WebView* web = page->mainWebView();
        const QPointF allow = qq_tour::allowButtonOf(tour, web);
        if (allow.isNull())
            return fail(why, QStringLiteral("the provider's page shows no allow button"));
        tour.wait(300);  // the picture of the page
        tour.tap(allow);
    }
    if (!tour.waitUntil([] { return settings::qqBindFlag.value(); }, 10000))
        return fail(why, QStringLiteral("the QQ account was not bound 10 s after the sign-in"));
    tour.finishAnimations();
    BindSocialWebViewController* screen = topScreen<BindSocialWebViewController>();
    if (!screen || !screen->qqSwitch() || !screen->qqSwitch()->isOn())
        return fail(why, QStringLiteral("the switch is off after the binding"));
    if (screen->nickNameLabel()->text().isEmpty())
        return fail(why, QStringLiteral("no nickname in the row"));
    *why = QStringLiteral("bound as %1").arg(screen->nickNameLabel()->text());
    return true;
}

// The switch turned off: the binding forgotten.
template <typename Tour>
bool unbound(Tour& tour, QQState&, QString* why)
{
    BindSocialWebViewController* screen = topScreen<BindSocialWebViewController>();
    if (!screen || !screen->qqSwitch())
        return fail(why, QStringLiteral("no QQ binding on top"));
    // The success notice gone first, as a person waits for it.
    tour.waitUntil([] { return !stack() || !ui::ProgressHUD::HUDForView(stack()->view()); }, 4000);
    tour.finishAnimations();
    tour.tap(screen->qqSwitch());
    tour.finishAnimations();
    if (settings::qqBindFlag.value() || screen->qqSwitch()->isOn())
        return fail(why, QStringLiteral("the binding is still kept"));
    *why = QStringLiteral("the binding forgotten on this device");
    return true;
}

} // namespace qq_tour_steps

// The binding's steps run only when the other-login screen and the switch both did what
// they should (else the screen on top is left); after them the steps go back to the tabs.
template <typename Tour>
bool qqTourSteps(Tour& tour)
{
    using namespace qq_tour_steps;
    static constexpr TourStep<Tour, QQState> opening[] = {
        {"qq-other-login", &otherLogin<Tour>},
        {"qq-binding-switch", &bindingSwitch<Tour>},
    };
    static constexpr TourStep<Tour, QQState> binding[] = {
        {"qq-signed-in", &signedInWithQQ<Tour>},
        {"qq-unbound", &unbound<Tour>},
    };
    QQState state;
    if (!runTourSteps(tour, state, opening)) {
        goBack(tour);
        return false;
    }
    const bool ok = runTourSteps(tour, state, binding);
    backToTheTabs(tour);
    return ok;
}
