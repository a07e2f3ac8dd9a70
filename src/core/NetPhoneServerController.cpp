/*
 * Carries a request from the stored settings to a delegate call. requestHttpServer records the
 * type; for a POST, formInputs snapshots the settings, formOf signs them and send posts the body,
 * while a GET carries its signature in the query. onResponse then leads through answered or
 * requestFailed to the delegate. Big forms and big replies detour through offMain, which does the
 * heavy half on a serial queue and the half that touches members on the main thread. type_ steers
 * address, signature, size cap and result check, so it must be set before a builder runs.
 */
#include "core/NetPhoneServerController.h"

#include "core/NetPhoneRequestType.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/ServerSecurity.h"
#include "core/make_request_sign.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcApi, "pavo.api")

namespace {

constexpr char kVersionSegment[] = "1.0";

// Fields whose values never reach the log: passwords, card numbers and PINs, receipts,
// tokens, codes, signatures and the address book.
const QSet<QString>& secretNames()
{
    // Shared by redactedForm and redactedReply, which compare whole names, case included. A new
    // request field or reply member that holds a secret needs its name added here.
    static const QSet<QString> names{"passwd", "old_passwd", "new_passwd", "pwd", "cardpwd", "cardkey", "cardno",
                                     "receipt", "accesstoken", "token", "tk", "sign", "code", "vcard_contacts",
                                     "xvpsw"};
    return names;
}

// Signing parameters as stored; an empty text keeps the shipped default of 1.
int storedInteger(const char* key, int fallback)
{
    // Trimming comes before the empty test, so a value of blanks alone also yields the fallback.
    const QString text = PublicFunction::getLocalStringDataValue(QString::fromLatin1(key)).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        return v;
    // Like the handset's integerValue: leading digits count, anything else reads as 0.
    int i = 0, sign = 1;
    // Reached when toInt refuses the whole text. "12ab" gives 12, "-3x" gives -3, and "abc" gives
    // 0 rather than the fallback.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        sign = text[i++] == '-' ? -1 : 1;
    qint64 n = 0;
    while (i < text.size() && text[i].isDigit() && n < 1000000000)
        n = n * 10 + text[i++].digitValue();
    return int(sign * n);
}

} // namespace

NetPhoneServerController::~NetPhoneServerController()
{
    *alive_ = false;
    // Cancels the HTTP request, whose callback holds a raw this. Work still on the queue is
    // dropped by the check in offMain; as that check runs on the main thread, destruction belongs
    // there too.
    stopRequest();
}

int NetPhoneServerController::signTypeFor(int serverType)
{
    // These two types are signed with the key even when an account is stored.
    if (serverType == kNetPhoneTypeLogin || serverType == kNetPhoneTypeDefaultConfig)
        return 0;
    // Both the id and the password must be stored: the form sends the first as "uid" and the
    // signature uses a digest of the second.
    const bool account = !PublicFunction::getLocalStringDataValue("xvid").isEmpty() &&
                         !PublicFunction::getLocalStringDataValue("xvpsw").isEmpty();
    return account ? 1 : 0;
}

bool NetPhoneServerController::missingResultIsSuccess(int serverType)
{
    return serverType == kNetPhoneTypeDefaultConfig || serverType == kNetPhoneTypeTemplateConfig ||
           serverType == kNetPhoneTypeGoodsConfig;
}

qint64 NetPhoneServerController::replyCapFor(int serverType)
{
    // Used twice, as the limit given to the HTTP client and as the figure in the too-large text,
    // so that the message matches the limit applied.
    return serverType == kNetPhoneTypeContactRecovery ? kMaxRestoreReplyBytes : HttpClient::kMaxReplyBytes;
}

void NetPhoneServerController::requestHttpServer(int method, int serverType, const QVariantMap& infoDic)
{
    // Set before either builder runs, because postAddress, formInputs and send read the type from
    // the member, not from an argument.
    type_ = serverType;
    if (method == 0)
        buildPostRequestWithDic(infoDic);
    else if (method == 1)
        buildGetRequestWithDic(infoDic);
}

QString NetPhoneServerController::addressPrefix(const QVariantMap& infoDic)
{
    // The key's presence decides, not its value: an empty "mainHttpServer" still replaces the
    // stored address. This aims a single request at another server without changing what is
    // stored.
    const QString server = infoDic.contains("mainHttpServer")
                               ? infoDic.value("mainHttpServer").toString()
                               : PublicFunction::getLocalStringDataValue("kMainServerAddress");
    // Server S and brand id B give "S/1.0/B". The three-argument form of arg substitutes in one
    // pass, so a percent sign inside a value is not taken for a marker.
    return QString("%1/%2/%3").arg(server, QString::fromLatin1(kVersionSegment),
                                   PublicFunction::getLocalStringDataValue("kBrandId"));
}

