// The QQ steps of the tour of the real client, signed in on the demo operator, whose QQ
// provider runs on loopback:
//
//   1. "qq-other-login":   the other-login screen (QQ and SMS, each with its reward), opened
//                          directly: the registration screen's button to it is hidden, so no
//                          control of the client opens it;
//   2. "qq-binding-switch": back, then page 520 by a link of the client's scheme, the QQ switch turned
//                          on: the provider's sign-in page opens in the client;
//   3. "qq-signed-in":     the page's "授权并登录" tapped: the provider answers, the client
//                          fetches the nickname and binds the QQ account (request 32); 2 s
//                          later the switch is on with the nickname;
//   4. "qq-unbound":       the switch turned off: the binding forgotten; back to the tabs.
//
// Where no page of the client shows the provider (the tests over the harness give the
// sign-in a page of their own), step 3 only waits for the binding.
//
// The driver offers step(), tap(), key(), type(), settle(), finishAnimations(), waitUntil()
// and tabs().
#include "tools/pavo-tour/steps/QQPage.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/other/OtherLoginCellViewCell.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/qq/QQSignInPageViewController.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/WebView.h"

#include <QPointF>
#include <QString>

#include <memory>


template <typename TourDriver>
bool qqTourSteps(TourDriver& tour)
{
    using tour_screens::fail;
    using tour_screens::stack;
    using tour_screens::topScreen;
    auto goBack = [&]() {
        ui::NavigationController* nav = stack();
        if (!nav || nav->viewControllers().size() < 2)
            return;
        if (QWidget* back = nav->topViewController()->navigationItem().leftBarButtonItem())
            tour.tap(back);
        else
            tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    };

    bool ok = tour.step(QStringLiteral("qq-other-login"), [&](QString* why) {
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
    });

    ok &= tour.step(QStringLiteral("qq-binding-switch"), [&](QString* why) {
        if (topScreen<OtherLoginTypeViewController>())
            goBack();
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
    });
    if (!ok) {
        goBack();
        return false;
    }

    ok &= tour.step(QStringLiteral("qq-signed-in"), [&](QString* why) {
        if (QQSignInPageViewController* page = topScreen<QQSignInPageViewController>()) {
            ui::WebView* web = page->mainWebView();
            QPointF allow;
            tour.waitUntil([&] {
                allow = web && !web->isLoading() ? qq_tour::allowButtonOf(tour, web) : QPointF();
                return !allow.isNull();
            }, 30000);  // the page's process loads it late on a loaded machine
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
    });

    ok &= tour.step(QStringLiteral("qq-unbound"), [&](QString* why) {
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
    });
    for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i)
        goBack();
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool qqTour(TourDriver& tour, const TourContext&)
{
    return qqTourSteps(tour);
}
#endif
