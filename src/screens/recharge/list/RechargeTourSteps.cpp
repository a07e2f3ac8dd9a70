// The recharge screens' steps of the tour of the real client (the tour's list,
// TourGroups.def, runs them through rechargeTour below), on the demo operator:
//
//   1. "recharge-tab":         the recharge tab (tab 2) tapped: the brand's card and the
//                              demo's three goods, the ad strip and the promotion line;
//   2. "recharge-goods":       the first goods (30元套餐) tapped: the pay types open with it;
//   3. "recharge-paytypes":    the demo's six pay types listed, each with its icon;
//   4. "recharge-webpay-page": the wallet's web page (the demo operator's gateway) opened in
//                              the client's web view from the first pay type;
//   5. "recharge-webpay":      its pay button tapped: the page's return to the client's scheme
//                              caught, the success box shown, and the balance the platform
//                              answers 30 yuan higher;
//   6. "recharge-operator-card": the first operator's card form, its number (grouped by four)
//                              and password typed;
//   7. "recharge-operator-card-sent": the card sent: the platform accepts it, the goods is
//                              covered, the form closes under the success box;
//   8. "recharge-brand-card-length": the brand's card screen from the tab's first row, 19
//                              characters typed: the length message shows and all 19 stay;
//   9. "recharge-brand-card":  the field emptied, a card password typed and sent: the
//                              platform redeems it.
//
// The driver offers step(), tap(), type(), settle(), finishAnimations(), waitUntil(), wait(),
// window() and tabs().
#include "tools/pavo-tour/steps/PlatformBalance.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/PavoAdView.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListTableCell.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/SelectPayTypeCell.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace recharge_tour {

