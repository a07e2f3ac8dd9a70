#pragma once

// The world of a promotions test: virtual time from a fixed moment in Shanghai, a settings
// store and a notification schedule of the test's own, an account signed in.
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "localplatform/api/ApiServer.h"
#include "platform/CredentialStore.h"
#include "platform/DesktopNotifier.h"
#include "platform/LocalNotifications.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "screens/common/SignRecord.h"
#include "support/RecordingNotifier.h"
#include "support/ServerPointing.h"
#include "support/TestSettings.h"
#include "support/VirtualTime.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

using pavo::test::RecordingNotifier;

// The check-in records are kept per account in the process's data folder: a test starts with
// none, whatever an earlier test of the same process wrote.
inline void forgetCheckIns()
{
    const QDir data(Paths::dataDir());
    for (const QString& account : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The file and the unreadable ones moved aside beside it.
        QDir folder(data.filePath(account));
        for (const QString& file : folder.entryList({QLatin1String(SignRecord::kRecordFileName) + QLatin1Char('*')}, QDir::Files))
            folder.remove(file);
        data.rmdir(account);  // the account's folder too, when nothing else is kept there
    }
}

// Settings, the schedule and (unless a harness brings its own) virtual time, and no check-in
// records yet.
class PromotionsWorld {
public:
    explicit PromotionsWorld(bool ownTime = true)
    {
        forgetCheckIns();
        pavo::test::useSettingsIn(dir.path());
        notifications = std::make_shared<DesktopLocalNotifications>(dir.filePath("LocalNotifications.plist"));
        LocalNotificationService::install(notifications);
        notifier = std::make_shared<RecordingNotifier>();
        DesktopNotifier::install(notifier);
        if (ownTime) {
            time.emplace(at(2026, 3, 2, 12, 0));
            clock = time->clock;
            scheduler = time->scheduler;
        }
    }
    ~PromotionsWorld()
    {
        notifications->stop();
        LocalNotificationService::install(nullptr);
        DesktopNotifier::install(nullptr);
        pavo::test::dropSettings();
    }
    PromotionsWorld(const PromotionsWorld&) = delete;
    PromotionsWorld& operator=(const PromotionsWorld&) = delete;

    static void signIn(const QString& id)
    {
        settings::accountId.setValue(id);
        settings::accountPassword.setValue(QStringLiteral("secret"));
    }

    QTemporaryDir dir;
    std::shared_ptr<DesktopLocalNotifications> notifications;
    std::shared_ptr<RecordingNotifier> notifier;
    std::optional<pavo::test::VirtualTime> time;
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
        pavo::test::pointClientAt(server);
    }
    ~PromotionsServer()
    {
        server.stop();
        pavo::test::forgetServer();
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
