/*
 * Checks what the Linux device information derives from system files: a device id from the machine
 * id, and the kind of network from one folder per interface. The id is computed by a static
 * function on plain bytes, so those checks need no files. The network checks build a folder tree
 * per case and hand its root to the constructor in place of the system's.
 */
#include "platform/DeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// QFile does not create missing folders, hence the mkpath first. A failed ASSERT leaves only this
// helper, and its caller goes on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(DeviceInfo, DeviceIdIsAStableUpperCaseUuidThatHidesTheMachineId)
{
    const QByteArray machineId = "0123456789abcdef0123456789abcdef";
    // The first call adds a newline, as a line read from a file has; the same digits without it
    // must give the same id.
    QString id = LinuxDeviceInfo::deviceIdFromMachineId(machineId + "\n");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$").match(id).hasMatch()) << qPrintable(id);
    EXPECT_EQ(id, LinuxDeviceInfo::deviceIdFromMachineId(machineId));
    EXPECT_FALSE(id.remove('-').contains(QString(machineId).toUpper()));
    EXPECT_NE(id, LinuxDeviceInfo::deviceIdFromMachineId("fedcba9876543210fedcba9876543210"));
    // Empty, too short, and of the right length but with two letters that are no hex digits: each
    // gives a null id.
    for (const QByteArray& bad : {QByteArray(), QByteArray("short"), QByteArray("zz23456789abcdef0123456789abcdef")})
        EXPECT_TRUE(LinuxDeviceInfo::deviceIdFromMachineId(bad).isNull());
}

TEST(DeviceInfo, NetworkKindFromInterfaceStates)
{
    struct Iface {
        const char* name;
        const char* operstate;
        const char* carrier;
        const char* type;
    };
    struct Case {
        std::vector<Iface> ifaces;
        NetworkKind want;
    };
    // Cellular is the answer only when no other usable link is up: with wwan0 listed first and
    // eth0 also up, the result is still LocalWifi. Loopback alone counts as no network.
    const Case cases[] = {
        {{{"lo", "unknown", "1", "772"}}, NetworkKind::None},
        {{{"lo", "unknown", "1", "772"}, {"eth0", "up", "1", "1"}}, NetworkKind::LocalWifi},
        {{{"eth0", "down", "0", "1"}, {"wlan0", "up", "1", "1"}}, NetworkKind::LocalWifi},
        {{{"eth0", "down", "0", "1"}, {"wwan0", "up", "1", "519"}}, NetworkKind::Cellular},
        {{{"wwan0", "up", "1", "519"}, {"eth0", "up", "1", "1"}}, NetworkKind::LocalWifi},
        {{{"tun0", "unknown", "1", "65534"}}, NetworkKind::LocalWifi},
        {{{"eth0", "dormant", "0", "1"}}, NetworkKind::None},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        for (const Iface& i : c.ifaces) {
            writeFile(root.filePath(QString(i.name) + "/operstate"), i.operstate);
            writeFile(root.filePath(QString(i.name) + "/carrier"), i.carrier);
            writeFile(root.filePath(QString(i.name) + "/type"), i.type);
        }
        LinuxDeviceInfo info(root.filePath("machine-id"), root.path());
        EXPECT_EQ(info.network(), c.want) << c.ifaces.size() << " " << c.ifaces.back().name;
    }
}

TEST(DeviceInfo, PlatformStringIsTheHardwareName)
{
    LinuxDeviceInfo info;
    EXPECT_FALSE(info.platformString().isEmpty());
    EXPECT_FALSE(info.sim().has_value());
}
