/*
 * Converts loosely typed reply values by switching on the type the QVariant holds. integerValue(),
 * text(), map() and list() are lenient and fall back to 0 or an empty value, while resultCode() is
 * strict and reports failure, so a broken reply can't pass for result 0. propertyListSafe() walks
 * nested values and drops what it can't keep.
 */
#include "core/ReplyValue.h"

#include <cmath>

qint64 ReplyValue::integerValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The bounds lie just inside the qint64 range and are tested before the cast, which is
        // undefined beyond it. Fractions are cut towards zero: -3.9 gives -3.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return qint64(d);
    }
    case QMetaType::QString:
        return integerOfText(v.toString());
    default:
        return 0;
    }
}

qint64 ReplyValue::integerOfText(QStringView s)
{
    // Skips leading spaces, takes one sign and stops at the first non-digit: " -12ab" gives -12,
    // and "abc" gives 0.
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    qint64 sign = 1;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        sign = s[i++] == u'-' ? -1 : 1;
    qint64 n = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (n > 922337203685477580LL)
            break;  // saturate rather than overflow
        n = n * 10 + (s[i++].unicode() - '0');
    }
    return sign * n;
}

QString ReplyValue::text(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull() ? QString("") : v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without exponent or fraction, so 42.0 gives "42"; others
        // keep up to 15 significant digits, as in "2.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QString("1") : QString("0");
    default:
        return QString("");
    }
}

QVariantMap ReplyValue::map(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList ReplyValue::list(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

bool ReplyValue::resultCode(const QVariantMap& reply, qint64* code)
{
    const QVariant v = reply.value("result");
    bool ok = false;
    qint64 n = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        n = v.toLongLong();
        ok = true;
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A fraction is refused, not cut: 0.5 would otherwise become 0 and read as success.
        ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
        n = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::QString:
        // The whole text must be a number once trimmed: " 0 " is accepted, but "0abc" and "" fail,
        // unlike in integerOfText().
        n = v.toString().trimmed().toLongLong(&ok, 10);
        break;
    default:
        break;
    }
    // *code is written on success only, so a caller's preset value survives a failure; a null
    // `code` just asks whether there is one.
    if (ok && code)
        *code = n;
    return ok;
}

bool ReplyValue::resultIs(const QVariantMap& reply, qint64 code)
{
    qint64 n = 0;
    return resultCode(reply, &n) && n == code;
}

QVariant ReplyValue::propertyListSafe(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            // Works depth first: {"a":null,"b":[1,null]} becomes {"b":[1]}. A container left empty
            // is still valid and stays, and list entries after a dropped one move up.
            const QVariant c = propertyListSafe(it.value());
            if (c.isValid())
                out.insert(it.key(), c);
        }
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& e : v.toList()) {
            const QVariant c = propertyListSafe(e);
            if (c.isValid())
                out << c;
        }
        return out;
    }
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v;
    default:
        return {};
    }
}
