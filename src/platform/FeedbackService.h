#pragma once

#include "platform/Weak.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// What the feedback service tells the screen that shows the conversation. An empty error
// is success.
class FeedbackDelegate : public lifetime::Referent {
public:
    virtual ~FeedbackDelegate() = default;
    virtual void feedbackDidFetch(const QString& error) { (void)error; }
    virtual void feedbackDidPost(const QString& error) { (void)error; }
};

// The subscriber's conversation with the operator's support: the subscriber's messages
// (topics) and the support's replies, kept by the feedback service at the address the
// configuration names, for this device. Main thread only.
//
// On the wire (JSON over HTTP):
//   POST <address>/post  {"appkey", "device_id", "message": {"content", "remark", "contact"}}
//        -> {"result": 0}
//   GET  <address>/list?appkey=..&device_id=..
//        -> {"result": 0, "list": [{"type": "dev_reply"|.., "content", "datetime"}, ..]}
class FeedbackService {
public:
    // Each exchange ends by then, answered or not.
    static constexpr qint64 kRequestTimeoutMs = 15000;
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    FeedbackService();
    ~FeedbackService();
    FeedbackService(const FeedbackService&) = delete;
    FeedbackService& operator=(const FeedbackService&) = delete;

    // The shared client.
    static FeedbackService& shared();
    // Installs the process-wide one; null: a new one.
    static void install(std::shared_ptr<FeedbackService> service);

    void setServiceURL(const QUrl& url) { url_ = url; }
    QUrl serviceURL() const { return url_; }
    void setAppKey(const QString& key) { appKey_ = key; }
    QString appKey() const { return appKey_; }
    // Not owned; reads null once the delegate is gone.
    void setDelegate(FeedbackDelegate* delegate) { delegate_ = delegate; }
    FeedbackDelegate* delegate() const { return delegate_; }

    // The conversation as of the last fetch, oldest first: {"type", "content", "datetime"}.
    QList<QVariantMap> topicAndReplies() const { return list_; }

    // Posts a message ({"content", "remark", "contact"}); the delegate hears the end. False,
    // with nothing sent and nothing heard, while a post is on its way.
    bool post(const QVariantMap& message);
    bool isPosting() const { return !postReply_.isNull() || postPending_; }
    // Fetches the conversation; the delegate hears the end. A fetch under way is not started
    // twice: its end answers both.
    void sync();
    bool isFetching() const { return !fetchReply_.isNull() || fetchPending_; }

    // Reads a list answer; nullopt when it is not one.
    static std::optional<QList<QVariantMap>> listOf(const QByteArray& body);

private:
    enum class Kind { Post, Fetch };
    QNetworkReply* start(Kind kind, QNetworkReply* reply);
    void finished(Kind kind, QNetworkReply* reply, const QString& timeout);
    void tell(Kind kind, const QString& error);
    QNetworkAccessManager& network();
    QString deviceId() const;

    QUrl url_;
    QString appKey_;
    lifetime::Weak<FeedbackDelegate> delegate_;
    QList<QVariantMap> list_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> postReply_, fetchReply_;
    bool postPending_ = false, fetchPending_ = false;  // failed before leaving: answered next turn
    quint64 postTimer_ = 0, fetchTimer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