inline ui::AlertView* topAlert()
{
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// A button of the newest alert, where a finger would tap it.
template <typename TourDriver>
bool tapAlertButton(TourDriver& tour, int index)
{
    ui::AlertView* alert = topAlert();
    ui::Button* button = alert ? alert->buttonAtIndex(index) : nullptr;
    if (!button)
        return false;
    tour.finishAnimations();
    tour.tap(button);
    tour.finishAnimations();
    return true;
}

using tour_balance::balance;

// The rectangle (in window points) of a page element, asked of the page by script.
template <typename TourDriver>
QRectF elementRect(TourDriver& tour, ui::WebView* web, const QString& id)
{
    // A late answer lands in what the callback holds, not in this frame after the wait ends.
    struct Answer {
        QString json;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    web->evaluateJavaScript(
        // Nothing until the page has painted: the engine drops a tap that comes before that.
        QStringLiteral("(function(){var e=document.getElementById('%1');"
                       "if(!e||!performance.getEntriesByType('paint').length)return '';"
                       "var r=e.getBoundingClientRect();return JSON.stringify({x:r.left,y:r.top,w:r.width,h:r.height});})()")
            .arg(id),
        [answer](const QString& result) {
            answer->json = result;
            answer->done = true;
        });
    tour.waitUntil([&] { return answer->done; }, 10000);
    const QJsonObject r = QJsonDocument::fromJson(answer->json.toUtf8()).object();
    if (r.isEmpty())
        return {};
    const QPointF origin = web->mapTo(&tour.window(), QPoint(0, 0));
    return QRectF(origin.x() + r.value("x").toDouble(), origin.y() + r.value("y").toDouble(), r.value("w").toDouble(),
                  r.value("h").toDouble());
}

} // namespace recharge_tour

template <typename TourDriver>
bool rechargeTourSteps(TourDriver& tour)
{
    using namespace recharge_tour;
    std::shared_ptr<RechargeListViewController> list;
    RechargeSelectPayTypeViewController* payTypes = nullptr;
    auto nav = [&]() -> ui::NavigationController* { return list ? list->navigationController() : nullptr; };
    auto top = [&]() -> ui::ViewController* { return nav() ? nav()->topViewController() : nullptr; };
    auto back = [&] {
        if (nav())
            nav()->popViewControllerAnimated(true);
        tour.finishAnimations();
    };
    auto rowOf = [](ui::TableView* table, int row) { return table ? table->cellForRowAtIndexPath({0, row}) : nullptr; };

    bool ok = tour.step(QStringLiteral("recharge-tab"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        list = tabs ? std::dynamic_pointer_cast<RechargeListViewController>(tabs->viewControllers().value(2)) : nullptr;
        if (!list || tabs->tabBarButtons().size() < 3) {
            *why = QStringLiteral("tab 2 is not the recharge list");
            return false;
        }
        // Back to the tabs from what the steps before left open, as the desktop's back key does.
        for (int i = 0; i < 8 && !tour.window().isAncestorOf(tabs->tabBarButtons().at(2)); ++i) {
            tour.key(Qt::Key_Escape);
            tour.finishAnimations();
        }
        if (!tour.window().isAncestorOf(tabs->tabBarButtons().at(2))) {
            *why = QStringLiteral("the tab bar is not on the window");
            return false;
        }
        tour.tap(tabs->tabBarButtons().at(2));
        tour.finishAnimations();
        // The demo's three goods, and its store goods after them (steps/store.cpp).
        if (!tour.waitUntil([&] { return list->drawnGoods().size() >= 3; }, 5000)) {
            *why = QStringLiteral("%1 goods drawn").arg(list->drawnGoods().size());
            return false;
        }
        auto* first = dynamic_cast<RechargeListTableCell*>(rowOf(list->listTableView(), 1));
        if (!first || first->leftTextLabel()->text() != QStringLiteral("30元")) {
            *why = QStringLiteral("the first goods row is not 30元");
            return false;
        }
        if (!list->adView() || !list->showLabel() || !list->listTableView()) {
            *why = QStringLiteral("no ad strip or promotion line over the goods");
            return false;
        }
        // The tip of the day has its time; the picture shows the list under it.
        tour.wait(200);
        *why = QStringLiteral("%1 rows, strip of %2 ads, line \"%3\"")
                   .arg(list->listTableView()->numberOfRowsInSection(0))
                   .arg(list->adView()->adInfoList().size())
                   .arg(list->showLabel()->text());
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("recharge-goods"), [&](QString* why) {
        list->doMissTipAction();
        tour.finishAnimations();
        tour.tap(rowOf(list->listTableView(), 1));
        tour.finishAnimations();
        payTypes = dynamic_cast<RechargeSelectPayTypeViewController*>(top());
        if (!payTypes) {
            *why = QStringLiteral("the pay types did not open");
            return false;
        }
        *why = tour_screens::need(payTypes->chooseMoneyInfoLabel(), QStringLiteral("amount line"))->text();
        return payTypes->accountInfo().goodIDStr == QStringLiteral("1");
    });

    ok &= tour.step(QStringLiteral("recharge-paytypes"), [&](QString* why) {
        if (!payTypes || top() != payTypes)
            return tour_screens::fail(why, QStringLiteral("not on the pay types"));
        tour_screens::need(payTypes->mainTableView(), QStringLiteral("pay types table"));
        QStringList names;
        for (int r = 0; r < payTypes->mainTableView()->numberOfRowsInSection(0); ++r)
            if (auto* cell = dynamic_cast<SelectPayTypeCell*>(rowOf(payTypes->mainTableView(), r)))
                names << cell->descriptLable()->text();
        *why = names.join(QStringLiteral(", "));
        return names.size() == 6 && names.first() == QStringLiteral("支付宝网页支付");
    });

    PaymentPageViewController* page = nullptr;
    QString before;
    ok &= tour.step(QStringLiteral("recharge-webpay-page"), [&](QString* why) {
        if (!payTypes || top() != payTypes)
            return tour_screens::fail(why, QStringLiteral("not on the pay types"));
        before = balance(tour);
        auto* row = dynamic_cast<SelectPayTypeCell*>(rowOf(payTypes->mainTableView(), 0));
        tour.tap(tour_screens::need(row, QStringLiteral("web payment row"))->payButton());
        tour.waitUntil([&] { return (page = dynamic_cast<PaymentPageViewController*>(top())) != nullptr; }, 5000);
        if (!page) {
            *why = QStringLiteral("the wallet's web page did not open");
            return false;
        }
        tour.finishAnimations();
        if (!tour.waitUntil([&] { return page->loadingIndicator() == nullptr; }, 15000)) {
            *why = QStringLiteral("the wallet's web page did not load");
            return false;
        }
        // The page has drawn once its button has a place.
        tour.waitUntil([&] { return !elementRect(tour, page->mainWebView(), QStringLiteral("pay")).isEmpty(); }, 5000);
        tour.wait(300);
        *why = QUrl(page->url()).path();
        return true;
    });

    ok &= tour.step(QStringLiteral("recharge-webpay"), [&](QString* why) {
        if (!page || top() != page)
            return tour_screens::fail(why, QStringLiteral("not on the wallet's web page"));
        const QRectF pay = elementRect(tour, page->mainWebView(), QStringLiteral("pay"));
        if (pay.isEmpty()) {
            *why = QStringLiteral("no pay button on the wallet's page");
            return false;
        }
        tour.tap(pay.center());
        // Two page loads in the page's process and the way back to the client.
        if (!tour.waitUntil([&] { return topAlert() != nullptr; }, 30000)) {
            *why = QStringLiteral("no success box after the payment");
            return false;
        }
        tour.finishAnimations();
        const QString text = topAlert()->message();
        const bool back = top() == payTypes;
        const QString after = balance(tour);
        *why = QStringLiteral("\"%1\", balance %2 -> %3").arg(text, before, after);
        return back && text == QStringLiteral("正在为您核实支付情况，请在2分钟后查询余额") &&
               qRound((after.toDouble() - before.toDouble()) * 100) == 3000;
    });

    RechargeInPutViewController* form = nullptr;
    ok &= tour.step(QStringLiteral("recharge-operator-card"), [&](QString* why) {
        tapAlertButton(tour, 0);  // the web payment's box
        if (!payTypes || top() != payTypes) {
            *why = QStringLiteral("not on the pay types");
            return false;
        }
        auto* row = dynamic_cast<SelectPayTypeCell*>(rowOf(payTypes->mainTableView(), 3));
        tour.tap(tour_screens::need(row, QStringLiteral("operator card row"))->payButton());
        tour.finishAnimations();
        form = dynamic_cast<RechargeInPutViewController*>(top());
        if (!form) {
            *why = QStringLiteral("the card form did not open");
            return false;
        }
        tour.tap(form->cardTextField());
        tour.type(QStringLiteral("1380013800012345"));
        tour.tap(form->pwdTextField());
        tour.type(QStringLiteral("88886666"));
        tour.settle();
        *why = QStringLiteral("card shown as \"%1\"").arg(form->cardTextField()->text());
        return form->cardTextField()->text() == QStringLiteral("1380 0138 0001 2345");
    });

    ok &= tour.step(QStringLiteral("recharge-operator-card-sent"), [&](QString* why) {
        if (!form || top() != form)
            return tour_screens::fail(why, QStringLiteral("not on the card form"));
        tour.tap(form->okButton());
        if (!tour.waitUntil([&] { return topAlert() != nullptr; }, 5000)) {
            *why = QStringLiteral("no answer to the card");
            return false;
        }
        tour.finishAnimations();
        *why = QStringLiteral("\"%1\", the form closed: %2").arg(topAlert()->message()).arg(top() == payTypes);
        return topAlert()->tag() == RechargeInPutViewController::kSuccessTag && top() == payTypes;
    });

    ok &= tour.step(QStringLiteral("recharge-brand-card-length"), [&](QString* why) {
        tapAlertButton(tour, 0);  // the card's box
        // Back to the tab with the desktop's back key, then its first row.
        for (int i = 0; i < 4 && !list->isVisible(); ++i) {
            tour.key(Qt::Key_Escape);
            tour.finishAnimations();
            tour.waitUntil([&] { return list->isVisible(); }, 1000);
        }
        if (!list->isVisible()) {
            *why = QStringLiteral("not back on the recharge tab");
            return false;
        }
        tour.tap(rowOf(list->listTableView(), 0));
        tour.finishAnimations();
        auto* card = dynamic_cast<SSCardRechargeViewController*>(top());
        if (!card) {
            *why = QStringLiteral("the brand-card screen did not open (on top: %1, %2 alerts)")
                       .arg(top() ? top()->layoutClassName() : QStringLiteral("nothing"))
                       .arg(ui::AlertView::visibleAlerts().size());
            return false;
        }
        // The 19th character: the length message, and all 19 characters stay.
        tour.tap(card->pwdTextField());
        tour.type(QStringLiteral("1234567890123456789"));
        tour.waitUntil([&] { return topAlert() != nullptr; }, 3000);
        tour.finishAnimations();
        const QString kept = card->pwdTextField()->text();
        *why = QStringLiteral("\"%1\", the field holds %2 characters")
                   .arg(topAlert() ? topAlert()->message() : QStringLiteral("no message"))
                   .arg(kept.size());
        return topAlert() && topAlert()->message() == QStringLiteral("充值卡密码不能超过18位")
               && kept == QStringLiteral("1234567890123456789");
    });

    ok &= tour.step(QStringLiteral("recharge-brand-card"), [&](QString* why) {
        auto* card = dynamic_cast<SSCardRechargeViewController*>(top());
        if (!card) {
            *why = QStringLiteral("not on the brand-card screen");
            return false;
        }
        if (topAlert())
            tapAlertButton(tour, 0);  // the length message
        tour.finishAnimations();
        card->pwdTextField()->clear();
        tour.tap(card->pwdTextField());
        tour.type(QStringLiteral("812345678901234567"));
        tour.tap(card->rechangeBtn());
        ui::ProgressHUD* box = nullptr;
        tour.waitUntil([&] {
            box = nav() ? ui::ProgressHUD::HUDForView(nav()->view()) : nullptr;
            return box && box->labelText() == QStringLiteral("充值成功");
        }, 5000);
        tour.finishAnimations();
        *why = QStringLiteral("%1; button \"%2\"").arg(box ? box->labelText() : QStringLiteral("no box"),
                                                     card->rechangeBtn()->currentTitle());
        return box && box->labelText() == QStringLiteral("充值成功") && card->pwdTextField()->text().isEmpty();
    });
    // The success box stays its two seconds and takes the taps meanwhile; as a person would,
    // wait for it to go before leaving the screen, so that what comes next starts on the tabs.
    tour.waitUntil([&] { return !nav() || !ui::ProgressHUD::HUDForView(nav()->view()); }, 5000);
    back();
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool rechargeTour(TourDriver& tour, const TourContext&)
{
    rechargeTourSteps(tour);
    return true;
}
#endif
