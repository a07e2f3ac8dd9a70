// Times the message centre over a global database of MESSAGES stored system messages
// (default 10,000; a third plain, a third with coloured runs, a third with a link and a
// picture box), offscreen:
//  - opening it: the push of a new screen to its first drawn 320 x 480 frame (reading the
//    store, parsing and sizing every message, the first rows made), the first time (when
//    the type faces' advance tables are still empty) and again; the read flags the first
//    opening writes are timed apart (they are written after that first frame);
//  - scrolling it: the list moved 24 points a frame (1,440 points a second) for 2,000
//    frames from its top (about 190 messages), then 2,000 frames from the middle of the
//    list, each frame drawn; p50/p99/max;
//  - memory: six carousels of six ad slots alive while the ad list is replaced RELOADS
//    times (default 50) through the server client's ad store, every picture downloaded
//    again from a loopback server and taken in by the carousels; resident memory after each.
//
//   message_centre_bench [MESSAGES] [RELOADS]
#include "bench/support/BenchHome.h"
#include "core/SettingKeys.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/views/AdCarouselView.h"
#include "cli/Arguments.h"
#include "core/AdListInfoCenter.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SysMessageConnection.h"
#include "core/WebServerController.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "ui/Animator.h"
#include "ui/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString bodyOf(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("第%1条通知：您的账户余额已更新，国内通话每分钟低至0.09元，欢迎继续使用。").arg(i);
    case 1:
        return QStringLiteral("<font color='red'>充100元送100分钟</font>，充200元送<font color='orange'>250分钟</font>，"
                              "活动截止到本月底（第%1期）。\n新用户首次充值再送<font color='blue'>30分钟</font>。")
            .arg(i);
    default:
        return QStringLiteral("礼包<img src='test.png' width='40' height='40' type='local'>已放入您的账户，"
                              "详情请看 http://www.example.com/notice/%1 ，或点下方按钮查看。")
            .arg(i);
    }
}

