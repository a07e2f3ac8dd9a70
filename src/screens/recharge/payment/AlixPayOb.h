#pragma once

#include <QString>

// One wallet payment: builds and signs the wallet order for an order the platform has
// created, hands it to the wallet program, and reads the wallet's return into the text the
// pay-type screen compares with its success text. The pay-type screen keeps the object
// until its next wallet payment, so the return is read by the object that made the order.
class AlixPayOb {
public:
    static constexpr char kProductName[] = "充值";
    static constexpr char kDescriptionFormat[] = "充值%@";
    static constexpr char kVerifiedText[] = "正在为您核实支付情况，请在2分钟后查询余额";
    static constexpr char kSignErrorText[] = "签名错误";
    static constexpr int kPaidStatus = 9000;

    // 0 the order went to the wallet program, 1 there is none, 2 it refused the order.
    // The order text carries the partner's values and is never logged.
    int requestAlixPay(const QString& amount, const QString& scheme, const QString& orderId, const QString& backUrl,
                       const QString& privateKey, const QString& seller, const QString& partner);
    // "" when the URL is no wallet return; the wallet's message for a status other than
    // 9000; else the verified or the signature-error text.
    QString handleOpenAppWithURL(const QString& url, const QString& publicKey) const;

    // The trade number of the last order (empty before one).
    QString tradeNO() const { return tradeNO_; }

private:
    QString tradeNO_;
};
