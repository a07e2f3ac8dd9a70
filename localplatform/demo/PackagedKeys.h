#pragma once
// The signing keys of the packaged operator configuration, as the real client signs with
// them: what the demo operator checks when the client itself talks to it.

#include "localplatform/api/ApiServer.h"

#include <string>

namespace localplatform {

// The 14 signing keys and the number-fetch key; `addressListKey` (when given) gets the key of
// the enciphered address list. Fewer than 14 keys when the configuration holds no table.
ApiServerKeys packaged_api_keys(std::string* addressListKey = nullptr);
// The server key under which the client enciphers passwords (an e-mail registration's).
std::string packaged_password_key();

// Who the client is with the outside services: its QQ application id and the application
// key it gives the share and feedback services.
struct PackagedClientIds {
    std::string qqAppId;
    std::string appKey;
    // The key under which the addresses of the account's pages carry its password.
    std::string pageKey;
};
PackagedClientIds packaged_client_ids();

} // namespace localplatform
