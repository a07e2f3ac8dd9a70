#pragma once

// The world of a promotions test: virtual time from a fixed moment in Shanghai, a settings
// store and a notification schedule of the test's own, an account signed in.
#include "core/PublicFunction.h"
#include "core/ServerSecurity.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/DesktopNotifier.h"
#include "platform/LocalNotifications.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace promotions_test {

inline const QTimeZone& shanghai()
{
    static const QTimeZone zone("Asia/Shanghai");
    return zone;
}

inline QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), shanghai());
}

// Takes every notification the desktop is asked to show.
class RecordingNotifier final : public DesktopNotifier {
public:
    bool notify(const QString& title, const QString& body, std::function<void()> activated) override
    {
        shown << title + ": " + body;
        clicks.push_back(std::move(activated));
        return true;
    }
    QStringList shown;
    std::vector<std::function<void()>> clicks;
};

// Settings, the schedule and (unless a harness brings its own) virtual time.
class PromotionsWorld {
public:
    explicit PromotionsWorld(bool ownTime = true)
    {
        pavo::test::useSettingsIn(dir.path());
        notifications = std::make_shared<DesktopLocalNotifications>(dir.filePath("LocalNotifications.plist"));
        LocalNotificationService::install(notifications);
        notifier = std::make_shared<RecordingNotifier>();
        DesktopNotifier::install(notifier);
        if (ownTime) {
            clock = std::make_shared<ManualClock>(at(2026, 3, 2, 12, 0), shanghai());
            scheduler = std::make_shared<VirtualScheduler>(clock);
            Clock::install(clock);
            Scheduler::install(scheduler);
        }
    }
    ~PromotionsWorld()
    {
        notifications->stop();
        LocalNotificationService::install(nullptr);
        DesktopNotifier::install(nullptr);
        if (clock) {
            Scheduler::install(nullptr);
            Clock::install(nullptr);
        }
        pavo::test::dropSettings();
    }
    PromotionsWorld(const PromotionsWorld&) = delete;
    PromotionsWorld& operator=(const PromotionsWorld&) = delete;

    static void signIn(const QString& id)
    {
        PublicFunction::setLocalDataString(id, "xvid");
        PublicFunction::setLocalDataString(QStringLiteral("secret"), "xvpsw");
    }

    QTemporaryDir dir;
    std::shared_ptr<DesktopLocalNotifications> notifications;
    std::shared_ptr<RecordingNotifier> notifier;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
};

// The loopback API server with the client's security set to its test keys and the
// settings pointing at it (a settings store must be in place).
class PromotionsServer {
public:
    PromotionsServer() : server(localplatform::ApiServer::testKeys())
    {
        started = server.start();
        ServerSecurity security;
        for (const auto& k : localplatform::ApiServer::testKeys().signKeys)
            security.signKeys << QString::fromStdString(k);
        ServerSecurity::install(security);
        PublicFunction::setLocalDataString(QString::fromStdString(server.baseUrl()), "kMainServerAddress");
        PublicFunction::setLocalDataString(QStringLiteral("pavo"), "kBrandId");
        PublicFunction::setLocalDataString(QStringLiteral("1"), "kAGWAnType");
        PublicFunction::setLocalDataString(QStringLiteral("1"), "kAGWKnType");
    }
    ~PromotionsServer()
    {
        server.stop();
        ServerSecurity::install(std::nullopt);
    }
    PromotionsServer(const PromotionsServer&) = delete;
    PromotionsServer& operator=(const PromotionsServer&) = delete;

    // The requests of a type path ("check_in") received so far.
    std::vector<localplatform::ReceivedRequest> requestsFor(const std::string& path) const
    {
        std::vector<localplatform::ReceivedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    localplatform::ApiServer server;
    bool started = false;
};

} // namespace promotions_test
