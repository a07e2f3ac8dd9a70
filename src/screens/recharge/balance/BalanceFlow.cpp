/*
 * Turns wallet replies into the balance screen's rows, with no view code and no state kept between
 * calls. Flags are read from the configuration entry first and passed to both row builders.
 * waitingRows gives the rows before a reply; rebuild then returns a full replacement set, or
 * nullopt when the present rows are to stay. Reply fields pass through fieldText or objectsOf, so
 * a wrongly typed field leaves an empty value or no row.
 */
#include "screens/recharge/balance/BalanceFlow.h"

#include "core/ReplyValue.h"
#include "platform/Resources.h"

using Resources::localized;

namespace BalanceFlow {

namespace {

// A key missing from the entry reads as empty text, so its flag is off; a boolean true is off as
// well, since fieldText drops booleans.
bool on(const QVariantMap& entry, const char* key)
{
    return fieldText(entry.value(QString::fromLatin1(key))) == QLatin1String("1");
}

// A label of the string table followed directly by its value.
RowText row(int tag, const char* label, const QString& value)
{
    return {tag, localized(label) + value};
}

// The rows that need no reply: account, phone and balance, then validity and VIP by the
// flags (the VIP row only with the validity row), each with its label and `value` where
// the reply's text would be.
QList<RowText> placeholderRows(const Flags& flags, const QString& account, const QString& phone, const QString& value)
{
    QList<RowText> rows{row(AccountRow, "query_balance_account", account), row(PhoneRow, "query_balance_phone", phone),
                        row(MoneyRow, "query_balance_money", value)};
    if (flags.limit) {
        rows << row(ValidDateRow, "query_balance_valid_date", value);
        if (flags.vipLimit)
            rows << row(VipRow, "query_balance_vip", value);
    }
    return rows;
}

QString phoneOrUnbound(const QString& phone) { return phone.isEmpty() ? QString::fromUtf8(kUnbound) : phone; }

} // namespace

Flags Flags::fromEntry(const QVariantMap& e)
{
    Flags f;
    f.tariff = on(e, "ios_balance_tariff");
    f.limit = on(e, "ios_balance_limit");
    f.vipLimit = on(e, "ios_balance_vipLimit");
    f.packageLeftTime = on(e, "ios_package_leftTime");
    f.ticket = on(e, "ios_balance_ticket");
    f.tipsView = on(e, "ios_balance_tipsView");
    return f;
}

QList<RowText> waitingRows(const Flags& flags)
{
    const QString waiting = localized("waiting");
    return placeholderRows(flags, waiting, waiting, waiting);
}

QString fieldText(const QVariant& value)
{
    // Booleans are sorted out before the conversion, so that true can't show up as text in a row.
    return value.typeId() == QMetaType::Bool ? QString("") : ReplyValue::text(value);
}

qint64 fieldInteger(const QVariant& value)
{
    // A boolean true gives 0, not 1.
    return value.typeId() == QMetaType::Bool ? 0 : ReplyValue::integerValue(value);
}

QString vipText(const QVariant& vipValidTime)
{
    const QString text = fieldText(vipValidTime);
    // This text has 9 characters, one below kVipDateLength, so the length test below would blank
    // it if it came first.
    if (text == QString::fromUtf8(kNotVip))
        return text;
    // "2030-01-31 23:59:59" is cut to "2030-01-31", while "2030-1-1", with 8 characters, gives an
    // empty value.
    return text.size() >= kVipDateLength ? text.left(kVipDateLength) : QString("");
}

QVariantList objectsOf(const QVariant& list)
{
    QVariantList objects;
    for (const QVariant& v : ReplyValue::list(list))
        if (v.typeId() == QMetaType::QVariantMap)
            objects << v;
    return objects;
}

std::optional<Rebuilt> rebuild(const QVariantMap& reply, const Flags& flags, const QString& storedAccountId,
                               const QString& storedMobile)
{
    qint64 result = -1;
    if (!ReplyValue::resultCode(reply, &result))
        return std::nullopt;
    // Packages and coupons stay empty here, matching the absence of their rows.
    if (result == 9999) {
        Rebuilt r;
        r.rows = placeholderRows(flags, storedAccountId, phoneOrUnbound(storedMobile), localized("no_network"));
        return r;
    }
    if (result != 0)
        return std::nullopt;

    Rebuilt r;
    auto text = [&](const char* key) { return fieldText(reply.value(QString::fromLatin1(key))); };
    // The money row must stay third: the tour's balanceShown looks at index 2 for the closing "元".
    // That sign is added even when "balance" is absent.
    r.rows << row(AccountRow, "query_balance_account", text("uid"))
           << row(PhoneRow, "query_balance_phone", phoneOrUnbound(text("phone")))
           << RowText{MoneyRow, localized("query_balance_money") + text("balance") + QStringLiteral("元")};
    if (flags.limit)
        r.rows << row(ValidDateRow, "query_balance_valid_date", text("valid_date"));
    // The VIP row follows its own flag once a reply is in, whatever the validity flag says.
    if (flags.vipLimit)
        r.rows << row(VipRow, "query_balance_vip", vipText(reply.value(QStringLiteral("vip_validtime"))));
    const QVariantList packages = objectsOf(reply.value(QStringLiteral("packagelist")));
    // The list is kept only together with its row, so with the flag off the packages are dropped
    // too.
    if (!packages.isEmpty() && flags.packageLeftTime) {
        r.packages = packages;
        r.rows << RowText{PackagesRow, QString::fromUtf8(kPackagesText)};
    }
    const QVariantList coupons = objectsOf(reply.value(QStringLiteral("coupon_info")));
    // No flag governs coupons. The count is taken after filtering: three entries of which one is
    // no object give "2个".
    if (!coupons.isEmpty()) {
        r.coupons = coupons;
        r.rows << RowText{CouponsRow, Resources::fillTemplate(QStringLiteral("%@：%@个"),
                                                              {localized("query_balance_coupon"),
                                                               QString::number(coupons.size())})};
    }
    return r;
}

} // namespace BalanceFlow