QUrl NetPhoneServerController::postAddress(const QVariantMap& infoDic) const
{
    return QUrl(NetPhoneRequestType::addressFor(type_, addressPrefix(infoDic)));
}

void NetPhoneServerController::buildPostRequestWithDic(const QVariantMap& infoDic)
{
    // Ends the previous request first and moves generation_ on, so that neither its reply nor its
    // queued work can reach the delegate as this one's.
    stopRequest();
    const QUrl url = postAddress(infoDic);
    qCInfo(lcApi).noquote() << "url =" << url.toString();
    // The settings are read here, on the main thread, even for a large form; the queue then works
    // from this copy alone.
    FormInputs in = formInputs(infoDic);
    // The size counts UTF-16 units of the unescaped data: 65,535 is still built and sent at once,
    // 65,536 goes to the queue.
    if (in.data.size() < kLargeDataChars) {
        send(url, formOf(in));
        return;
    }
    // The outer function runs on the queue and calls just the static formOf; the one it returns
    // runs on the main thread, where send may write requestId_.
    offMain([this, url, in = std::move(in)]() -> std::function<void()> {
        QByteArray body = formOf(in);
        return [this, url, body = std::move(body)] { send(url, body); };
    });
}

void NetPhoneServerController::send(const QUrl& url, const QByteArray& body)
{
    const HttpClient::Headers headers{{"Content-Type", "application/x-www-form-urlencoded"},
                                      {"Content-Length", QByteArray::number(body.size())}};
    // The id is kept so that stopRequest can cancel; the callback relies on that, since it
    // captures this without any lifetime check.
    requestId_ = HttpClient::shared().post(
        url, body, headers, kPostTimeoutMs, [this](const HttpResponse& r) { onResponse(r); }, replyCapFor(type_));
}

void NetPhoneServerController::offMain(std::function<std::function<void()>()> work)
{
    // Keeps isRunning true while no HTTP request exists, that is before a large form is sent or
    // after a large reply has arrived.
    preparing_ = true;
    // Both values are taken on the main thread and travel with the work; comparing them on return
    // shows whether the request is still the same one.
    const quint64 generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    // The requests' own thread: forms of megabytes are made and replies of megabytes read there.
    SerialQueue::shared(QStringLiteral("pavo-requests")).post([this, generation, alive, work = std::move(work)] {
        // Runs on the queue's thread, so the work must not touch members of this object, which may
        // change or be destroyed meanwhile.
        std::function<void()> then = work();
        Scheduler::shared().runOnMain([this, generation, alive, then = std::move(then)] {
            // The lifetime test has to stand first, because reading generation_ needs a living
            // object. The weak pointer expires when the destructor releases alive_.
            if (!alive.lock() || generation != generation_)
                return;  // stopped, replaced or gone meanwhile
            // Cleared before the call, since that call may start another request, whose own flag
            // would otherwise be wiped, or may destroy the object.
            preparing_ = false;
            then();  // may destroy this
        });
    });
}

QString NetPhoneServerController::signedTextOf(const QVariantMap& fields)
{
    // QVariantMap iterates in ascending key order by code unit, as the server sorts.
    QString text;
    // The fields a=1 and b=2 give "a=1b=2". Values go in unescaped, so the signature covers the
    // plain text and not the form's percent sequences.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        text += it.key() + "=" + it.value().toString();
    return text;
}

QString NetPhoneServerController::getURLKeySign(const QVariantMap& fields) const
{
    // Reads token and modes from the store at the time of the call, whereas formOf works from the
    // values captured in FormInputs.
    const QByteArray text = signedTextOf(fields).toUtf8();
    return make_request_sign(text, PublicFunction::getLocalStringDataValue("kAGWTkType").toUtf8(),
                             storedInteger("kAGWAnType", 1), storedInteger("kAGWKnType", 1));
}

QString NetPhoneServerController::getURLUidSign(const QVariantMap& fields) const
{
    const QString password = PublicFunction::getLocalStringDataValue("xvpsw");
    // The password's digest follows the last field directly, with no name or separator. formOf
    // does the same for signing type 1, so the two must change together.
    const QByteArray text = (signedTextOf(fields) + md5_hex(password.toUtf8())).toUtf8();
    return make_request_sign(text, PublicFunction::getLocalStringDataValue("kAGWTkType").toUtf8(),
                             storedInteger("kAGWAnType", 1), storedInteger("kAGWKnType", 1));
}

