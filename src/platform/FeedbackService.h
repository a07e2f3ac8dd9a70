#pragma once

#include "platform/HttpClient.h"
#include "platform/Weak.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

// What the feedback service tells the screen that shows the conversation. An empty error
// is success; any other says why, in words for the subscriber.
class FeedbackDelegate : public lifetime::Referent {
public:
    virtual ~FeedbackDelegate() = default;
    virtual void feedbackDidFetch(const QString& error) { (void)error; }
    virtual void feedbackDidPost(const QString& error) { (void)error; }
};

// The subscriber's conversation with the operator's support: the subscriber's messages
// (topics) and the support's replies, kept by the feedback service at the address the
// configuration names, for this device. Its requests go through the client's HTTP layer,
// each answer held to kMaxReplyBytes. Main thread only.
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
    // Why an exchange brought no answer, as the delegate hears it (for the subscriber).
    static constexpr char kNoServiceText[] = "没有可用的意见反馈服务";
    static constexpr char kUnreachedText[] = "无法连接意见反馈服务，请检查网络后重试";
    static constexpr char kRefusedText[] = "意见反馈服务拒绝了请求（%1）";
    static constexpr char kTooLongText[] = "意见反馈服务返回的内容超过%1MB，未能接收";
    static constexpr char kNotAListText[] = "意见反馈服务的回复无法识别";
    static constexpr char kNotTakenText[] = "意见反馈服务未能收下您的消息";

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
    bool isPosting() const { return postRequest_ != 0 || postPending_; }
    // Fetches the conversation; the delegate hears the end. A fetch under way is not started
    // twice: its end answers both.
    void sync();
    bool isFetching() const { return fetchRequest_ != 0 || fetchPending_; }

    // Reads a list answer; nullopt when it is not one.
    static std::optional<QList<QVariantMap>> listOf(const QByteArray& body);

private:
    enum class Kind { Post, Fetch };
    void finished(Kind kind, const HttpResponse& response);
    void tell(Kind kind, const QString& error);
    QString deviceId() const;

    QUrl url_;
    QString appKey_;
    lifetime::Weak<FeedbackDelegate> delegate_;
    QList<QVariantMap> list_;
    HttpClient::Id postRequest_ = 0, fetchRequest_ = 0;
    bool postPending_ = false, fetchPending_ = false;  // failed before leaving: answered next turn
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
