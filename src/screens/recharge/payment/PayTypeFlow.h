#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// What the pay-type screen does apart from showing itself: what each pay kind leads to,
// the order request's data, and what an order reply asks for. No view here.
namespace PayTypeFlow {

inline constexpr int kOrderRequestType = 30;
inline constexpr char kOrderSource[] = "35";
inline constexpr char kPluginPayType[] = "19";
inline constexpr char kFillerCardNo[] = "012345678901234";
inline constexpr char kFillerCardPwd[] = "0123456789012345678";
inline constexpr char kPluginMode[] = "00";
inline constexpr char kWebPayTitle[] = "支付宝网页支付";

enum class KindAction { Nothing, OperatorCard, WalletOrder, PluginOrder };

// "701" to "703" operator cards, "704" and "707" wallet orders, "705" the plug-in.
KindAction actionOfKind(const QString& payKind);
// The event logged for a kind ("" for none).
QString analyticsEventOfKind(const QString& payKind);

// The type-30 data string. Every value is percent-escaped, so that a "&" or "=" in a card
// number or password stays inside its field.
QString orderData(const QString& account, const QString& payType, const QString& goodsId, const QString& src,
                  const QString& cardNo, const QString& cardPwd);
// The order of a wallet (704, 707) or plug-in (705) payment.
QString walletOrderData(const QString& account, const QString& payKind, const QString& payType,
                        const QString& goodsId);

// The amount a wallet order carries: the price without its fraction ("0.5" is "0").
QString walletAmount(const QString& moneyStr);

// A server text with "\uXXXX" escapes and "\r\n" pairs made readable.
QString replaceUnicode(const QString& text);
// The query of the wallet web page: "name=value" of each tag joined by "&", the value
// percent-escaped (reserved characters too).
QString webPayQuery(const QVariantList& tags);
// The wallet web page of a 707 reply's "epayresult"; nullopt unless its "method" is "get".
std::optional<QString> webPayURL(const QVariant& epayresult);
// The order a wallet web payment is for: the value of its "out_trade_no" tag, which the
// wallet's return to the client carries back; empty when the reply names none.
inline constexpr char kWebPayOrderTag[] = "out_trade_no";
QString webPayOrderId(const QVariant& epayresult);

// A payment whose page ended before it came back to the client (its process was killed
// after the pay tap, say): the platform may have been paid or not. Nothing but the platform
// knows, and none of its requests tells an order's state or a payment's record; the balance
// (request 11) tells only how far it moved since the page opened, whatever moved it (this
// payment, another recharge, a refund, a gift).
inline constexpr int kBalanceRequestType = 11;
// Money as the platform and the goods write it ("30", "25.80", "0.5"), in cents; nullopt for
// anything else (a sign, more than two decimals, letters, nothing).
std::optional<qint64> centsOf(const QString& yuan);
// The balance of a type-11 reply, in cents: nullopt unless its "result" is 0 and its
// "balance" is money.
std::optional<qint64> balanceCentsOf(const QVariantMap& reply);
// How far the balance rose between two replies, in cents: nullopt unless both are known
// and the later one is higher.
std::optional<qint64> balanceRise(std::optional<qint64> before, std::optional<qint64> after);
// Cents as the platform writes money: "30.00", "0.50".
QString yuanOf(qint64 cents);

// A type-30 reply, read for the pay kind that is waiting for it.
struct OrderReply {
    enum Action {
        Ignore,        // nobody waits, or the kind sends no order
        ShowError,     // the progress box shows `text` as an error for 2 s
        StartPlugin,   // the plug-in, with `value` the transaction number
        StartWallet,   // the wallet order, with `value` the notify URL and `orderId`
        OpenWebPage,   // the wallet web page, with `value` its address ("" for none) and `orderId`
    } action = Ignore;
    QString value, orderId, text;
};

// The pay kind that waits for an order reply. It is emptied when a reply is taken and when
// the request is stopped, so that a later type-30 reply (another screen's) starts nothing.
class PendingOrder {
public:
    void sent(const QString& payKind) { kind_ = payKind; }
    void stopped() { kind_.clear(); }
    bool isWaiting() const { return !kind_.isEmpty(); }
    QString kind() const { return kind_; }
    // A reply with no whole-number "result" is a failure with its reason, or the fixed
    // failure text.
    OrderReply take(const QVariantMap& reply);

private:
    QString kind_;
};

} // namespace PayTypeFlow