NetPhoneServerController::FormInputs NetPhoneServerController::formInputs(const QVariantMap& infoDic)
{
    // The member serves the signType accessor; the copy in the struct lets formOf run without
    // access to this object.
    signType_ = signTypeFor(type_);
    FormInputs in;
    in.signType = signType_;
    const QString pv = PublicFunction::getLocalStringDataValue("kPhoneType");
    const QString v = PublicFunction::getLocalStringDataValue("kVersion");
    const QString ts = QString::number(Clock::shared().now().toSecsSinceEpoch());
    // Seconds followed by a number from 0 to 99999 without padding: time 1700000000 and number 42
    // give "170000000042".
    const QString nonce = ts + QString::number(QRandomGenerator::global()->bounded(100000));
    const QString invitedby = PublicFunction::getLocalStringDataValue("kInviteNumber");
    const QString invitedway = PublicFunction::getLocalStringDataValue("invited_way");
    const QString authType = signType_ == 1 ? QString("uid") : QString("key");
    in.data = infoDic.value("data").toString();
    in.uid = PublicFunction::getLocalStringDataValue("xvid");

    // Leaves empty values out of the signed text, although the body still names them: without an
    // invite number the form carries "invitedby=" and the signed text has no such key.
    auto put = [&in](const char* key, const QString& value) {
        if (!value.isEmpty())
            in.fields.insert(QString::fromLatin1(key), value);
    };
    put("pv", pv);
    put("v", v);
    put("ts", ts);
    put("nonce", nonce);
    put("invitedby", invitedby);
    put("invitedway", invitedway);
    in.fields.insert("auth_type", authType);
    put("data", in.data);
    put("uid", in.uid);
    // Ends in "sign=" so that formOf can append the signature as it is. These strings reuse the
    // variables put in the signed fields, which keeps the time and nonce sent equal to those
    // signed.
    in.beforeSign = "pv=" + pv + "&v=" + v + "&ts=" + ts + "&nonce=" + nonce + "&invitedby=" + invitedby +
                    "&invitedway=" + invitedway + "&sign=";
    in.afterSign = "&auth_type=" + authType + "&";
    in.password = PublicFunction::getLocalStringDataValue("xvpsw");
    in.token = PublicFunction::getLocalStringDataValue("kAGWTkType").toUtf8();
    in.signMode = storedInteger("kAGWAnType", 1);
    in.keyIndex = storedInteger("kAGWKnType", 1);
    // Captured with the other inputs, so a form made later on the queue signs with the settings in
    // force when the request was started.
    in.security = ServerSecurity::current();
    return in;
}

// Static and fed by its argument alone, which is what allows a call from the main thread or from
// the queue.
QByteArray NetPhoneServerController::formOf(const FormInputs& in)
{
    QString text = signedTextOf(in.fields);
    if (in.signType == 1)
        text += md5_hex(in.password.toUtf8());
    const QString sign = make_request_sign(text.toUtf8(), in.token, in.signMode, in.keyIndex, in.security);
    // Joined by hand: the escaped data holds "%XX" sequences that QString::arg would take
    // for its own place markers.
    const QString head = in.beforeSign + sign + in.afterSign;
    // The data is escaped as a whole, so its inner "&" and "=" travel as "%26" and "%3D" and
    // cannot split the outer form. A value that requestData already escaped is escaped twice: "&"
    // becomes "%26", then "%2526".
    const QString body = head + "data=" + escapeFormValue(in.data) + "&uid=" + in.uid;
#ifndef NDEBUG
    // The data is redacted in its unescaped form, because redactedForm finds names by literal "&"
    // and "=", which escaping would have hidden.
    qCDebug(lcApi).noquote() << "post =" << redactedForm(head) + "data=" + redactedForm(in.data) + "&uid=" + in.uid;
#endif
    return body.toUtf8();
}

QByteArray NetPhoneServerController::buildPostRequestData(const QVariantMap& infoDic, QString* signedText)
{
    // One snapshot serves both outputs. A second formInputs call would draw a new nonce, and the
    // signed text would no longer match the body.
    const FormInputs in = formInputs(infoDic);
    if (signedText)
        *signedText = signedTextOf(in.fields);
    return formOf(in);
}

