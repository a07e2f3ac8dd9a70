#pragma once

#include "core/NetPhoneServerControllerDelegate.h"
#include "core/ServerSecurity.h"
#include "platform/HttpClient.h"
#include "platform/Weak.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

// One request to the platform's API server: builds the address and the signed form body
// (or the number-fetch GET), sends it, and hands the parsed reply or the failure to its
// delegate, at most once. Stopping or destroying it detaches it from the HTTP request.
// A large form (a contact backup of megabytes) is escaped and signed, and a large reply
// (a restore's contacts) read, on the requests' own thread, so that the main thread never
// waits on them.
class NetPhoneServerController {
public:
    // Beyond these, a form is built and a reply read off the main thread.
    static constexpr qsizetype kLargeDataChars = 64 * 1024;
    static constexpr qsizetype kLargeReplyBytes = 256 * 1024;

    static constexpr int kPostTimeoutMs = 10000;
    static constexpr int kGetTimeoutMs = 40000;
    static constexpr char kBusyText[] = "系统繁忙，请稍后再试";
    // A reply refused for its size: "%1" is the type's cap in MB.
    static constexpr char kTooLargeText[] = "服务器返回的数据超过%1MB，未能接收";
    // A restore carries the whole backup: an address book at the import limit of 50,000
    // contacts, each with a few numbers and addresses.
    static constexpr qint64 kMaxRestoreReplyBytes = 32 * 1024 * 1024;

    NetPhoneServerController() = default;
    ~NetPhoneServerController();
    NetPhoneServerController(const NetPhoneServerController&) = delete;
    NetPhoneServerController& operator=(const NetPhoneServerController&) = delete;

    void setDelegate(NetPhoneServerControllerDelegate* delegate) { delegate_ = delegate; }
    NetPhoneServerControllerDelegate* delegate() const { return delegate_; }
    int requestNetPhoneServerType() const { return type_; }
    int signType() const { return signType_; }
    const QString& feedbackString() const { return feedbackString_; }
    const QVariantMap& returnDic() const { return returnDic_; }
    // What the user should be told of the last failure beyond the network text (a reply
    // too large to take); empty for any other failure.
    const QString& failureText() const { return failureText_; }

    // method 0 POST, 1 GET (type 4 only); any other method does nothing.
    void requestHttpServer(int method, int serverType, const QVariantMap& infoDic);
    void buildPostRequestWithDic(const QVariantMap& infoDic);
    void buildGetRequestWithDic(const QVariantMap& infoDic);
    void stopRequest();
    bool isRunning() const { return requestId_ != 0 || preparing_; }

    // The address prefix of every POST: the server (the stored one, or the dictionary's
    // "mainHttpServer"), the version segment and the brand id.
    static QString addressPrefix(const QVariantMap& infoDic = {});
    // The parts of a POST, exposed for the signer's tests.
    QUrl postAddress(const QVariantMap& infoDic) const;
    // The signed fields, signs them and returns the UTF-8 body. `signedText`, when given,
    // receives the text that was signed (without the password digest).
    QByteArray buildPostRequestData(const QVariantMap& infoDic, QString* signedText = nullptr);
    QString getURLKeySign(const QVariantMap& fields) const;
    QString getURLUidSign(const QVariantMap& fields) const;
    QUrl getNumAddress() const;

    // The largest reply a request type may carry.
    static qint64 replyCapFor(int serverType);
    // The default and template configurations and the goods list (types 23, 25, 28): a
    // reply of theirs without "result" counts as result 0. Any other reply without a
    // numeric "result" is a failure.
    static bool missingResultIsSuccess(int serverType);
    // Signing type of a request type under the stored account: 1 account, 0 key.
    static int signTypeFor(int serverType);
    // The signed text of a field dictionary: key=value in ascending key order, no separator.
    static QString signedTextOf(const QVariantMap& fields);
    // Percent-escapes UTF-8: only ASCII letters, digits, "-_.~" and the apostrophe stay.
    static QString escapeFormValue(const QString& text);
    // A request's "data" of name=value fields joined by "&" in the order given, each value
    // escaped on its own: whatever a value holds ("&", "="), it stays one field.
    static QString requestData(std::initializer_list<std::pair<const char*, QString>> fields);
    // A form text with the values of secret fields replaced, for the log.
    static QString redactedForm(const QString& form);
    // A reply with the values of secret members replaced, for the log.
    static QVariantMap redactedReply(const QVariantMap& reply);
    // The reply dictionary of a body: its top-level JSON object, else an empty dictionary.
    static QVariantMap parseReply(const QByteArray& body);
    // True when the body is a JSON object; `reply` receives it.
    static bool parseReplyObject(const QByteArray& body, QVariantMap* reply);
    // The feedback text of a reply: its non-empty "reason", else the busy text.
    static QString feedbackOf(const QVariantMap& reply);

    // HTTP client callbacks.
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpResponse& response);
    // The reply read: `isObject` when its body is a JSON object, `reply` that object.
    void answered(const HttpResponse& response, bool isObject, const QVariantMap& reply);

private:
    // What a signed form is made of, read on the main thread; the form itself may be made
    // on any thread.
    struct FormInputs {
        QVariantMap fields;      // the signed fields
        QString beforeSign, afterSign;  // the fields before "data", joined, around the signature
        QString data;
        QString uid;
        int signType = 0;
        QString password;        // for an account signature
        QByteArray token;
        int signMode = 1, keyIndex = 1;
        ServerSecurity security;
    };
    FormInputs formInputs(const QVariantMap& infoDic);
    static QByteArray formOf(const FormInputs& in);
    void send(const QUrl& url, const QByteArray& body);
    void onResponse(const HttpResponse& response);
    // Work for the requests' own thread whose end comes back to this request on the main
    // thread, unless it was stopped or replaced by then.
    void offMain(std::function<std::function<void()>()> work);

    lifetime::Weak<NetPhoneServerControllerDelegate> delegate_;
    HttpClient::Id requestId_ = 0;
    bool preparing_ = false;  // a form being made or a reply being read off the main thread
    quint64 generation_ = 0;  // moves on when the request stops: work of the one before is dropped
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int type_ = 0;
    int signType_ = 0;
    QString feedbackString_;
    QString failureText_;
    QVariantMap returnDic_;
};
