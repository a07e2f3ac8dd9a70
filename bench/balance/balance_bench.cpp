// Times the balance and its packages and coupons, offscreen at 320 x 480, against the API
// server on loopback answering the wallet request with ENTRIES packages and coupons (half
// each; default 1,000):
//  - the balance: the push to its first drawn frame (the waiting rows), and the push to the
//    first frame that shows the wallet reply's rows (the request, the reply read over
//    loopback, its lists taken apart, the rows drawn);
//  - the packages of that reply, and a coupons screen of COUPONS coupons (default 10,000):
//    the push to the first drawn frame (the model built, the first cells made), the first
//    time and again;
//  - scrolling those two lists 24 points a frame, each frame drawn; p50/p99/max and the
//    cells the table holds (reused, not one per entry).
//
//   balance_bench [ENTRIES] [COUPONS]
#include "bench/support/BenchHome.h"
#include "app/navigation/CustomNavigationController.h"
#include "cli/Arguments.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "support/ServerPointing.h"
#include "ui/Animator.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

QJsonObject package(int i)
{
    return QJsonObject{{"package_name", QStringLiteral("每月%1分钟套餐").arg(100 + i % 400)},
                       {"eff_time", "2026-12-01"},
                       {"exp_time", "2027-11-30"},
                       {"call_time", i % 5 == 0 ? -1 : 100},
                       {"prefix", i % 7 == 0 ? "0083" : ""},
                       {"month_left_time", 60 * (i % 600)}};
}

QJsonObject coupon(int i)
{
    return QJsonObject{{"name", QStringLiteral("充%1送%2分钟通话券").arg(30 + i % 200).arg(5 + i % 50)},
                       {"start_time", "2026-12-01"},
                       {"end_time", "2027-06-30"},
                       {"flag", i % 3 == 0 ? "y" : "n"},
                       {"active_condition", 10 + i % 90}};
}

QVariantList coupons(int count)
{
    QVariantList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << coupon(i).toVariantMap();
    return out;
}

struct Scroll {
    std::vector<double> frames;
    int cellsHeld = 0;
};