QUrl NetPhoneServerController::getNumAddress() const
{
    const ServerSecurity security = ServerSecurity::current();
    const QString oldPhone = PublicFunction::getLocalStringDataValue("kMoPhoneNum");
    const QString sim = PublicFunction::getSIMOperators();
    QUrlQuery query;
    auto add = [&query](const char* key, const QString& value) {
        // Values are escaped before they are added, as QUrlQuery takes "%XX" for text already
        // encoded and would leave a plain "+" as it is.
        query.addQueryItem(QString::fromLatin1(key), escapeFormValue(value));
    };
    add("oldphone", oldPhone);
    add("invite", PublicFunction::getLocalStringDataValue("kInviteNumber"));
    add("brandid", PublicFunction::getLocalStringDataValue("kBrandId"));
    add("phone_type", PublicFunction::getPlatformInfo());
    add("net_type", PublicFunction::getCurrentPhoneNetMode());
    // A null operator is sent as the literal text "(null)", while an empty but non-null one stays
    // empty.
    add("mobile_type", sim.isNull() ? QString("(null)") : sim);
    add("imsi", QString(""));
    // This request has its own signature, an MD5 of the old number followed by the number-fetch
    // key, and does not use make_request_sign.
    add("sign", md5_hex((oldPhone + security.getNumSignKey).toUtf8()));
    QUrl url;
    url.setScheme("http");
    url.setHost(security.getNumHost);
    url.setPort(security.getNumPort);
    url.setPath("/getnum");
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void NetPhoneServerController::buildGetRequestWithDic(const QVariantMap& infoDic)
{
    (void)infoDic;
    // Replaces whatever is running, as the POST path does, so one object has at most one request
    // under way.
    stopRequest();
    const QUrl url = getNumAddress();
#ifndef NDEBUG
    qCDebug(lcApi).noquote() << "url =" << redactedForm(url.toString(QUrl::RemoveQuery)) << "(number fetch)";
#endif
    requestId_ = HttpClient::shared().get(
        url, kGetTimeoutMs, false, [this](const HttpResponse& r) { onResponse(r); }, HttpClient::Redirects::WithinOrigin);
}

void NetPhoneServerController::stopRequest()
{
    // Moves on even when nothing is running. Work already queued is not interrupted; it runs to
    // its end and its result is then discarded.
    ++generation_;
    preparing_ = false;
    if (requestId_) {
        HttpClient::shared().cancel(requestId_);
        requestId_ = 0;
    }
}

QString NetPhoneServerController::escapeFormValue(const QString& text)
{
    if (text.isEmpty())
        return QString("");
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // Worst case: each byte turns into three characters, so the loop does not have to grow the
    // string.
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and c
        // >> 4 would index before the table. The letter "é" is the bytes C3 A9 and becomes
        // "%C3%A9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '\'') {
            out += QChar(c);
        } else {
            out += '%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    return out;
}

QString NetPhoneServerController::requestData(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QStringList parts;
    // A field n with the value "a&b=c" becomes "n=a%26b%3Dc", so splitting at "&" and then at "="
    // gives back the one field.
    for (const auto& [name, value] : fields)
        parts << QString::fromLatin1(name) + QLatin1Char('=') + escapeFormValue(value);
    return parts.join(QLatin1Char('&'));
}

QString NetPhoneServerController::redactedForm(const QString& form)
{
    QStringList parts = form.split('&');
    for (QString& part : parts) {
        const int eq = part.indexOf('=');
        // "pwd=abc&v=2" becomes "pwd=***&v=2". Parts without a name, without "=" or with an empty
        // value stay as they are.
        if (eq > 0 && eq + 1 < part.size() && secretNames().contains(part.left(eq)))
            part = part.left(eq + 1) + "***";
    }
    return parts.join('&');
}

QVariantMap NetPhoneServerController::redactedReply(const QVariantMap& reply)
{
    QVariantMap out;
    for (auto it = reply.cbegin(); it != reply.cend(); ++it) {
        // Tested before the descent into nested objects, so a secret name that holds an object is
        // masked as a whole.
        if (secretNames().contains(it.key()))
            out.insert(it.key(), QString("***"));
        else if (it.value().typeId() == QMetaType::QVariantMap)
            out.insert(it.key(), redactedReply(it.value().toMap()));
        else
            out.insert(it.key(), it.value());
    }
    return out;
}

QVariantMap NetPhoneServerController::parseReply(const QByteArray& body)
{
    QVariantMap reply;
    // The outcome is dropped, so a broken body and "{}" both give an empty dictionary; onResponse
    // and requestFinished use parseReplyObject to tell them apart.
    parseReplyObject(body, &reply);
    return reply;
}

bool NetPhoneServerController::parseReplyObject(const QByteArray& body, QVariantMap* reply)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An array at the top level is refused too. On refusal the caller's dictionary is left
    // untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *reply = doc.object().toVariantMap();
    return true;
}

