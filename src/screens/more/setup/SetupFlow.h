#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// What the settings page decides without a view: its rows by the operator's switches and the
// account, the version it shows and whether it is newer than the installed one.
class SetupFlow {
public:
    SetupFlow() = delete;

    // Row tags.
    static constexpr int kDisplayPhoneRow = 20000;
    static constexpr int kCallTypeRow = 20001;
    static constexpr int kSecretPwdRow = 20002;
    static constexpr int kCheckVersionRow = 20004;
    static constexpr int kAboutRow = 20005;
    static constexpr int kWebsiteRow = 20006;

    // The switches of the settings page: direct entries of "ios_reward_setting" in the
    // operator configuration's "ios_function_more", each on when it is the text "1".
    struct Switches {
        bool outingDisplay = false;  // "ios_outing_display"
        bool calltypeSetup = false;  // "ios_calltype_setup"
        bool appUpdate = false;      // "ios_app_update"
        bool appAbout = false;       // "ios_app_about"
        bool appWebsite = false;     // "ios_app_website"
        bool appLogout = false;      // "ios_app_logout"
    };
    static Switches switches(const QVariantMap& functionMore);

    struct Account {
        bool isChina = false;
        QString mobile;
        bool signedIn = false;
    };
    // The row tags in display order: the caller-number display (switch, a Chinese account
    // with a bound phone), the dial mode (switch, a Chinese account), the privacy lock (a
    // signed-in account), the version check, the about page and the web site (switches).
    static QList<int> rows(const Switches& on, const Account& account);

    // Versions compare as numbers part by part ("1.10" > "1.9", "1.0" == "1"); a part that
    // is no number counts as 0.
    static int compareVersions(const QString& a, const QString& b);
    // What the version row shows: the announced version ("kUpdateVersion", else the
    // installed "kVersion") and whether it is newer than the installed one.
    struct Version {
        QString shown;
        bool isNewer = false;
    };
    static Version version(const QString& installed, const QString& announced);
};
