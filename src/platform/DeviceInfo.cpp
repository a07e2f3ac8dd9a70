/*
 * Answers what the client asks about its machine: a stable id, the kind of network, the hardware
 * name and the SIM. The id is a keyed hash of the machine id file. The network kind comes from
 * Qt's backend when that knows the state, otherwise from the kernel's interface files. The SIM is
 * left to ModemManager, and a replaceable shared instance serves the callers.
 */
#include "platform/DeviceInfo.h"

#include "platform/Installed.h"
#include "platform/ModemManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QNetworkInformation>
#include <QThread>

#include <mutex>
#include <sys/utsname.h>

namespace {
Installed<DeviceInfo>& installedInfo()
{
    static Installed<DeviceInfo> info([] { return std::make_shared<LinuxDeviceInfo>(); });
    return info;
}

// A missing or unreadable file gives an empty result, which callers treat like an unknown value.
// Trimming removes the line end that these files carry, so that plain comparisons work.
QByteArray readTrimmed(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}
} // namespace

DeviceInfo& DeviceInfo::shared()
{
    return installedInfo().get();
}

void DeviceInfo::install(std::shared_ptr<DeviceInfo> info)
{
    installedInfo().install(std::move(info));
}

LinuxDeviceInfo::LinuxDeviceInfo(QString machineIdPath, QString netRoot)
    : machineIdPath_(std::move(machineIdPath)), netRoot_(std::move(netRoot))
{
}

QString LinuxDeviceInfo::deviceIdFromMachineId(const QByteArray& machineId)
{
    const QByteArray id = machineId.trimmed().toLower();
    // fromHex() skips characters that are not hex digits, so 32 characters with a stray one encode
    // back to a shorter text and are refused. Lower case comes first because toHex() writes lower
    // case.
    if (id.size() != 32 || QByteArray::fromHex(id).toHex() != id)
        return {};
    // The same construction as an application-specific machine id: HMAC-SHA256 keyed by
    // the machine id over the application's own id, cut to a version-4 UUID.
    static const QByteArray kAppId = QByteArray::fromHex("5c1f0e6a9b7d4e2f8a3c6d1b7e9f2a40");
    // Qt takes the message first and the key second. A change to either, or to the cut, would give
    // every machine a new device id.
    QByteArray h = QMessageAuthenticationCode::hash(kAppId, QByteArray::fromHex(id), QCryptographicHash::Sha256).left(16);
    // The next two lines set the UUID's version and variant bits and keep the rest of the hash: a
    // byte 6 of 0xAB becomes 0x4B, and a byte 8 of 0x1C becomes 0x9C.
    h[6] = char((h[6] & 0x0F) | 0x40);
    h[8] = char((h[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(h.toHex()).toUpper();
    return hex.mid(0, 8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" + hex.mid(20, 12);
}

QString LinuxDeviceInfo::deviceId() const
{
    QByteArray raw = readTrimmed(machineIdPath_);
    // The second path is tried only when the first gives nothing; a malformed first file leads to
    // a null id.
    if (raw.isEmpty())
        raw = readTrimmed("/var/lib/dbus/machine-id");
    return deviceIdFromMachineId(raw);
}

namespace {
// Qt's network information, where a backend (NetworkManager) answers: loaded once, on the
// application's thread. Null when there is none.
QNetworkInformation* qtNetworkInformation()
{
    static std::once_flag once;
    static QNetworkInformation* info = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    // This check stands before call_once, so a call made too early or from another thread does not
    // use up the single attempt to load.
    if (!app || QThread::currentThread() != app->thread())
        return info;
    std::call_once(once, [] {
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability |
                                                       QNetworkInformation::Feature::TransportMedium))
            info = QNetworkInformation::instance();
    });
    return info;
}
} // namespace

NetworkKind LinuxDeviceInfo::network() const
{
    // Any other root, such as a test's fixture tree, skips Qt and is judged by its files alone.
    if (QNetworkInformation* info = netRoot_ == "/sys/class/net" ? qtNetworkInformation() : nullptr) {
        // An unknown state falls through to the kernel's files instead of counting as offline.
        if (info->reachability() != QNetworkInformation::Reachability::Unknown) {
            if (info->reachability() != QNetworkInformation::Reachability::Online &&
                info->reachability() != QNetworkInformation::Reachability::Site &&
                info->reachability() != QNetworkInformation::Reachability::Local)
                return NetworkKind::None;
            if (info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
                return NetworkKind::Cellular;
            // Every medium but cellular ends here, including one that the backend cannot name.
            return NetworkKind::LocalWifi;
        }
    }
    // No backend: read the interfaces' states from the kernel.
    bool cellular = false;
    const QDir root(netRoot_);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (name == "lo")
            continue;
        const QString dir = root.filePath(name);
        const QByteArray state = readTrimmed(dir + "/operstate");
        const QByteArray carrier = readTrimmed(dir + "/carrier");
        // Some drivers never report an operational state and leave it at "unknown"; then the
        // carrier flag decides.
        const bool up = state == "up" || (state == "unknown" && carrier == "1");
        if (!up)
            continue;
        // ARPHRD types: 1 Ethernet (also Wi-Fi), 512 PPP, 519 raw IP (cellular modems).
        const QByteArray type = readTrimmed(dir + "/type");
        const bool wwan = name.startsWith("wwan") || name.startsWith("ppp") || type == "512" || type == "519";
        // Cellular is only noted, as a later interface may still be wired or Wi-Fi, which wins.
        // With wwan0 and wlan0 both up the answer is LocalWifi, in whatever order they are listed.
        if (wwan)
            cellular = true;
        else
            return NetworkKind::LocalWifi;
    }
    return cellular ? NetworkKind::Cellular : NetworkKind::None;
}

QString LinuxDeviceInfo::platformString() const
{
    struct utsname u {};
    if (uname(&u) != 0)
        return {};
    return QString::fromUtf8(u.machine);
}

std::optional<SimInfo> LinuxDeviceInfo::sim() const
{
    return ModemManager::shared().sim();
}
