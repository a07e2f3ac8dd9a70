#pragma once

#include "core/SettingKeys.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/api/ApiServer.h"
#include "platform/DeviceInfo.h"
#include "platform/SettingsStore.h"
#include "support/NotificationLog.h"
#include "support/ServerPointing.h"
#include "support/TestSettings.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pavo::test {

// The local platform's API server, by the names these tests know it.
using TestApiServer = localplatform::ApiServer;
using localplatform::ApiServerKeys;
using localplatform::ReceivedRequest;

// Runs the Qt event loop (HTTP replies arrive there) until `done` or the real time-out.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return pumpEventsUntil(done, nullptr, timeoutMs);
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// A running loopback API server, the client's security configuration set to the
// server's test keys and a fresh settings store seeded as start-up would.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        device = std::make_shared<FixedDeviceInfo>();
        DeviceInfo::install(device);
        keys = TestApiServer::testKeys();
        server = std::make_unique<TestApiServer>(keys);
        ASSERT_TRUE(server->start());
        pointClientAt(*server, Pointing::Everything);
    }
    void TearDown() override
    {
        server->stop();
        forgetServer();
        DeviceInfo::install(nullptr);
        pavo::test::dropSettings();
    }
    static void seed(const QString& key, const QString& value) { pavo::test::seed(key, value); }
    void login(const std::string& uid, const std::string& password)
    {
        seed(settings::accountId.key(), QString::fromStdString(uid));
        seed(settings::accountPassword.key(), QString::fromStdString(password));
        server->setPassword(uid, password);
    }

    QTemporaryDir dir;
    std::shared_ptr<FixedDeviceInfo> device;
    ApiServerKeys keys;
    std::unique_ptr<TestApiServer> server;
};

} // namespace pavo::test
