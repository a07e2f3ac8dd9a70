/*
 * Builds and signs payment orders, carries them to a wallet program as a URL and reads the answer
 * that comes back as another URL. A WalletOrder is written out as key="value" text, WalletCrypto
 * signs text with an RSA key, and payOrder() wraps the payment text and the caller's scheme as
 * percent-encoded JSON in the wallet's address. The answer has the same shape under the caller's
 * scheme; fromReturnURL() only unpacks it, and checking a signature is left to verify(). The
 * service that pays is one process-wide object that can be replaced, for example by the recording
 * one, which opens nothing.
 */
#include "platform/WalletService.h"

#include "platform/XdgApplications.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcWallet, "pavo.wallet")

namespace {

// ---- the order text ----

QString escapeValue(const QString& v)
{
    // The percent sign goes first, or the one in a fresh %22 would be escaped again. No raw quote
    // is left, so fieldsOf() can take the next quote as the value's end.
    QString out = v;
    out.replace(u'%', QLatin1String("%25"));
    out.replace(u'"', QLatin1String("%22"));
    return out;
}

QString unescapeValue(const QString& v)
{
    // The reverse order of escapeValue(): a literal %22 was written as %2522, which the first step
    // leaves alone and the second turns back into %22. Swapped, the steps would yield a quote.
    QString out = v;
    out.replace(QLatin1String("%22"), QLatin1String("\""));
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}

// ---- keys ----

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The DER bytes of a key text: a PEM body, or bare base64.
QByteArray derOf(const QString& text)
{
    // Lines that start with five dashes are the PEM frame and are skipped; the rest is joined, so
    // line breaks within the base64 do not matter.
    QByteArray body;
    for (const QString& line : text.split(u'\n')) {
        const QString l = line.trimmed();
        if (!l.startsWith(QLatin1String("-----")))
            body += l.toLatin1();
    }
    body.replace(' ', QByteArray());
    return QByteArray::fromBase64(body);
}

Key privateKeyOf(const QString& text)
{
    // The decoder moves p past what it has read, so p is a separate pointer and `der` must outlive
    // the call. The Key owns the result and is null when the text holds no readable key.
    const QByteArray der = derOf(text);
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // PKCS #8 and PKCS #1 alike.
    EVP_PKEY* key = der.isEmpty() ? nullptr : d2i_AutoPrivateKey(nullptr, &p, der.size());
    return Key(key, EVP_PKEY_free);
}

Key publicKeyOf(const QString& text)
{
    const QByteArray der = derOf(text);
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // This decoder expects a SubjectPublicKeyInfo structure, the content of a "PUBLIC KEY" PEM
    // block.
    EVP_PKEY* key = der.isEmpty() ? nullptr : d2i_PUBKEY(nullptr, &p, der.size());
    return Key(key, EVP_PKEY_free);
}

// Guards the installed pointer, not the calls made on the service.
std::mutex& serviceMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<WalletService>& installedWallet()
{
    static std::shared_ptr<WalletService> s;
    return s;
}

QString percentJson(const QJsonObject& o)
{
    // The encoding leaves ASCII only, so the Latin-1 conversion loses nothing, and quotes, "&" or
    // "#" in the JSON cannot break up the URL.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))));
}

// The JSON object after "?" of an address with the given start; nullopt otherwise.
std::optional<QJsonObject> jsonAfter(const QString& url, const QString& start)
{
    // Case is ignored since a URL's scheme and host may come back in another case; just the length
    // of `start` is then cut off.
    if (!url.startsWith(start, Qt::CaseInsensitive))
        return std::nullopt;
    const QByteArray json = QByteArray::fromPercentEncoding(url.mid(start.size()).toLatin1());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// ---- WalletOrder ----

QString WalletOrder::description() const
{
    // The order of the fields is fixed and is part of the text: a signature covers these exact
    // bytes, so moving a field changes the signature. Empty fields are still written, as key="".
    const std::pair<const char*, QString> fields[] = {
        {"partner", partner},
        {"seller_id", seller},
        {"out_trade_no", tradeNO},
        {"subject", productName},
        {"body", productDescription},
        {"total_fee", amount},
        {"notify_url", notifyURL},
        {"service", QStringLiteral("mobile.securitypay.pay")},
        {"payment_type", QStringLiteral("1")},
        {"_input_charset", QStringLiteral("utf-8")},
    };
    QStringList parts;
    for (const auto& [key, value] : fields)
        parts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(key), escapeValue(value));
    return parts.join(u'&');
}

std::optional<QVariantMap> WalletOrder::fieldsOf(const QString& text)
{
    // For a="1"&b="2" the first round finds eq = 1 and close = 4, stores a = 1 and steps over the
    // "&" to i = 6. Searching for =" from the key on keeps "=" signs inside a value, such as
    // base64 padding, from being taken for a separator. A repeated key keeps its last value.
    QVariantMap out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1String("=\""), i);
        if (eq < 0)
            return std::nullopt;
        const qsizetype close = text.indexOf(u'"', eq + 2);
        if (close < 0)
            return std::nullopt;
        out.insert(text.mid(i, eq - i), unescapeValue(text.mid(eq + 2, close - eq - 2)));
        i = close + 1;
        if (i < text.size()) {
            if (text[i] != u'&')
                return std::nullopt;
            ++i;
        }
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// ---- WalletCrypto ----

namespace WalletCrypto {

QString sign(const QString& text, const QString& privateKey)
{
    // Every failure returns an empty string, so the caller must test for it before using the
    // signature.
    const Key key = privateKeyOf(privateKey);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        qCWarning(lcWallet) << "the order signing key cannot be read";
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray data = text.toUtf8();
    // The first EVP_DigestSign call, without a buffer, only reports the room needed; the second
    // signs and sets the real length. A 2048-bit key gives 256 bytes, or 344 base64 characters.
    size_t len = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                       data.size()) != 1)
        return {};
    QByteArray sig(qsizetype(len), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), data.size()) != 1)
        return {};
    sig.resize(qsizetype(len));
    return QString::fromLatin1(sig.toBase64());
}

