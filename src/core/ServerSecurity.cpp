/*
 * Parses the operator's keys and hosts into a value object and hands out copies of the one in use.
 * Two process-wide slots sit behind one mutex: an installed configuration, which wins, and the
 * packaged one, parsed when first needed. Callers take a copy from current() and ask it for
 * signing keys without the lock, so a later install() does not change a copy already held.
 */
#include "core/ServerSecurity.h"

#include "platform/Resources.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcSecurity, "pavo.security")

namespace {
constexpr char kSection[] = "ios_server_security";

std::mutex& lock()
{
    static std::mutex m;
    return m;
}
std::optional<ServerSecurity>& installed()
{
    static std::optional<ServerSecurity> s;
    return s;
}
std::optional<ServerSecurity>& packaged()
{
    static std::optional<ServerSecurity> s;
    return s;
}

QStringList textList(const QVariant& v)
{
    QStringList out;
    for (const QVariant& e : v.toList())
        out << e.toString();
    return out;
}
} // namespace

ServerSecurity ServerSecurity::fromSection(const QVariantMap& section, QString* error)
{
    ServerSecurity s;
    s.signKeys = textList(section.value("sign_keys"));
    s.getNumHost = section.value("getnum_host").toString();
    bool ok = false;
    const int port = section.value("getnum_port").toInt(&ok);
    // Text that is not a number leaves ok false, and 0 or 65536 is out of range; either way the
    // port stays at 8081.
    if (ok && port > 0 && port < 65536)
        s.getNumPort = port;
    s.getNumSignKey = section.value("getnum_sign_key").toString();
    s.addressListKey = section.value("address_list_key").toString();
    s.netTestHosts = textList(section.value("net_test_hosts"));
    if (error) {
        error->clear();
        if (s.signKeys.size() != kSignKeyCount)
            *error = QString("\"sign_keys\" holds %1 keys, %2 needed").arg(s.signKeys.size()).arg(kSignKeyCount);
    }
    return s;
}

ServerSecurity ServerSecurity::current()
{
    std::lock_guard<std::mutex> g(lock());
    if (installed())
        return *installed();
    if (!packaged()) {
        const QVariantMap root = Resources::propertyList("OEMConfigure").toMap();
        QString error;
        // An incomplete section is kept too, so it is parsed and logged once, not on each call.
        packaged() = fromSection(root.value(kSection).toMap(), &error);
        if (!error.isEmpty())
            qCWarning(lcSecurity) << "operator configuration:" << error;
    }
    return *packaged();
}

void ServerSecurity::install(std::optional<ServerSecurity> security)
{
    std::lock_guard<std::mutex> g(lock());
    installed() = std::move(security);
    packaged().reset();
}

QByteArray ServerSecurity::signKey(int index) const
{
    if (!canSign())
        return {};
    // Index 1 gives element 0 and 13 gives element 12; 0, 14 or -5 gives element 13.
    const int i = (index >= 1 && index <= 13) ? index - 1 : kSignKeyCount - 1;
    return signKeys.at(i).toUtf8();
}
