/*
 * Turns an operator card's kind and typed text into the texts its form shows, limits a brand-card
 * password, and adds up accepted cards in CardPayment. Spaces serve display alone, so they are
 * stripped before a text is counted or regrouped. The functions keep no state; the running amounts
 * live in CardPayment.
 */
#include "screens/recharge/cards/CardFlow.h"

#include "platform/Resources.h"

namespace CardFlow {

OperatorCardKind operatorCardKind(const QString& kind)
{
    if (kind == QLatin1String("701"))
        return {QStringLiteral("yd"), QStringLiteral("yd_tip"), QStringLiteral("RechargeInputPage_Click_YdSureBtn"), 0, 0};
    if (kind == QLatin1String("702"))
        return {QStringLiteral("lt"), QStringLiteral("lt_tip"), QStringLiteral("RechargeInputPage_Click_LtSureBtn"), 15, 19};
    if (kind == QLatin1String("703"))
        return {QStringLiteral("dx"), QStringLiteral("dx_tip"), QStringLiteral("RechargeInputPage_Click_DxSureBtn"), 19, 18};
    return {QString(), QString(), QStringLiteral("RechargeInputPage_Click_DxSureBtn"), 0, 0};
}

QString withoutSpaces(const QString& text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

QString regroup(const QString& typed)
{
    const QString bare = withoutSpaces(typed);
    const qsizetype n = bare.size();
    if (n < 4)
        return bare;
    QString grouped;
    for (qsizetype at = 0; at + 4 <= n; at += 4)
        grouped += bare.mid(at, 4) + u' ';
    // The trailing space goes only when nothing follows it: a pasted number that ends in a
    // part group keeps its last space.
    const QString rest = bare.mid(n - n % 4);
    // Typing the 8th digit gives "1234 5678 " (10) against 9 typed, so the space goes. Deleting
    // the 5 from "1234 5" leaves "1234 " (5 against 5), so the space stays; the next deletion
    // leaves "1234", and then it is trimmed.
    if (rest.isEmpty() && grouped.size() >= typed.size() + 1) {
        while (!grouped.isEmpty() && grouped.back().isSpace())
            grouped.chop(1);
    }
    return grouped + rest;
}

QString counterText(const QString& kind, CardField field, const QString& fieldText)
{
    const OperatorCardKind k = operatorCardKind(kind);
    const bool number = field == CardField::Number;
    const QString title = Resources::localizedString(number ? QStringLiteral("card_number") : QStringLiteral("card_pwd"));
    const int expected = number ? k.numberLength : k.passwordLength;
    if (expected == 0)
        return title;
    return QStringLiteral("%1%2/%3").arg(title).arg(withoutSpaces(fieldText).size()).arg(expected);
}

QString progressText(const QString& moneyStr, int goods, int paid)
{
    return Resources::fillTemplate(
        Resources::localizedString(QStringLiteral("tip_Format")),
        {moneyStr, QString::number(goods), QString::number(paid), QString::number(goods - paid)});
}

bool CardPayment::accept()
{
    paid_ += kCardValue;
    // An overshoot also covers the goods and is dropped by the reset: goods 250 with 200 paid
    // reaches 300, and both amounts return to 0. With 100 paid before, 50 would still be missing.
    if (goods_ - paid_ >= 1)
        return false;
    goods_ = paid_ = 0;
    return true;
}

LimitedText limitBrandPassword(const QString& typed)
{
    if (typed.size() < kBrandPasswordLimit)
        return {typed, false};
    return {typed.left(kBrandPasswordLimit), true};
}

} // namespace CardFlow
