#pragma once

#include "core/AccountRecord.h"
#include "core/NotificationNames.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

// The caller-number display service without a view: request type 14 and its five
// operations, the service state a reply reports and how it is kept in
// "kUserOpenPhoneDisplayType", the texts of a reply, the switch page's table, the
// first-time confirmation and the renewal reminder.
class DisplayPhoneFlow {
public:
    DisplayPhoneFlow() = delete;

    static constexpr int kRequestType = 14;
    static constexpr const char* kFinishNotification = notificationNames::showPhoneFinish;
    // The account's key core names, forgotten at logout with the account's other keys.
    static constexpr const char* kStoredType = AccountRecord::kOpenPhoneDisplayType;
    static constexpr char kShowRenewStateFlag[] = "kShowRenewStateFlag";
    static constexpr char kCurrentStateIsOpen[] = "kCurrentStateIsOpen";
    static constexpr char kNetworkText[] = "您当前的网络不给力，请稍后再试";
    static constexpr char kBalanceText[] = "您的基本账户余额不足以开通此功能，建议您先去充值。";
    static constexpr char kExpiredText[] = "已过期";
    // The monthly price the first-time confirmation names.
    static constexpr char kMonthlyPrice[] = "6";

    enum class Operation { Search = 0, Open = 1, Cancel = 2, Stop = 3, Recover = 4 };
    // "operate=" and the operation's word.
    static QString requestData(Operation op);
    // The string-table key of the progress text while the operation runs.
    static const char* progressKey(Operation op);

    // The service as the server reports it: "status" 0 not opened, 1 on, 2 opened earlier
    // and now off; "flag" 2 auto-renewal on; "renewal_time" the validity text.
    struct State {
        int status = 0;
        int flag = 0;
        QString validTime;
        bool autoRenewal() const { return flag == 2; }
        bool operator==(const State&) const = default;
    };
    static State stateFromReply(const QVariantMap& reply);

    // "kUserOpenPhoneDisplayType" after a successful reply: status 0 "0", 1 "2", 2 "1",
    // anything else "0".
    static QString storedTypeOfStatus(int status);
    // Keeps what a successful reply said: the stored type, and the renewal reminder
    // re-armed while the service is on.
    static void remember(const State& state);
    // The state the stored text stands for: "1" state 2, "2" state 1, anything else 0.
    static int statusOfStoredType(const QString& stored);
    static int storedStatus();

    // A success shows the reply's reason with the "go_display" text turned into the
    // "come_display" text; a refusal its reason with every "去电" turned into "来电".
    static QString successText(const QString& reason);
    static QString refusalText(const QString& reason);

    // The switch page's table: state 0 one section with the service switch; states 1 and 2
    // the service switch, the auto-renewal switch with its footer, and the validity.
    struct Row {
        enum class Kind { Service, Renewal, ValidTime };
        Kind kind;
        QString title;
        bool on = false;
        QString validTime;
    };
    struct Section {
        QList<Row> rows;
        QString footer;
    };
    static QList<Section> sections(const State& state);
    static constexpr int kServiceSwitchTag = 2000;
    static constexpr int kRenewalSwitchTag = 2001;

    // The service switch moved: turning it off stops the service; turning it on opens it at
    // once unless the service was never opened, when the subscriber confirms first.
    struct ServiceMove {
        Operation op;
        bool confirmFirst;
    };
    static ServiceMove serviceSwitchMoved(bool on, int status);
    static Operation renewalSwitchMoved(bool on) { return on ? Operation::Recover : Operation::Cancel; }

    // The first-time confirmation's string-table key, by how the operator charges the
    // service ("ios_charge_account" of the "ios_outing_display" switch in
    // "ios_function_more": "balance", "free", else the base account).
    static const char* confirmationKey(const QVariantMap& functionMore);

    // Whether the renewal reminder is due: the service was opened (states 1 and 2), auto-
    // renewal is off, it was not shown for this lapse yet, and the validity says expired or
    // sorts before today ("yyyy-MM-dd"); never without a validity (a null text).
    static bool renewalDue(const State& state, const QDate& today, bool shownForThisLapse);
};
