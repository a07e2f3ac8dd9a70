#pragma once
// Every step of the tour, in the order a subscriber would meet them: the steps files of the
// screen groups (steps/), run in the order of the tour's list (TourGroups.def).

#include "localplatform/demo/DemoConfiguration.h"

#include <QString>

#include <functional>
#include <vector>

class TourDriver;

namespace localplatform {
class ApiServer;
}

struct TourContext {
    // Launches the client; false (with why) when it cannot.
    std::function<bool(QString* why)> launch;
    // The demo account, as the login screen takes it.
    QString account, password;
    // The number the tour calls (the far end answers and echoes).
    QString calledNumber = QStringLiteral("13800138000");
    // The demo operator's API server (the contact backup's steps read what it received).
    localplatform::ApiServer* platform = nullptr;
    // Ends the client and launches it again on a data folder of its own, as on a new
    // machine (the registration steps start logged out); false (with why) when it cannot.
    std::function<bool(QString* why)> relaunchFresh;
    // The password in the demo operator's last SMS to a number ("" when none was sent).
    std::function<QString(const QString& number)> smsPasswordTo;
    // The verification code in the demo operator's last SMS to a number ("" when none).
    std::function<QString(const QString& number)> smsCodeTo;
    // The demo operator sends a row of its push list to the demo account: the push's id ("" for
    // no such row); and whether the platform heard that a push was opened.
    std::function<QString(const QString& row)> sendPush;
    std::function<bool(const QString& id)> pushOpened;
    // Whether the client is signed in (the groups of TOUR_GROUP need it).
    std::function<bool()> signedIn;
    // The demo account's number and password as they stand now (the steps change them).
    std::function<QString()> demoNumber, demoPassword;
    // The demo operator's console (localplatform/demo/DemoConfiguration.h): whether it
    // publishes its tariff page, whether it shows the functions hidden under review.
    std::function<void(bool on)> publishTariffPage, showHiddenFunctions;
    // The demo operator's console: a new version announced (offered, or forced on every
    // client), the certificate of the clients running out (DemoConfiguration.h).
    std::function<void(localplatform::DemoConfiguration::Update update)> announceUpdate;
    std::function<void(bool on)> expireCertificate;
    // The exit status the running client asked for (a forced update ends it), else -1.
    std::function<int()> clientTermination;
    // The voice proxy the client's probes should choose, "HOST:PORT" ("" without one).
    std::function<QString()> fasterVoiceProxy;
    // The demo operator's console: the QQ identities bound to its own accounts let go.
    std::function<void()> releaseQQBindings;
    // Ends the client and starts it again on the same data folder, as a person quits it and
    // starts it again; false (with why) when it cannot.
    std::function<bool(QString* why)> relaunch;
};

// A group of the tour's list (TourGroups.def): its entry, which returns false to stop the tour.
struct TourGroup {
    const char* name;
    bool (*entry)(TourDriver& tour, const TourContext& context);
    bool needsSignIn;
};
const std::vector<TourGroup>& tourGroups();

// Runs every step; the driver counts what failed. A group that needs a signed-in client
// while there is none is not run: one line names every such group from there on.
void runTourSteps(TourDriver& tour, const TourContext& context);
