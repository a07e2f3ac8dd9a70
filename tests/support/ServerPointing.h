#pragma once

#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "localplatform/api/ApiServer.h"

#include <QString>
#include <QStringList>

namespace pavo::test {

// How much of the client a test points at a loopback API server made with the test keys:
// its requests (signed with the server's keys, sent to its address with the brand and
// gateway kinds start-up seeds), or everything start-up sets (also the number service's key
// and address, the address list's key, the network test's host, the phone type, version
// and invitation way).
enum class Pointing { Requests, Everything };

// Installs the client's security for `server` and seeds the standard settings store (one
// must be in place) to reach it; `forgetServer` returns to the packaged security. The
// benchmarks point the client the same way (it needs no test framework).
inline void pointClientAt(const localplatform::ApiServer& server, Pointing how = Pointing::Requests)
{
    const localplatform::ApiServerKeys keys = localplatform::ApiServer::testKeys();
    ServerSecurity security;
    for (const auto& k : keys.signKeys)
        security.signKeys << QString::fromStdString(k);
    settings::mainServerAddress.setValue(QString::fromStdString(server.baseUrl()));
    settings::brandId.setValue(QStringLiteral("pavo"));
    settings::agwAnType.setValue(QStringLiteral("1"));
    settings::agwKnType.setValue(QStringLiteral("1"));
    if (how == Pointing::Everything) {
        security.getNumSignKey = QString::fromStdString(keys.getNumSignKey);
        security.getNumHost = QStringLiteral("127.0.0.1");
        security.getNumPort = server.port();
        security.addressListKey = QStringLiteral("list-key-of-test!");
        security.netTestHosts = QStringList{QStringLiteral("127.0.0.1")};
        settings::phoneType.setValue(QStringLiteral("iphone-app"));
        settings::version.setValue(QStringLiteral("2.4.1"));
        settings::invitedWay.setValue(QStringLiteral("ad"));
    }
    ServerSecurity::install(security);
}

inline void forgetServer() { ServerSecurity::install(std::nullopt); }

} // namespace pavo::test
