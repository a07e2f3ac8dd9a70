#pragma once

#include "platform/DeviceInfo.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The machine's cellular modem, through ModemManager on the D-Bus system bus: the SIM in
// the first modem that has one (its operator's country and network codes) and SMS sent
// from that modem. A machine without a bus, without ModemManager or without a modem has no
// SIM and sends nothing.
//
// What is asked of ModemManager: org.freedesktop.DBus.ObjectManager.GetManagedObjects at
// /org/freedesktop/ModemManager1 (the modems with their "Sim", "Manufacturer" and "Model"),
// the SIM's "OperatorIdentifier" ("46000": MCC then MNC), and for a message
// org.freedesktop.ModemManager1.Modem.Messaging.Create({"number", "text"}) followed by
// org.freedesktop.ModemManager1.Sms.Send on the path it answers.
class ModemManager {
public:
    static constexpr char kService[] = "org.freedesktop.ModemManager1";
    static constexpr char kPath[] = "/org/freedesktop/ModemManager1";
    // How long a question to ModemManager may take before the answer counts as none.
    static constexpr int kQueryTimeoutMs = 1500;
    static constexpr int kSendTimeoutMs = 60000;

    struct Modem {
        QString path;
        QString name;  // manufacturer and model
        QString simPath;
        std::optional<SimInfo> sim;
        bool canMessage = false;
    };

    // On the system bus; with a connection name, on that connection (a bus of a test's own).
    explicit ModemManager(QString connectionName = QString());
    ~ModemManager();
    ModemManager(const ModemManager&) = delete;
    ModemManager& operator=(const ModemManager&) = delete;

    // The first modem that holds a SIM, else the first modem, asked anew (bounded by
    // kQueryTimeoutMs per question); nullopt without one. Main thread.
    std::optional<Modem> modem() const;
    std::optional<SimInfo> sim() const;

    // Sends one SMS from the modem; `done` runs once on the main thread with whether the
    // modem sent it (and why not).
    void sendSms(const QString& number, const QString& text, std::function<void(bool sent, const QString& error)> done);

    // "46000" as the country and network codes; nullopt for anything that is not 5 or 6 digits.
    static std::optional<SimInfo> simOfOperatorIdentifier(const QString& identifier);

    static ModemManager& shared();
    // Installs the process-wide one; null restores the system bus's.
    static void install(std::shared_ptr<ModemManager> modems);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