// The list moved 24 points a frame for up to `count` frames from its top and from its middle.
Scroll scroll(ui::Window& window, ui::TableView* table, int count)
{
    Scroll s;
    QElapsedTimer t;
    const double end = table->maximumOffset().y();
    for (double from : {0.0, end / 2})
        for (int f = 0; f < count && from + f * 24 <= end; ++f) {
            t.start();
            table->setContentOffset(QPointF(0, from + f * 24));
            window.grab();
            s.frames.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    s.cellsHeld = table->cellCount();
    return s;
}

void printScroll(const char* what, const Scroll& s)
{
    std::printf("  scroll%s%s (24 points a frame, %zu frames): p50 %.2f ms  p99 %.2f ms  max %.2f ms (goal p99 < 16 ms); "
                "cells held %d\n",
                *what ? " " : "", what, s.frames.size(), percentile(s.frames, 0.5), percentile(s.frames, 0.99), percentile(s.frames, 1.0),
                s.cellsHeld);
}

void printOpens(const char* what, const std::vector<double>& opens)
{
    const std::vector<double> again(opens.begin() + 1, opens.end());
    std::printf("  open%s%s (push -> first drawn frame): first %.1f ms, again p50 %.1f ms max %.1f ms (goal < 100 ms)\n",
                *what ? " " : "", what, opens.front(), percentile(again, 0.5), percentile(again, 1.0));
}

// The operator's server on loopback signs the client's requests as the operator's does, and
// the settings name it and the signed-in account.
// A list screen's figures: its pushes to the first frame, then its scroll.
void printList(const char* what, int entries, const std::vector<double>& opens, const Scroll& s)
{
    std::printf("%s (%d entries):\n", what, entries);
    printOpens("", opens);
    printScroll("", s);
}

void signInOn(localplatform::ApiServer& server)
{
    pavo::test::pointClientAt(server, pavo::test::Pointing::Everything);
    settings::accountId.setValue(QStringLiteral("10001"));
    settings::accountPassword.setValue(QStringLiteral("123456"));
    settings::mobile.setValue(QStringLiteral("13800138000"));
    server.setPassword("10001", "123456");
}

// The wallet reply: `entries` packages and coupons, half of each.
QByteArray walletReply(int entries)
{
    QJsonArray packageList, couponList;
    for (int i = 0; i < entries / 2; ++i)
        packageList << package(i);
    for (int i = 0; i < entries - entries / 2; ++i)
        couponList << coupon(i);
    return QJsonDocument(QJsonObject{{"result", 0},
                                     {"reason", "ok"},
                                     {"uid", "10001"},
                                     {"phone", "13800138000"},
                                     {"balance", "25.80"},
                                     {"valid_date", "2027-12-31"},
                                     {"vip_validtime", "2027-06-30 23:59:59"},
                                     {"packagelist", packageList},
                                     {"coupon_info", couponList}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    long entriesArg = 1000, couponsArg = 10000;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: balance_bench [ENTRIES] [COUPONS]\n"
                                       "  Opens the balance over a wallet reply of ENTRIES packages and coupons (default\n"
                                       "  1000, at most 100000) from a loopback server, then its packages, then a coupons\n"
                                       "  screen of COUPONS coupons (default 10000, at most 200000); times each push to\n"
                                       "  its first drawn frame and every frame of a scroll through the lists.\n",
                                       {{"ENTRIES", 2, 100000, &entriesArg}, {"COUPONS", 1, 200000, &couponsArg}});
    if (done >= 0)
        return done;
    const int entries = int(entriesArg), couponCount = int(couponsArg);

    QTemporaryDir home;
    bench::useTheRunsFolders(home);
    QApplication app(argc, argv);
    bench::useTheRunsSettings(home);
    const bench::VirtualTime time;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    DeviceInfo::install(std::make_shared<FixedDeviceInfo>());

    // The wallet reply, on the operator's server on loopback.
    localplatform::ApiServer server(localplatform::ApiServer::testKeys());
    if (!server.start()) {
        std::fprintf(stderr, "balance_bench: the loopback server does not start\n");
        return 1;
    }
    signInOn(server);
    const QByteArray reply = walletReply(entries);
    server.setReply("user/wallet", reply.toStdString());

    ui::Window window(QSizeF(320, 480));
    auto nav = std::make_shared<CustomNavigationController>(std::make_shared<ui::ViewController>());
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    scheduler->runPending();
    QCoreApplication::processEvents();

    auto toRoot = [&] {
        nav->popToRootViewControllerAnimated(false);
        scheduler->runPending();
        QCoreApplication::processEvents();
    };

    // ---- the balance ----
    QElapsedTimer t;
    std::vector<double> firstFrames, replyFrames;
    std::shared_ptr<QueryBalanceViewController> balance;
    for (int i = 0; i < 6; ++i) {
        toRoot();
        auto screen = std::make_shared<QueryBalanceViewController>();
        t.start();
        nav->pushViewController(screen, false);
        window.grab();
        firstFrames.push_back(double(t.nsecsElapsed()) / 1e6);
        QElapsedTimer waited;
        waited.start();
        bool shown = false;
        while (!(shown = screen->monthBagArray().size() == entries / 2 &&
                         screen->couponArray().size() == entries - entries / 2) &&
               waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            scheduler->runPending();
        }
        window.grab();
        replyFrames.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!shown) {
            std::fprintf(stderr, "balance_bench: the wallet reply did not reach the balance (%lld packages, %lld coupons)\n",
                         qlonglong(screen->monthBagArray().size()), qlonglong(screen->couponArray().size()));
            return 1;
        }
        balance = screen;
    }

    // ---- the packages of that reply, then a coupons screen of COUPONS coupons ----
    auto openBag = [&](const QVariantList& list, int type, std::vector<double>& opens) {
        std::shared_ptr<MonthBagViewController> shown;
        for (int i = 0; i < 6; ++i) {
            while (nav->viewControllers().size() > 2) {
                nav->popViewControllerAnimated(false);
                scheduler->runPending();
                QCoreApplication::processEvents();
            }
            auto bag = std::make_shared<MonthBagViewController>();
            bag->setOriginalMonthBagArray(list);
            bag->setOriginalMonthBagType(type);
            t.start();
            nav->pushViewController(bag, false);
            window.grab();
            opens.push_back(double(t.nsecsElapsed()) / 1e6);
            shown = bag;
        }
        return shown;
    };
    std::vector<double> packageOpens, couponOpens;
    auto packages = openBag(balance->monthBagArray(), MonthBagFlow::Packages, packageOpens);
    const Scroll packageScroll = scroll(window, packages->monthBagTableView(), 2000);
    const int packageSections = packages->monthBagTableView()->numberOfSections();
    packages.reset();
    const QVariantList many = coupons(couponCount);
    auto couponScreen = openBag(many, MonthBagFlow::Coupons, couponOpens);
    const Scroll couponScroll = scroll(window, couponScreen->monthBagTableView(), 2000);
    const int couponSections = couponScreen->monthBagTableView()->numberOfSections();
    couponScreen.reset();
    balance.reset();
    toRoot();
    server.stop();
    pavo::test::forgetServer();

    std::printf("balance_bench: offscreen 320x480, wallet reply of %d packages and %d coupons (%lld bytes) on loopback\n",
                entries / 2, entries - entries / 2, qlonglong(reply.size()));
    std::printf("balance:\n");
    printOpens("with the waiting rows", firstFrames);
    printOpens("with the reply's rows drawn", replyFrames);
    printList("packages of the reply", packageSections, packageOpens, packageScroll);
    printList("coupons", couponSections, couponOpens, couponScroll);
    return packageSections == entries / 2 && couponSections == couponCount ? 0 : 1;
}
