#pragma once

// The world of a More-group test: a settings store and credential file of its own, virtual
// time from a fixed moment (unless a UI harness brings its own), recorded analytics, and an
// account signed in.
#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"
#include "support/VirtualTime.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace more_test {

class MoreWorld {
public:
    explicit MoreWorld(bool ownTime = true)
    {
        EXPECT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        if (ownTime) {
            time.emplace(QDateTime(QDate(2026, 3, 2), QTime(12, 0), QTimeZone("Asia/Shanghai")));
            clock = time->clock;
            scheduler = time->scheduler;
        }
    }
    ~MoreWorld()
    {
        Analytics::install(nullptr);
        pavo::test::dropSettings();
    }
    MoreWorld(const MoreWorld&) = delete;
    MoreWorld& operator=(const MoreWorld&) = delete;

    static void signIn(const QString& id, const QString& password = QStringLiteral("123456"))
    {
        PublicFunction::setLocalDataString(id, AccountRecord::kAccountId);
        PublicFunction::setLocalDataString(password, AccountRecord::kPassword);
    }
    QString credentialsFile() const { return dir.filePath("cred.plist"); }
    QString settingsFile() const { return dir.filePath("settings.plist"); }

    QTemporaryDir dir;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::optional<pavo::test::VirtualTime> time;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
};

} // namespace more_test
