#pragma once

#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"

#include <QString>

#include <memory>
#include <string>

namespace pavo::test {

// The demo operator made with the packaged keys, which the client (its packaged security put
// back here) signs for; with `passwordKey` also the packaged password key, for the services
// that read a password. The caller starts it.
inline std::unique_ptr<localplatform::DemoOperator> packagedDemo(bool passwordKey = false)
{
    ServerSecurity::install(std::nullopt);
    std::string listKey;
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    return std::make_unique<localplatform::DemoOperator>(keys, listKey,
                                                         passwordKey ? localplatform::packaged_password_key() : std::string());
}

// The demo's API server alone, without its SIP side.
inline localplatform::DemoOperator::Options withoutSip()
{
    localplatform::DemoOperator::Options options;
    options.sip = false;
    return options;
}

// What the client's requests to the demo's API need in the standard settings store (one must
// be in place): its address, the brand and the gateway kinds; with `device` also the phone
// type and version; with `signedIn` the demo account's id and password.
struct DemoClient {
    bool device = false;
    bool signedIn = false;
};
inline void pointClientAtDemo(const localplatform::DemoOperator& demo, DemoClient client = {})
{
    seed(settings::mainServerAddress.key(), QString::fromStdString(demo.apiUrl()));
    settings::brandId.setValue(QStringLiteral("pavo"));
    settings::agwAnType.setValue(QStringLiteral("1"));
    settings::agwKnType.setValue(QStringLiteral("1"));
    if (client.device) {
        settings::phoneType.setValue(QStringLiteral("iphone-app"));
        settings::version.setValue(QStringLiteral("1"));
    }
    if (client.signedIn) {
        const localplatform::DemoAccount& account = localplatform::demo_account();
        seed(settings::accountId.key(), QString::fromStdString(account.uid));
        seed(settings::accountPassword.key(), QString::fromStdString(account.password));
    }
}

} // namespace pavo::test
