#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// The payment wallet's kit, as the client uses it: an order whose text the partner signs,
// RSA with SHA-1 signing and checking, the hand-over of a signed order to the wallet
// program, and the reading of the wallet's return to the client's own URL scheme.
//
// On the wire. The wallet is opened at "alipay://alipayclient/?<JSON>" with
// {"requestType":"SafePay","fromAppUrlScheme":<scheme>,"dataString":<payment text>}
// (the JSON percent-escaped). It returns at "<scheme>://safepay/?<JSON>" with
// {"resultStatus":<code>,"memo":<message>,"result":<result string>,"sign":<signature of
// the result string by the wallet's key>}; 9000 is a completed payment.

// One wallet order: the fields the partner sets, and its text (`key="value"` pairs joined
// by "&"; "%" and '"' in a value are percent-escaped so that the text reads back).
struct WalletOrder {
    QString partner, seller, tradeNO, productName, productDescription, amount, notifyURL;

    QString description() const;
    // The fields of an order or payment text by key ("out_trade_no", "subject"...);
    // nullopt when the text is not one.
    static std::optional<QVariantMap> fieldsOf(const QString& text);
};

// RSA (PKCS #1 v1.5) with SHA-1 over the text's UTF-8 bytes; the signature in base64. Keys
// are PEM, or their bare base64 body (PKCS #8 or PKCS #1 private keys, X.509 public keys).
// Nothing here logs a key or a signed text.
namespace WalletCrypto {
// The signature, or a null text when the key cannot sign.
QString sign(const QString& text, const QString& privateKey);
bool verify(const QString& text, const QString& signature, const QString& publicKey);
} // namespace WalletCrypto

// What the wallet answered when it returned to the client.
struct WalletResult {
    int statusCode = 0;
    QString statusMessage;
    QString resultString;
    QString signString;

    // The return URL of a result for `scheme` (what a wallet opens).
    QString returnURL(const QString& scheme) const;
    // The result a return URL carries; nullopt when the URL is not a wallet's return.
    static std::optional<WalletResult> fromReturnURL(const QString& url);
};

class WalletService {
public:
    // What the payment call answers.
    enum PayAnswer { HandedOver = 0, NotInstalled = 1, Refused = 2 };
    static constexpr char kWalletScheme[] = "alipay";

    virtual ~WalletService() = default;

    // Hands a payment text to the wallet program, which returns to `scheme`. An empty
    // payment text (an order that could not be signed) is refused.
    virtual int payOrder(const QString& paymentText, const QString& scheme) = 0;
    // The wallet's place to get it from when it is missing.
    virtual QString downloadURL() const;

    // The address the wallet program is opened with.
    static QString walletURL(const QString& paymentText, const QString& scheme);
    // The payment text and return scheme of such an address; nullopt when it is not one.
    static std::optional<std::pair<QString, QString>> paymentOfWalletURL(const QString& url);

    static WalletService& shared();
    // Installs the process-wide service; null restores the desktop one.
    static void install(std::shared_ptr<WalletService> service);
};

// The desktop: the wallet is the program the desktop registers for "alipay:" addresses
// (found through the XDG MIME associations); it is started with the wallet address.
class DesktopWalletService final : public WalletService {
public:
    int payOrder(const QString& paymentText, const QString& scheme) override;
};

// Keeps what it was handed, for tests; answers as told.
class RecordingWalletService final : public WalletService {
public:
    struct Payment {
        QString paymentText, scheme;
    };
    int payOrder(const QString& paymentText, const QString& scheme) override;
    int answer = HandedOver;
    QList<Payment> payments;
};
