/*
 * Turns a pay kind into its next step and its order text, and turns the platform's reply into the
 * action that follows. The functions keep nothing between calls; the one piece of state is the
 * kind held by PendingOrder, so sent() has to come before take() or the reply is ignored. For a
 * web payment take() draws the page address and the order number from the same "epayresult" tags.
 * The money helpers work in whole cents, so balances are compared without rounding.
 */
#include "screens/recharge/payment/PayTypeFlow.h"

#include "core/ReplyValue.h"
#include "core/WebServerController.h"

#include <QRegularExpression>
#include <QStringList>

namespace PayTypeFlow {

namespace {

// Percent-encoding works on the UTF-8 bytes and yields plain ASCII, so reading it as Latin-1 loses
// nothing.
QString escaped(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

// A quoted string of an old-style property list, without its quotes: backslash escapes
// (the C ones, three octal digits, "\U" and four hex digits) undone; nullopt when one is
// broken.
std::optional<QString> decodeQuoted(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            out += s[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none and
        // makes the text broken.
        if (++i == s.size())
            return std::nullopt;
        const QChar c = s[i];
        switch (c.unicode()) {
        case 'a': out += QChar(7); break;
        case 'b': out += QChar(8); break;
        case 'f': out += QChar(12); break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += QChar(11); break;
        case 'U': {
            bool ok = false;
            // Each escape gives one UTF-16 unit, so a character beyond U+FFFF arrives as two
            // escapes in a row. The length is checked as well because mid() returns less near the
            // end, and "41" alone would still parse as a number.
            const ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok || s.mid(i + 1, 4).size() != 4)
                return std::nullopt;
            out += QChar(code);
            i += 4;
            break;
        }
        default:
            if (c >= u'0' && c <= u'7') {
                int n = 0, digits = 0;
                while (digits < 3 && i < s.size() && s[i] >= u'0' && s[i] <= u'7') {
                    n = n * 8 + (s[i].unicode() - '0');
                    ++i, ++digits;
                }
                // The loop has stopped one past the last digit, and the outer for advances again;
                // without this step the next character would be lost. "\101B" gives 1*64 + 0*8 + 1
                // = 65, "A", and the "B" is kept.
                --i;
                out += QChar(n);
            } else {
                out += c;  // \" \' \\ and any other character stand for themselves
            }
        }
    }
    return out;
}

} // namespace

KindAction actionOfKind(const QString& kind)
{
    if (kind == QLatin1String("701") || kind == QLatin1String("702") || kind == QLatin1String("703"))
        return KindAction::OperatorCard;
    if (kind == QLatin1String("704") || kind == QLatin1String("707"))
        return KindAction::WalletOrder;
    if (kind == QLatin1String("705"))
        return KindAction::PluginOrder;
    return KindAction::Nothing;
}

QString analyticsEventOfKind(const QString& kind)
{
    if (kind == QLatin1String("701"))
        return QStringLiteral("RechargePage_Click_YdBtn");
    if (kind == QLatin1String("702"))
        return QStringLiteral("RechargePage_Click_LtBtn");
    if (kind == QLatin1String("703"))
        return QStringLiteral("RechargePage_Click_DxBtn");
    if (kind == QLatin1String("704") || kind == QLatin1String("707"))
        return QStringLiteral("RechargePage_Click_AlixpayBtn");
    if (kind == QLatin1String("705"))
        return QStringLiteral("RechargePage_Click_YinlianBtn");
    return QString("");
}

QString orderData(const QString& account, const QString& payType, const QString& goodsId, const QString& src,
                  const QString& cardNo, const QString& cardPwd)
{
    // All values go into one arg() call, which fills the places in a single pass. Chained calls
    // would take the "%26" of an escaped "&" for another place marker.
    return QStringLiteral("account=%1&paytype=%2&goodsid=%3&src=%4&wmlflag=%5&cardno=%6&cardpwd=%7&subbank=%8")
        .arg(escaped(account), escaped(payType), escaped(goodsId), escaped(src), QStringLiteral("n"), escaped(cardNo),
             escaped(cardPwd), QString(""));
}

QString walletOrderData(const QString& account, const QString& payKind, const QString& payType,
                        const QString& goodsId)
{
    // The plug-in kind sends its fixed pay type, whatever payType the caller passed; 704 and 707
    // send theirs. No card is involved, so the card fields get the filler values.
    const QString type = payKind == QLatin1String("705") ? QString::fromLatin1(kPluginPayType) : payType;
    return orderData(account, type, goodsId, QString::fromLatin1(kOrderSource), QString::fromLatin1(kFillerCardNo),
                     QString::fromLatin1(kFillerCardPwd));
}

QString walletAmount(const QString& moneyStr) { return QString::number(ReplyValue::integerValue(moneyStr)); }

QString replaceUnicode(const QString& text)
{
    QString s = text;
    // decodeQuoted knows the capital "\U" alone. The quotes get a backslash below, which decoding
    // takes off again, so a bare quote comes out unchanged.
    s.replace(QLatin1String("\\u"), QLatin1String("\\U"));
    s.replace(QLatin1String("\""), QLatin1String("\\\""));
    // One broken escape gives back the whole text as it came, never a half-decoded one.
    const std::optional<QString> decoded = decodeQuoted(s);
    if (!decoded)
        return text;
    QString out = *decoded;
    // Singly escaped "\r\n" is already a real CR and LF by now. This matches the four literal
    // characters that remain when the text was escaped twice, and makes them one line feed.
    out.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    return out;
}

QString webPayQuery(const QVariantList& tags)
{
    QStringList parts;
    for (const QVariant& t : tags) {
        const QVariantMap tag = ReplyValue::map(t);
        const QString name = replaceUnicode(ReplyValue::text(tag.value(QStringLiteral("name"))));
        const QString value = replaceUnicode(ReplyValue::text(tag.value(QStringLiteral("value"))));
        parts << name + u'=' + escaped(value);
    }
    return parts.join(u'&');
}

std::optional<QString> webPayURL(const QVariant& epayresult)
{
    const QVariantMap e = ReplyValue::map(epayresult);
    const QString method = ReplyValue::text(e.value(QStringLiteral("method")));
    if (e.isEmpty() || method != QLatin1String("get"))
        return std::nullopt;
    // Nothing is put between address and query, so the reply's "url" must already end in its "?".
    return ReplyValue::text(e.value(QStringLiteral("url"))) +
           webPayQuery(ReplyValue::list(e.value(QStringLiteral("tags"))));
}

QString webPayOrderId(const QVariant& epayresult)
{
    for (const QVariant& t : ReplyValue::list(ReplyValue::map(epayresult).value(QStringLiteral("tags")))) {
        const QVariantMap tag = ReplyValue::map(t);
        // The name is decoded as in webPayQuery, so both see the same tag; the first match wins.
        if (replaceUnicode(ReplyValue::text(tag.value(QStringLiteral("name")))) == QLatin1String(kWebPayOrderTag))
            return replaceUnicode(ReplyValue::text(tag.value(QStringLiteral("value"))));
    }
    return QString();
}

std::optional<qint64> centsOf(const QString& yuan)
{
    // Twelve digits at most keep the sum in cents well inside qint64. A bare trailing point passes
    // too: "30." is 3000.
    static const QRegularExpression money(QStringLiteral("^([0-9]{1,12})(?:\\.([0-9]{0,2}))?$"));
    const QRegularExpressionMatch m = money.match(yuan.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Padding then cutting gives exactly two digits: "25.8" has "8", then "800", then "80", so
    // 2580 cents.
    const QString fraction = (m.captured(2) + QStringLiteral("00")).left(2);
    return m.captured(1).toLongLong() * 100 + fraction.toLongLong();
}

std::optional<qint64> balanceCentsOf(const QVariantMap& reply)
{
    qint64 result = -1;
    if (!ReplyValue::resultCode(reply, &result) || result != 0)
        return std::nullopt;
    return centsOf(ReplyValue::text(reply.value(QStringLiteral("balance"))));
}

std::optional<qint64> balanceRise(std::optional<qint64> before, std::optional<qint64> after)
{
    if (!before || !after || *after <= *before)
        return std::nullopt;
    return *after - *before;
}

QString yuanOf(qint64 cents)
{
    // Expects zero or more, as centsOf and balanceRise give. The padding keeps 3005 as "30.05",
    // not "30.5".
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

OrderReply PendingOrder::take(const QVariantMap& reply)
{
    OrderReply out;
    // Copied because the member is emptied before the kind is used to read the reply.
    const QString kind = kind_;
    if (actionOfKind(kind) != KindAction::WalletOrder && actionOfKind(kind) != KindAction::PluginOrder)
        return out;
    // Emptied before the result is looked at, so a failure ends the wait as well and a second
    // reply gets Ignore.
    kind_.clear();
    qint64 result = -1;
    if (!ReplyValue::resultCode(reply, &result) || result != 0) {
        out.action = OrderReply::ShowError;
        out.text = ReplyValue::text(reply.value(QStringLiteral("reason")));
        if (out.text.isEmpty())
            out.text = QString::fromUtf8(WebServerController::kFailureReason);
        return out;
    }
    if (kind == QLatin1String("705")) {
        out.action = OrderReply::StartPlugin;
        out.value = ReplyValue::text(reply.value(QStringLiteral("bankOrderId")));
    } else if (kind == QLatin1String("704")) {
        out.action = OrderReply::StartWallet;
        out.orderId = ReplyValue::text(reply.value(QStringLiteral("orderid")));
        out.value = ReplyValue::text(reply.value(QStringLiteral("notify_url")));
    } else {
        // The check at the top leaves just 707 here. An address that webPayURL can't give still
        // yields OpenWebPage, with an empty value the caller must test for.
        out.action = OrderReply::OpenWebPage;
        out.value = webPayURL(reply.value(QStringLiteral("epayresult"))).value_or(QString());
        out.orderId = webPayOrderId(reply.value(QStringLiteral("epayresult")));
    }
    return out;
}

} // namespace PayTypeFlow
