#pragma once

#include "localplatform/LocalPlatform.h"
#include "localplatform/api/ApiServer.h"
#include "core/ServerSecurity.h"
#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Records notifications of the given names, from any thread.
class NotificationLog {
public:
    explicit NotificationLog(const QStringList& names)
    {
        for (const QString& n : names)
            NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) {
                std::lock_guard<std::mutex> g(lock_);
                seen_.push_back(note);
            });
    }
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<Notification> all() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return seen_;
    }
    int count(const QString& name) const
    {
        std::lock_guard<std::mutex> g(lock_);
        int n = 0;
        for (const auto& s : seen_)
            n += s.name == name;
        return n;
    }
    QVariantMap last(const QString& name) const
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->name == name)
                return it->userInfo;
        return {};
    }

private:
    mutable std::mutex lock_;
    std::vector<Notification> seen_;
};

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
        ServerSecurity security;
        for (const auto& k : keys.signKeys)
            security.signKeys << QString::fromStdString(k);
        security.getNumSignKey = QString::fromStdString(keys.getNumSignKey);
        security.getNumHost = "127.0.0.1";
        security.getNumPort = server->port();
        security.addressListKey = "list-key-of-test!";
        security.netTestHosts = QStringList{"127.0.0.1"};
        ServerSecurity::install(security);
        seed("kMainServerAddress", QString::fromStdString(server->baseUrl()));
        seed("kBrandId", "pavo");
        seed("kPhoneType", "iphone-app");
        seed("kVersion", "2.4.1");
        seed("invited_way", "ad");
        seed("kAGWAnType", "1");
        seed("kAGWKnType", "1");
    }
    void TearDown() override
    {
        server->stop();
        ServerSecurity::install(std::nullopt);
        DeviceInfo::install(nullptr);
        pavo::test::dropSettings();
    }
    static void seed(const QString& key, const QString& value) { SettingsStore::standard().setValue(key, value); }
    void login(const std::string& uid, const std::string& password)
    {
        seed("xvid", QString::fromStdString(uid));
        seed("xvpsw", QString::fromStdString(password));
        server->setPassword(uid, password);
    }

    QTemporaryDir dir;
    std::shared_ptr<FixedDeviceInfo> device;
    ApiServerKeys keys;
    std::unique_ptr<TestApiServer> server;
};

} // namespace pavo::test
