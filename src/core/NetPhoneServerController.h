#pragma once

#include "core/HttpClient.h"
#include "core/NetPhoneServerControllerDelegate.h"
#include "platform/Weak.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

// One request to the platform's API server: builds the address and the signed form body
// (or the number-fetch GET), sends it, and hands the parsed reply or the failure to its
// delegate, at most once. Stopping or destroying it detaches it from the HTTP request.
class NetPhoneServerController {
public:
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
    // What the user should be told of the last failure beyond the network text; empty
    // for a failure of the network itself.
    const QString& failureText() const { return failureText_; }

    // method 0 POST, 1 GET (type 4 only); any other method does nothing.
    void requestHttpServer(int method, int serverType, const QVariantMap& infoDic);
    void buildPostRequestWithDic(const QVariantMap& infoDic);
    void buildGetRequestWithDic(const QVariantMap& infoDic);
    void stopRequest();
    bool isRunning() const { return requestId_ != 0; }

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

private:
    void onResponse(const HttpResponse& response);

    lifetime::Weak<NetPhoneServerControllerDelegate> delegate_;
    HttpClient::Id requestId_ = 0;
    int type_ = 0;
    int signType_ = 0;
    QString feedbackString_;
    QString failureText_;
    QVariantMap returnDic_;
};