QString NetPhoneServerController::feedbackOf(const QVariantMap& reply)
{
    const QVariant reason = reply.value("reason");
    // A "reason" that is a number or an object counts as absent and gives the busy text.
    if (reason.typeId() == QMetaType::QString && !reason.toString().isEmpty())
        return reason.toString();
    return QString::fromUtf8(kBusyText);
}

void NetPhoneServerController::onResponse(const HttpResponse& response)
{
    // The request is over, so its id is forgotten before anything else; a delegate that stops or
    // restarts this object then has no finished id to cancel.
    requestId_ = 0;
    // The server's reply is read whatever its HTTP status.
    if (response.failed() && !response.statusOnly) {
        requestFailed(response);
        return;
    }
    if (response.body.size() < kLargeReplyBytes) {
        requestFinished(response);
        return;
    }
    // A reply of megabytes (a restore's contacts) is read off the main thread.
    offMain([this, response]() -> std::function<void()> {
        // Parsing happens on the queue and writes local variables alone. answered sets returnDic_
        // and calls the delegate, so it is left to the returned function on the main thread.
        QVariantMap reply;
        const bool isObject = parseReplyObject(response.body, &reply);
        return [this, response, isObject, reply = std::move(reply)] { answered(response, isObject, reply); };
    });
}

void NetPhoneServerController::requestFinished(const HttpResponse& response)
{
    QVariantMap reply;
    const bool isObject = parseReplyObject(response.body, &reply);
    answered(response, isObject, reply);
}

void NetPhoneServerController::answered(const HttpResponse& response, bool isObject, const QVariantMap& reply)
{
    returnDic_ = reply;
    // A body that is not a JSON object, or one whose "result" is not a number, is no
    // answer at all: it takes the failure path, so that nobody reads it as a success. The
    // configuration replies alone may leave "result" out: that is a success.
    QString notAnAnswer;
    // The order matters: "{}" for type 23 is given result 0, while for type 8 it fails. A
    // configuration reply that does carry "result" still has to pass the numeric check.
    if (!isObject)
        notAnAnswer = QString("reply is not a JSON object (%1 bytes)").arg(response.body.size());
    else if (!returnDic_.contains(QStringLiteral("result")) && missingResultIsSuccess(type_))
        returnDic_.insert(QStringLiteral("result"), 0);
    else if (!ReplyValue::resultCode(returnDic_, nullptr))
        notAnAnswer = QString("reply has no numeric \"result\" (%1 bytes)").arg(response.body.size());
    if (!notAnAnswer.isEmpty()) {
        // Emptied so that returnDic does not offer a rejected reply. The response is copied
        // because it is const here and needs the reason as its error text for the log.
        returnDic_.clear();
        HttpResponse failed = response;
        failed.error = notAnAnswer;
        requestFailed(failed);
        return;
    }
#ifndef NDEBUG
    qCDebug(lcApi).noquote() << "jsonValue =" << QJsonDocument::fromVariant(redactedReply(returnDic_)).toJson(QJsonDocument::Compact);
#endif
    feedbackString_ = feedbackOf(returnDic_);
    // The weak reference may be empty, in which case the result just stays in the members. Nothing
    // may touch this object after the delegate call.
    NetPhoneServerControllerDelegate* d = delegate_;
    const int type = type_;
    if (d)
        d->requestNetPhoneServerFinish(returnDic_, feedbackString_, type);  // may destroy this
}

void NetPhoneServerController::requestFailed(const HttpResponse& response)
{
    qCWarning(lcApi).noquote() << "requestFailed =" << response.error << "type" << type_;
    // Written at each failure, so an earlier size message does not outlive a failure of another
    // kind. The shift turns bytes into MB: for type 39, 33,554,432 becomes 32.
    failureText_ = response.tooLong ? QString::fromUtf8(kTooLargeText).arg(replyCapFor(type_) >> 20) : QString();
    NetPhoneServerControllerDelegate* d = delegate_;
    const int type = type_;
    if (d)
        d->requestNetPhoneServerFailed(type);  // may destroy this
}