bool fillMessages(int count)
{
    QList<FMStatement> inserts;
    inserts.reserve(count);
    const QDateTime start(QDate(2026, 3, 1), QTime(12, 0));
    for (int i = 0; i < count; ++i) {
        const QString time = start.addSecs(-qint64(i) * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        inserts.append(FMStatement{
            QStringLiteral("insert into SysMessage(msg_text,msg_time,msg_IsRead,msg_title,msg_msgId,msg_Type,"
                           "msg_redirectType,msg_redirectPage,msg_buttonTitle) values(?,?,?,?,?,?,?,?,?)"),
            {bodyOf(i), time, 0, QStringLiteral("活动通知%1").arg(i % 7), 100000 + i, 0, 0, QStringLiteral("515"),
             QStringLiteral("查看优惠")}});
    }
    const auto db = FMDataBaseManager::shareInstance().gloabDatabasehandle();
    return FMDataBaseManager::shareInstance().transactionUpdataDatabase(db, inserts);
}

QByteArray pictureBytes(const QColor& colour)
{
    QImage image(640, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Where an opening's time goes: reading the store, and working out the rows, five times each.
void timeTheOpeningsParts(std::vector<double>* readMs, std::vector<double>* rowsMs)
{
    QElapsedTimer t;
    for (int i = 0; i < 5; ++i) {
        t.start();
        const auto list = SysMessageConnection::allSysMessage();
        readMs->push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        MessageCentreRows rows;
        rows.load(list.value_or(SysMessageList{}));
        rowsMs->push_back(double(t.nsecsElapsed()) / 1e6);
    }
}

int unreadMessages()
{
    int unread = 0;
    for (const auto& m : SysMessageConnection::allSysMessage().value_or(SysMessageList{}))
        unread += m->msg_IsRead() ? 0 : 1;
    return unread;
}

const QStringList kAdSlots{"301001", "000201", "400001", "100001", "000001", "000301"};

// The ad list of six places, three ads each, their pictures served by the loopback server.
QVariantMap servedAds(localplatform::ApiServer& server)
{
    const QColor colours[] = {QColor(255, 146, 60), QColor(72, 196, 120), QColor(74, 150, 236)};
    QVariantMap data;
    for (const QString& slot : kAdSlots) {
        QVariantList ads;
        for (int i = 1; i <= 3; ++i) {
            const std::string path = "/img/" + slot.toStdString() + "_" + std::to_string(i) + ".jpg";
            server.serveFile(path, pictureBytes(colours[i - 1]).toStdString());
            ads << QVariantMap{{"adpid", slot}, {"adid", i}, {"name", "ad"}, {"adtype", "in"}, {"url", "x"},
                               {"img", QString::fromStdString(server.baseUrl() + path)}};
        }
        data.insert(slot, ads);
    }
    return data;
}

// The ad list replaced `reloads` times with a carousel of every place alive: the resident
// memory after each; `full` false when a reload left a carousel without its three pictures.
std::vector<double> residentOverReloads(VirtualScheduler& scheduler, const QVariantMap& data, int reloads, bool* full)
{
    std::vector<std::unique_ptr<AdCarouselView>> carousels;
    for (const QString& slot : kAdSlots)
        carousels.push_back(std::make_unique<AdCarouselView>(slot, QRectF(0, 0, 320, 60), 2, nullptr));
    WebServerController& api = WebServerController::sharedInstance();
    std::vector<double> resident;
    for (int r = 0; r < reloads; ++r) {
        api.saveAdInfo(data);
        const bool ok = scheduler.pumpUntil(
            [&] {
                for (const auto& c : carousels)
                    if (c->adCarouselList().size() != 3)
                        return false;
                return true;
            },
            20000);
        *full = *full && ok;
        scheduler.advance(2000);  // a page turn of every carousel
        QCoreApplication::processEvents();
        // The pages the rebuilds let go, as the main loop would delete them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resident.push_back(residentMb());
    }
    return resident;
}

} // namespace

int main(int argc, char** argv)
{
    long messagesArg = 10000, reloadsArg = 50;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: message_centre_bench [MESSAGES] [RELOADS]\n"
                                       "  Opens the message centre over MESSAGES stored messages (default 10000, at most\n"
                                       "  200000) and times the push to its first drawn frame and every frame of a scroll\n"
                                       "  through it; then replaces the ad list RELOADS times (default 50, at most 1000)\n"
                                       "  with six carousels alive and prints the resident memory after each.\n",
                                       {{"MESSAGES", 1, 200000, &messagesArg}, {"RELOADS", 1, 1000, &reloadsArg}});
    if (done >= 0)
        return done;
    const int messages = int(messagesArg), reloads = int(reloadsArg);

    QTemporaryDir home;
    bench::useTheRunsFolders(home);
    QApplication app(argc, argv);
    bench::useTheRunsSettings(home);
    const bench::VirtualTime time;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    settings::showHiddenFunction.setValue(true);
    if (!FMDataBaseManager::shareInstance().createGloabDatabase(home.filePath("gloab.db")) || !fillMessages(messages)) {
        std::fprintf(stderr, "message_centre_bench: cannot fill the message store\n");
        return 1;
    }

    ui::Window window(QSizeF(320, 480));
    auto nav = std::make_shared<CustomNavigationController>(std::make_shared<ui::ViewController>());
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    scheduler->runPending();
    QCoreApplication::processEvents();
    const double before = residentMb();

    // ---- opening ----
    QElapsedTimer t;
    std::vector<double> opens;
    std::shared_ptr<MessageViewController> shown;
    double markMs = 0;
    for (int i = 0; i < 6; ++i) {
        nav->popToRootViewControllerAnimated(false);
        scheduler->runPending();
        QCoreApplication::processEvents();
        auto screen = std::make_shared<MessageViewController>();
        t.start();
        nav->pushViewController(screen, false);
        const QPixmap frame = window.grab();
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
        if (frame.isNull() || screen->chatTableView()->numberOfRowsInSection(0) != 2 * messages) {
            std::fprintf(stderr, "message_centre_bench: the list has %d rows, not %d\n",
                         screen->chatTableView()->numberOfRowsInSection(0), 2 * messages);
            return 1;
        }
        t.start();
        scheduler->advance(1);  // the read flags, written after the first frame
        if (i == 0)
            markMs = double(t.nsecsElapsed()) / 1e6;
        shown = screen;
    }
    std::vector<double> readMs, rowsMs;
    timeTheOpeningsParts(&readMs, &rowsMs);
    const int unread = unreadMessages();
    const double afterOpen = residentMb();

    // ---- scrolling ----
    ui::TableView* table = shown->chatTableView();
    const double end = table->maximumOffset().y();
    std::vector<double> frames;
    for (double from : {0.0, end / 2}) {
        for (int f = 0; f < 2000 && from + f * 24 <= end; ++f) {
            t.start();
            table->setContentOffset(QPointF(0, from + f * 24));
            window.grab();
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const int cellsHeld = table->cellCount();
    nav->popToRootViewControllerAnimated(false);
    shown.reset();
    scheduler->runPending();
    QCoreApplication::processEvents();

    // ---- memory over ad-list reloads ----
    localplatform::ApiServer server(localplatform::ApiServer::testKeys());
    if (!server.start()) {
        std::fprintf(stderr, "message_centre_bench: the loopback server does not start\n");
        return 1;
    }
    const QVariantMap data = servedAds(server);
    bool full = true;
    const std::vector<double> resident = residentOverReloads(*scheduler, data, reloads, &full);
    server.stop();

    std::printf("message_centre_bench: %d stored messages (%d rows), offscreen 320x480\n", messages, 2 * messages);
    std::printf("open (push -> first drawn frame): first %.1f ms, again p50 %.1f ms max %.1f ms (goal < 100 ms)\n",
                opens.front(), percentile(std::vector<double>(opens.begin() + 1, opens.end()), 0.5),
                *std::max_element(opens.begin() + 1, opens.end()));
    std::printf("  of which: reading the store p50 %.1f ms, working out the rows p50 %.1f ms\n", percentile(readMs, 0.5),
                percentile(rowsMs, 0.5));
    std::printf("read flags of %d messages, written after the first frame: %.1f ms (%d left unread)\n", messages,
                markMs, unread);
    std::printf("scroll (24 points a frame, %zu frames from the top and from the middle): p50 %.2f ms  p99 %.2f ms  "
                "max %.2f ms (goal p99 < 16 ms); cells held %d\n",
                frames.size(), percentile(frames, 0.5), percentile(frames, 0.99), percentile(frames, 1.0), cellsHeld);
    std::printf("resident memory: %.1f MB before, %.1f MB with the centre open\n", before, afterOpen);
    const size_t warm = std::min<size_t>(5, resident.size() - 1);
    std::printf("ad list replaced %d times, six carousels alive%s: resident after reload 1 %.1f MB, %zu %.1f MB, "
                "%d %.1f MB, max %.1f MB (after reload %zu to the end: %+.1f MB)\n",
                reloads, full ? ", every picture taken in each time" : " (SOME PICTURES MISSING)", resident.front(),
                warm + 1, resident[warm], reloads, resident.back(), *std::max_element(resident.begin(), resident.end()),
                warm + 1, resident.back() - resident[warm]);
    return full && unread == 0 ? 0 : 1;
}
