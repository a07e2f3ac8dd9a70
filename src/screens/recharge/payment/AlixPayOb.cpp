/*
 * Builds a wallet order, signs its text and hands both to the wallet program, then reads the URL
 * the wallet comes back with into a single text. The two halves share no state: a return is judged
 * by its own status and signature, not against the kept trade number.
 */
#include "screens/recharge/payment/AlixPayOb.h"

#include "core/ReplyValue.h"
#include "platform/Resources.h"
#include "platform/WalletService.h"

int AlixPayOb::requestAlixPay(const QString& amount, const QString& scheme, const QString& orderId,
                              const QString& backUrl, const QString& privateKey, const QString& seller,
                              const QString& partner)
{
    WalletOrder order;
    order.partner = partner;
    order.seller = seller;
    order.tradeNO = orderId;
    order.productName = QString::fromUtf8(kProductName);
    order.productDescription = Resources::fillTemplate(QString::fromUtf8(kDescriptionFormat), {amount});
    order.amount = QString::number(ReplyValue::integerValue(amount));
    order.notifyURL = backUrl;
    tradeNO_ = orderId;

    const QString orderSpec = order.description();
    const QString signedString = WalletCrypto::sign(orderSpec, privateKey);
    QString payment;
    // With no signature the payment text stays empty, but payOrder is still called and its answer
    // is what the caller gets.
    if (!signedString.isEmpty())
        payment = QStringLiteral("%1&sign=\"%2\"&sign_type=\"%3\"").arg(orderSpec, signedString, QStringLiteral("RSA"));
    const int answer = WalletService::shared().payOrder(payment, scheme);
    // Any answer besides these two counts as handed over, so callers have three values to handle.
    return answer == WalletService::NotInstalled || answer == WalletService::Refused ? answer
                                                                                      : WalletService::HandedOver;
}

QString AlixPayOb::handleOpenAppWithURL(const QString& url, const QString& publicKey) const
{
    const auto result = WalletResult::fromReturnURL(url);
    if (!result)
        return QString("");
    // The status decides first: the signature is checked for status 9000 alone, and any other
    // status gives the wallet's own message.
    if (result->statusCode != kPaidStatus)
        return result->statusMessage;
    return WalletCrypto::verify(result->resultString, result->signString, publicKey)
               ? QString::fromUtf8(kVerifiedText)
               : QString::fromUtf8(kSignErrorText);
}