bool verify(const QString& text, const QString& signature, const QString& publicKey)
{
    const Key key = publicKeyOf(publicKey);
    const QByteArray sig = QByteArray::fromBase64(signature.toLatin1());
    if (!key || sig.isEmpty())
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray data = text.toUtf8();
    // Just 1 means a match; a mismatch gives 0 and an error may be negative, so testing for
    // non-zero would accept errors.
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), sig.size(),
                            reinterpret_cast<const unsigned char*>(data.constData()), data.size()) == 1;
}

} // namespace WalletCrypto

// ---- WalletResult ----

QString WalletResult::returnURL(const QString& scheme) const
{
    QJsonObject o{{QStringLiteral("resultStatus"), statusCode},
                  {QStringLiteral("memo"), statusMessage},
                  {QStringLiteral("result"), resultString},
                  {QStringLiteral("sign"), signString}};
    return scheme + QStringLiteral("://safepay/?") + percentJson(o);
}

std::optional<WalletResult> WalletResult::fromReturnURL(const QString& url)
{
    // At least one character must stand before "://". The expected start is built from that
    // scheme, so any scheme passes and the caller decides whether it is its own.
    const qsizetype colon = url.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return std::nullopt;
    const auto o = jsonAfter(url, url.left(colon) + QStringLiteral("://safepay/?"));
    // The status must be a JSON number, as returnURL() writes it; a quoted "9000" is refused.
    // Missing text fields become empty strings instead.
    if (!o || !o->value(QStringLiteral("resultStatus")).isDouble())
        return std::nullopt;
    WalletResult r;
    r.statusCode = o->value(QStringLiteral("resultStatus")).toInt();
    r.statusMessage = o->value(QStringLiteral("memo")).toString();
    r.resultString = o->value(QStringLiteral("result")).toString();
    r.signString = o->value(QStringLiteral("sign")).toString();
    return r;
}

// ---- WalletService ----

QString WalletService::downloadURL() const { return QStringLiteral("https://www.alipay.com/"); }

QString WalletService::walletURL(const QString& paymentText, const QString& scheme)
{
    // The scheme travels along so that the wallet knows which address to open with its answer.
    // paymentOfWalletURL() reads the same three keys back, so both must change together.
    QJsonObject o{{QStringLiteral("requestType"), QStringLiteral("SafePay")},
                  {QStringLiteral("fromAppUrlScheme"), scheme},
                  {QStringLiteral("dataString"), paymentText}};
    return QLatin1String(kWalletScheme) + QStringLiteral("://alipayclient/?") + percentJson(o);
}

std::optional<std::pair<QString, QString>> WalletService::paymentOfWalletURL(const QString& url)
{
    const auto o = jsonAfter(url, QLatin1String(kWalletScheme) + QStringLiteral("://alipayclient/?"));
    if (!o || o->value(QStringLiteral("requestType")).toString() != QLatin1String("SafePay"))
        return std::nullopt;
    return std::make_pair(o->value(QStringLiteral("dataString")).toString(),
                          o->value(QStringLiteral("fromAppUrlScheme")).toString());
}

WalletService& WalletService::shared()
{
    // Made on first use, also after install() was given null. The reference holds as long as that
    // service stays installed.
    std::lock_guard lk(serviceMutex());
    auto& s = installedWallet();
    if (!s)
        s = std::make_shared<DesktopWalletService>();
    return *s;
}

void WalletService::install(std::shared_ptr<WalletService> service)
{
    std::lock_guard lk(serviceMutex());
    installedWallet() = std::move(service);
}

int DesktopWalletService::payOrder(const QString& paymentText, const QString& scheme)
{
    // Checked before the arguments, so without a wallet even an empty order answers NotInstalled.
    if (!XdgApplications::handlerFor(QLatin1String(kWalletScheme)).isValid())
        return NotInstalled;
    if (paymentText.isEmpty() || scheme.isEmpty())
        return Refused;
    QString why;
    if (!XdgApplications::openUrl(walletURL(paymentText, scheme), &why)) {
        qCWarning(lcWallet).noquote() << "the wallet did not start:" << why;
        return Refused;
    }
    // Says only that the wallet was started with the order; whether it was paid is told by the
    // return URL.
    return HandedOver;
}

int RecordingWalletService::payOrder(const QString& paymentText, const QString& scheme)
{
    // Records each call, empty arguments included, and returns the preset answer.
    payments.append({paymentText, scheme});
    return answer;
}
