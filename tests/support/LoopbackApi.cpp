#include "support/LoopbackApi.h"

#include "core/PublicFunction.h"
#include "core/ServerSecurity.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/UiHarness.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pavo::test {

using localplatform::ApiServer;

LoopbackApi::LoopbackApi(bool ownSettings) : ownSettings_(ownSettings)
{
    if (ownSettings_)
        pavo::test::useSettingsIn(dir_.path());
    device_ = std::make_shared<FixedDeviceInfo>();
    DeviceInfo::install(device_);
    server_ = std::make_unique<ApiServer>(ApiServer::testKeys());
    if (!server_->start())
        return;
    ServerSecurity security;
    for (const auto& k : ApiServer::testKeys().signKeys)
        security.signKeys << QString::fromStdString(k);
    security.getNumSignKey = QString::fromStdString(ApiServer::testKeys().getNumSignKey);
    security.getNumHost = QStringLiteral("127.0.0.1");
    security.getNumPort = server_->port();
    security.addressListKey = QStringLiteral("list-key-of-test!");
    security.netTestHosts = QStringList{QStringLiteral("127.0.0.1")};
    ServerSecurity::install(security);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QString>>{
             {"kMainServerAddress", QString::fromStdString(server_->baseUrl())},
             {"kBrandId", QStringLiteral("pavo")},
             {"kPhoneType", QStringLiteral("iphone-app")},
             {"kVersion", QStringLiteral("2.4.1")},
             {"invited_way", QStringLiteral("ad")},
             {"kAGWAnType", QStringLiteral("1")},
             {"kAGWKnType", QStringLiteral("1")}})
        PublicFunction::setLocalDataString(value, QString::fromLatin1(key));
    ok_ = dir_.isValid();
}

LoopbackApi::~LoopbackApi()
{
    server_->stop();
    ServerSecurity::install(std::nullopt);
    DeviceInfo::install(nullptr);
    if (ownSettings_)
        pavo::test::dropSettings();
}

bool LoopbackApi::pumpUntil(UiHarness& h, const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        h.settle();
    }
    return true;
}

} // namespace pavo::test
