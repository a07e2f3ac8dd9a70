#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The keys and constants the client shares with the platform's servers: the request
// signing keys, the number-fetch endpoint and its signing constant, the address-list key
// and the host of the network test. They come from the packaged operator configuration
// (section "ios_server_security" of "OEMConfigure"), never from code, so that a brand
// can carry its own and tests can use theirs.
class ServerSecurity {
public:
    static constexpr int kSignKeyCount = 14;

    QStringList signKeys;       // 14 keys; index 1 to 13 picks that key, any other the last
    QString getNumHost;         // number-fetch host
    int getNumPort = 8081;
    QString getNumSignKey;      // 12-character constant appended before hashing
    QString addressListKey;     // RC4 key of the API-server address list
    QStringList netTestHosts;   // hosts pinged to tell a dead network from dead servers

    // Reads a configuration section; missing members stay empty. `error` says what is
    // missing when the section cannot sign requests.
    static ServerSecurity fromSection(const QVariantMap& section, QString* error = nullptr);

    // The configuration in use: the installed one, else the packaged section (read once).
    static ServerSecurity current();
    // Tests and embedders install their own; nullopt returns to the packaged one (re-read).
    static void install(std::optional<ServerSecurity> security);

    // The signing key of an index as bytes; empty when the table is incomplete.
    QByteArray signKey(int index) const;
    bool canSign() const { return signKeys.size() == kSignKeyCount; }
};
