#pragma once

#include "core/NotificationNames.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The balance screen apart from its views: its feature flags, the rows it shows while the
// wallet reply (request type 11) is awaited, after a transport failure and after a
// success, and which replies leave the rows as they are.
//
// A reply is read defensively: entries of "packagelist" and "coupon_info" that are not
// objects are left out (and not counted), and a field of the wrong type reads as absent.
namespace BalanceFlow {

inline constexpr int kRequestType = 11;
inline constexpr const char* kReplyNotification = notificationNames::searchBalanceFinish;

// Row tags (3 is not used).
enum Row { AccountRow = 0, PhoneRow = 1, MoneyRow = 2, ValidDateRow = 4, VipRow = 5, PackagesRow = 6, CouponsRow = 7 };

inline constexpr char kUnbound[] = "未绑定";
inline constexpr char kNotVip[] = "您还不是VIP用户";
inline constexpr char kPackagesText[] = "套餐：点击查看详情";
inline constexpr int kVipDateLength = 10;

// The entry "ios_query_balance" of the packaged "ios_function_more": each flag is on when
// its value is the text "1".
struct Flags {
    bool tariff = false;           // "ios_balance_tariff": the "资费" bar button
    bool limit = false;            // "ios_balance_limit": the account-validity row
    bool vipLimit = false;         // "ios_balance_vipLimit": the VIP row
    bool packageLeftTime = false;  // "ios_package_leftTime": the packages row
    bool ticket = false;           // "ios_balance_ticket": the footer's two buttons
    bool tipsView = false;         // "ios_balance_tipsView": the tip strip in the footer

    // From the entry of the configuration section ("ios_function_more" / "ios_query_balance").
    static Flags fromEntry(const QVariantMap& queryBalance);
};

struct RowText {
    int tag = -1;
    QString text;
    bool operator==(const RowText& other) const = default;
};

// What a reply does to the screen: new rows, and the packages and coupons the two detail
// rows open (empty unless their row is shown).
struct Rebuilt {
    QList<RowText> rows;
    QVariantList packages;
    QVariantList coupons;
};

// The rows shown while the first reply is awaited: account, phone and balance with the
// string table's "waiting"; validity when "ios_balance_limit" is on and, only then, the
// VIP row when "ios_balance_vipLimit" is on.
QList<RowText> waitingRows(const Flags& flags);

// The rows a reply gives: for result 0 the reply's account; for 9999 (the transport
// failed) the stored account id and phone and "no_network" for the rest; nothing (the
// rows stay) for any other result or a reply without an integer "result".
std::optional<Rebuilt> rebuild(const QVariantMap& reply, const Flags& flags, const QString& storedAccountId,
                               const QString& storedMobile);

// The VIP row's value: "您还不是VIP用户" as it is, else the first 10 characters of the date,
// nothing when it is shorter (a list or an object reads as nothing).
QString vipText(const QVariant& vipValidTime);
// The objects of a reply's list; anything else in it, or a value that is no list, is absent.
QVariantList objectsOf(const QVariant& list);
// A reply's field as text: texts as they are, numbers in decimal; anything else (a list, an
// object, a boolean, null) is absent and reads as "".
QString fieldText(const QVariant& value);
// A reply's field as an integer: numbers, and the leading digits of texts; anything else 0.
qint64 fieldInteger(const QVariant& value);

} // namespace BalanceFlow
