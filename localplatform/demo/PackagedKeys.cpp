/*
 * Reads the client's keys and application ids out of the packaged property list OEMConfigure, each
 * function taking its values from nested maps of that list. A missing map, list or entry converts
 * to an empty one, so nothing here reports an error and a caller has to check what it got.
 */
#include "localplatform/demo/PackagedKeys.h"

#include "platform/Resources.h"

#include <QVariantMap>

namespace localplatform {

ApiServerKeys packaged_api_keys(std::string* addressListKey)
{
    const QVariantMap security =
        Resources::propertyList("OEMConfigure").toMap().value("ios_server_security").toMap();
    ApiServerKeys keys;
    for (const QVariant& k : security.value("sign_keys").toList())
        keys.signKeys.push_back(k.toString().toStdString());
    keys.getNumSignKey = security.value("getnum_sign_key").toString().toStdString();
    if (addressListKey)
        *addressListKey = security.value("address_list_key").toString().toStdString();
    return keys;
}

std::string packaged_password_key()
{
    const QVariantMap info = Resources::propertyList("OEMConfigure").toMap().value("ios_software_info").toMap();
    return info.value("ios_software_server_key").toString().toStdString();
}

PackagedClientIds packaged_client_ids()
{
    const QVariantMap config = Resources::propertyList("OEMConfigure").toMap();
    const QVariantMap share = config.value("ios_share_info").toMap();
    const QVariantMap pages = config.value("ios_webpage_security").toMap();
    // The order follows the fields of PackagedClientIds; all three are strings, so a swap would
    // compile unnoticed.
    return {share.value("ios_share_qq_app_id").toString().toStdString(),
            share.value("ios_share_app_key").toString().toStdString(),
            pages.value("ios_webpage_password_key").toString().toStdString()};
}

} // namespace localplatform
