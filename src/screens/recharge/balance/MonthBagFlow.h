#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

// One entry of the packages and coupons screen: a package's or a coupon's lines.
class MonthBagRowNode {
public:
    QString title;                   // not shown
    QString name;                    // the package's or coupon's name
    QString validDate;               // "<start>至<end>"
    QString traceMinute;             // packages: "<n>分钟" left; coupons: the condition of use
    int callTime = 0;                // packages: the reply's "call_time"; below 0 hides the third line
    QString userState = QString(""); // coupons: the used or unused text
};

// One section of that screen: always one row here.
class MonthBagSectionNode {
public:
    QList<std::shared_ptr<MonthBagRowNode>> children;
};

// The packages and coupons screen apart from its views: the model built from the wallet
// reply's "packagelist" (type 0) or "coupon_info" (type 1), and what a tap on a row does.
// Entries that are not objects were left out by the balance screen; fields of the wrong
// type read as absent.
namespace MonthBagFlow {

enum Type { Packages = 0, Coupons = 1 };

inline constexpr char kTitle[] = "套餐详情";
inline constexpr char kMinutesFormat[] = "%@分钟";
inline constexpr char kPeriodFormat[] = "%@至%@";
inline constexpr char kSpecialPrefix[] = "0083";  // its time left counts in units of 120 s
inline constexpr char kUsedFlag[] = "y";
inline constexpr double kPackageRowHeight = 100;
inline constexpr double kCouponRowHeight = 120;

// The minutes left of a package: its seconds divided by 120 with the prefix "0083", by 60
// otherwise, truncated toward zero.
qint64 minutesLeft(qint64 seconds, const QString& prefix);

// One section of one row per object of the list, in order; nothing for an empty list.
QList<std::shared_ptr<MonthBagSectionNode>> build(const QVariantList& entries, int type);

// The title: the string table's "query_balance_month_bag" for packages,
// "query_balance_coupon" for coupons, "套餐详情" for anything else.
QString title(int type);
double rowHeight(int type);
// Whether a tap on the row opens the coupon page: an unused coupon.
bool opensCouponPage(const MonthBagRowNode& row, int type);

} // namespace MonthBagFlow
