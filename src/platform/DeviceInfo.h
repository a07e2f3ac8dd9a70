#pragma once

#include <QString>

#include <memory>
#include <optional>

// The SIM card's mobile country and network codes.
struct SimInfo {
    QString mobileCountryCode;  // "460"
    QString mobileNetworkCode;  // "00"
};

enum class NetworkKind { None = 0, LocalWifi = 1, Cellular = 2 };

// What the client needs to know of the device it runs on.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // A stable identity of this installation's machine as an upper-case UUID text; null
    // when it cannot be read.
    virtual QString deviceId() const = 0;
    // Wired or Wi-Fi counts as the local Wi-Fi, a cellular link as cellular.
    virtual NetworkKind network() const = 0;
    // The hardware model text (the machine's hardware name).
    virtual QString platformString() const = 0;
    // The SIM card, when there is one.
    virtual std::optional<SimInfo> sim() const = 0;

    static DeviceInfo& shared();
    static void install(std::shared_ptr<DeviceInfo> info);  // null restores the real one
};

// The Linux desktop: machine id, /sys/class/net, uname; the SIM of a modem that
// ModemManager knows (ModemManager.h), none without one.
class LinuxDeviceInfo final : public DeviceInfo {
public:
    // Roots are parameters so tests can point them at a fixture tree.
    explicit LinuxDeviceInfo(QString machineIdPath = "/etc/machine-id", QString netRoot = "/sys/class/net");
    QString deviceId() const override;
    NetworkKind network() const override;
    QString platformString() const override;
    std::optional<SimInfo> sim() const override;

    // Derives the client's device id from a machine id text (32 hex digits): an
    // application-specific keyed hash, so the raw machine id never leaves the machine.
    static QString deviceIdFromMachineId(const QByteArray& machineId);

private:
    QString machineIdPath_;
    QString netRoot_;
};

// A device whose every answer is set by hand: tests, and demos of other devices.
class FixedDeviceInfo final : public DeviceInfo {
public:
    QString deviceId() const override { return deviceId_; }
    NetworkKind network() const override { return network_; }
    QString platformString() const override { return platform_; }
    std::optional<SimInfo> sim() const override { return sim_; }

    QString deviceId_ = "00000000-0000-4000-8000-000000000000";
    NetworkKind network_ = NetworkKind::LocalWifi;
    QString platform_ = "x86_64";
    std::optional<SimInfo> sim_;
};
