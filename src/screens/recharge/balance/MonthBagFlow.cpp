/*
 * Turns the reply's entries into nodes whose texts are ready to show, and answers what the screen
 * asks about a type or a row. The functions keep no state, so the caller passes the type each
 * time. It must be the same one for build and for the later calls, because the type decides which
 * reply keys are read and what the row's texts mean.
 */
#include "screens/recharge/balance/MonthBagFlow.h"

#include "core/ReplyValue.h"
#include "screens/recharge/balance/BalanceFlow.h"
#include "platform/Resources.h"

#include <QVariantMap>

#include <algorithm>
#include <limits>

using Resources::localized;

namespace MonthBagFlow {

namespace {

QString textOf(const QVariantMap& e, const char* key) { return BalanceFlow::fieldText(e.value(QString::fromLatin1(key))); }
qint64 integerOf(const QVariantMap& e, const char* key) { return BalanceFlow::fieldInteger(e.value(QString::fromLatin1(key))); }

// Saturates instead of wrapping, so a huge call time cannot turn negative and hide the minutes.
// 3000000000 becomes 2147483647, where a plain 32-bit wrap would give -1294967296.
int clampedInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString period(const QVariantMap& e, const char* start, const char* end)
{
    return Resources::fillTemplate(QString::fromUtf8(kPeriodFormat), {textOf(e, start), textOf(e, end)});
}

} // namespace

// The division is between integers: 3599 seconds give 59 minutes, or 29 with the special prefix.
qint64 minutesLeft(qint64 seconds, const QString& prefix)
{
    return seconds / (prefix == QLatin1String(kSpecialPrefix) ? 120 : 60);
}

QList<std::shared_ptr<MonthBagSectionNode>> build(const QVariantList& entries, int type)
{
    QList<std::shared_ptr<MonthBagSectionNode>> sections;
    sections.reserve(entries.size());
    // The coupon texts of the string table, read once for the whole list.
    const QString condition = localized("coupon_use_condition");
    const QString used = localized("coupon_info_used");
    const QString unused = localized("coupon_info_unuse");
    for (const QVariant& v : entries) {
        const QVariantMap e = ReplyValue::map(v);
        auto row = std::make_shared<MonthBagRowNode>();
        // Every type other than Packages is read with the coupon keys.
        if (type == Packages) {
            row->name = textOf(e, "package_name");
            row->callTime = clampedInt(integerOf(e, "call_time"));
            row->validDate = period(e, "eff_time", "exp_time");
            row->traceMinute = Resources::fillTemplate(
                QString::fromUtf8(kMinutesFormat),
                {QString::number(minutesLeft(integerOf(e, "month_left_time"), textOf(e, "prefix")))});
        } else {
            row->name = textOf(e, "name");
            row->validDate = period(e, "start_time", "end_time");
            row->traceMinute = Resources::fillTemplate(condition, {QString::number(integerOf(e, "active_condition"))});
            // Only an exact "y" counts as used; any other text makes the coupon unused, which also
            // makes its row open a page.
            row->userState = textOf(e, "flag") == QLatin1String(kUsedFlag) ? used : unused;
        }
        auto section = std::make_shared<MonthBagSectionNode>();
        section->children << row;
        sections << section;
    }
    return sections;
}

QString title(int type)
{
    switch (type) {
    case Packages: return localized("query_balance_month_bag");
    case Coupons: return localized("query_balance_coupon");
    default: return QString::fromUtf8(kTitle);
    }
}

double rowHeight(int type) { return type == Coupons ? kCouponRowHeight : kPackageRowHeight; }

// The row keeps the state only as display text, so this comparison relies on the string table
// returning the same text as it did in build.
bool opensCouponPage(const MonthBagRowNode& row, int type)
{
    return type == Coupons && row.userState == localized("coupon_info_unuse");
}

} // namespace MonthBagFlow
