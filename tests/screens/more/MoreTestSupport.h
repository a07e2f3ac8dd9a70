#pragma once

// The world of a More-group test: a settings store and credential file of its own, virtual
// time from a fixed moment (unless a UI harness brings its own), recorded analytics, and an
// account signed in.
#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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
            clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(12, 0), QTimeZone("Asia/Shanghai")),
                                                  QTimeZone("Asia/Shanghai"));
            scheduler = std::make_shared<VirtualScheduler>(clock);
            Clock::install(clock);
            Scheduler::install(scheduler);
        }
    }
    ~MoreWorld()
    {
        if (clock) {
            Scheduler::install(nullptr);
            Clock::install(nullptr);
        }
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
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
};

} // namespace more_test
