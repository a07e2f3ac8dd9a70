#pragma once

#include "core/NotificationNames.h"

#include <QString>
#include <QVariantMap>

// What the registration screens decide without a view: the input checks (each failure the
// text of its message box, null when the input passes), the data of request types 2 and 3
// with every value escaped on its own (type 7's is the account record's), and how a phone
// registration's reply reads.
class RegistFlow {
public:
    RegistFlow() = delete;

    static constexpr int kPhoneRegisterType = 2;
    static constexpr int kEmailRegisterType = 3;
    static constexpr int kCardRegisterType = 6;
    static constexpr int kLoginType = 7;
    static constexpr const char* kPhoneRegisterFinish = notificationNames::phoneRegisterFinish;
    static constexpr const char* kEmailRegisterFinish = notificationNames::emailRegisterFinish;
    static constexpr const char* kCardRegisterFinish = notificationNames::paycardRegisterFinish;
    static constexpr const char* kPhoneLoginFinish = notificationNames::phoneLoginFinish;

    // A mobile number: 11 characters ("input_right_phone"), all digits ("input_legal_phone").
    static QString phoneProblem(const QString& number);
    // An e-mail registration: an address ("input_email_tip") with "@" ("input_right_email"),
    // a password of 6 to 16 characters ("input_right_pwd").
    static QString emailProblem(const QString& address, const QString& password);
    // The second step's login: an account ("please_putin" + software name +
    // "input_account"; any form), a password ("input_pwd") of 6 to 16 characters.
    static QString secondStepProblem(const QString& account, const QString& password, const QString& softwareName);

    // Type 2: "phone=%@&device_id=%@&ptype=%@".
    static QString phoneRegisterData(const QString& number);
    // Type 3: "account=%@&passwd=%@&device_id=%@&ptype=%@", the password RC4-enciphered
    // (upper-case hex) under `key` (the stored "kPublicKey"). Null without a key: nothing
    // may be sent then.
    static QString emailRegisterData(const QString& address, const QString& password, const QString& key);

    // How a registration reply ends the progress indicator.
    struct Reply {
        enum class Kind { NoResult, Failed, Succeeded };
        Kind kind;
        QString text;    // what the indicator shows
        double seconds;  // how long it shows it
    };
    // Type 2: the reply's "reason", or "regist_success" / "regist_fail" when it has none; a
    // reply without "result" fails with "regist_fail" too, so the indicator always ends.
    static Reply phoneRegisterReply(const QVariantMap& reply);
    static constexpr double kSuccessSeconds = 2.0;
    static constexpr double kFailureSeconds = 1.0;
    // The second step follows a phone registration's success after this delay.
    static constexpr qint64 kSecondStepDelayMs = 2000;

    // After a phone registration: the country, whether it is China, the typed number under
    // "mobile". No account id, no password: the SMS brings that.
    static void storePhoneRegistration(const QString& countryCode, const QString& countryName, const QString& number);
};
