/*
 * Posts messages and fetches the conversation as JSON through HttpClient, at most one exchange of
 * each kind at a time. post() and sync() start an exchange, finished() judges the reply and tell()
 * passes the outcome to the delegate. With an address that cannot be used, a pending flag stands
 * in for the request id and the outcome comes through the Scheduler. The address and app key are
 * read when an exchange starts, so both must be set before it.
 */
#include "platform/FeedbackService.h"

#include "platform/DeviceInfo.h"
#include "platform/Installed.h"
#include "platform/Scheduler.h"
#include "platform/UrlPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcFeedback, "pavo.feedback")

namespace {

Installed<FeedbackService>& installedFeedback()
{
    static Installed<FeedbackService> service([] { return std::make_shared<FeedbackService>(); });
    return service;
}

// Why an exchange brought nothing, as the subscriber is told.
QString failureText(const HttpResponse& r)
{
    // Tested first because an oversized reply can still carry its HTTP status. The shift turns
    // bytes into MB: 1048576 >> 20 is 1.
    if (r.tooLong)
        return QString::fromUtf8(FeedbackService::kTooLongText).arg(FeedbackService::kMaxReplyBytes >> 20);
    if (r.answered())
        return QString::fromUtf8(FeedbackService::kRefusedText).arg(r.status);
    return QString::fromUtf8(FeedbackService::kUnreachedText);
}

} // namespace

FeedbackService::FeedbackService() = default;

FeedbackService::~FeedbackService()
{
    *alive_ = false;
    // The request callbacks hold a plain `this`; cancelling drops them uncalled, so none runs on a
    // destroyed service.
    for (HttpClient::Id id : {postRequest_, fetchRequest_})
        if (id)
            HttpClient::shared().cancel(id);
}

FeedbackService& FeedbackService::shared() { return installedFeedback().get(); }

void FeedbackService::install(std::shared_ptr<FeedbackService> service)
{
    installedFeedback().install(service ? std::move(service) : std::make_shared<FeedbackService>());
}

QString FeedbackService::deviceId() const { return DeviceInfo::shared().deviceId(); }

std::optional<QList<QVariantMap>> FeedbackService::listOf(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-numeric result reads as -1 and is refused. An empty array is still a valid
    // answer: {"result": 0, "list": []} gives an empty list, not nullopt.
    if (o.value(QStringLiteral("result")).toInt(-1) != 0 || !o.value(QStringLiteral("list")).isArray())
        return std::nullopt;
    QList<QVariantMap> list;
    for (const QJsonValue& v : o.value(QStringLiteral("list")).toArray()) {
        // An element that is no object becomes an empty one here, and the check on its content
        // then skips it.
        const QJsonObject e = v.toObject();
        if (!e.value(QStringLiteral("content")).isString())
            continue;  // an entry without a text shows nothing
        list.append({{QStringLiteral("type"), e.value(QStringLiteral("type")).toString()},
                     {QStringLiteral("content"), e.value(QStringLiteral("content")).toString()},
                     {QStringLiteral("datetime"), e.value(QStringLiteral("datetime")).toString()}});
    }
    return list;
}

bool FeedbackService::post(const QVariantMap& message)
{
    if (isPosting())
        return false;
    if (!HttpClient::isAllowedScheme(url_)) {
        qCWarning(lcFeedback) << "no feedback service is configured";
        postPending_ = true;
        // Expires with the service, its only owner, so an answer still queued at destruction
        // touches nothing.
        std::weak_ptr<bool> alive = alive_;
        Scheduler::shared().runOnMain([this, alive] {
            if (!alive.lock())
                return;
            // Cleared before the delegate is told, so that it can post again from its callback.
            postPending_ = false;
            tell(Kind::Post, QString::fromUtf8(kNoServiceText));
        });
        return true;
    }
    const QJsonObject body{{QStringLiteral("appkey"), appKey_},
                           {QStringLiteral("device_id"), deviceId()},
                           {QStringLiteral("message"), QJsonObject::fromVariantMap(message)}};
    // HttpClient answers on a later turn even when it refuses the address, so the id is stored
    // here before finished() resets it to 0.
    postRequest_ = HttpClient::shared().post(
        urlBelow(url_, QStringLiteral("post")), QJsonDocument(body).toJson(QJsonDocument::Compact),
        {{"Content-Type", "application/json; charset=utf-8"}}, kRequestTimeoutMs,
        [this](const HttpResponse& r) { finished(Kind::Post, r); },
        kMaxReplyBytes);
    return true;
}

void FeedbackService::sync()
{
    if (isFetching())
        return;
    if (!HttpClient::isAllowedScheme(url_)) {
        fetchPending_ = true;
        std::weak_ptr<bool> alive = alive_;
        Scheduler::shared().runOnMain([this, alive] {
            if (!alive.lock())
                return;
            fetchPending_ = false;
            tell(Kind::Fetch, QString::fromUtf8(kNoServiceText));
        });
        return;
    }
    QUrl url = urlBelow(url_, QStringLiteral("list"));
    QUrlQuery q;
    // Encoded by hand because QUrlQuery leaves a plus sign as it is, which servers commonly read
    // as a space: "a+b" goes out as "a%2Bb".
    q.addQueryItem(QStringLiteral("appkey"), QString::fromLatin1(QUrl::toPercentEncoding(appKey_)));
    q.addQueryItem(QStringLiteral("device_id"), QString::fromLatin1(QUrl::toPercentEncoding(deviceId())));
    url.setQuery(q);
    fetchRequest_ = HttpClient::shared().get(
        url, kRequestTimeoutMs, true,
        [this](const HttpResponse& r) { finished(Kind::Fetch, r); },
        HttpClient::Redirects::WithinOrigin, kMaxReplyBytes);
}

// The id is reset first and the delegate told last, so the delegate finds the service idle and can
// start the next exchange at once.
void FeedbackService::finished(Kind kind, const HttpResponse& response)
{
    (kind == Kind::Post ? postRequest_ : fetchRequest_) = 0;
    QString error;
    if (response.failed()) {
        qCInfo(lcFeedback).noquote() << (kind == Kind::Post ? "post:" : "fetch:") << response.error;
        error = failureText(response);
    } else if (kind == Kind::Fetch) {
        // Only a readable list replaces the conversation; after a failure the one fetched before
        // stays.
        if (const auto list = listOf(response.body))
            list_ = *list;
        else
            error = QString::fromUtf8(kNotAListText);
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (!doc.isObject() || doc.object().value(QStringLiteral("result")).toInt(-1) != 0)
            error = QString::fromUtf8(kNotTakenText);
    }
    if (!error.isEmpty())
        qCInfo(lcFeedback).noquote() << (kind == Kind::Post ? "post:" : "fetch:") << error;
    tell(kind, error);
}

void FeedbackService::tell(Kind kind, const QString& error)
{
    // Without a delegate the outcome goes unheard, but a fetched list has already been stored.
    if (!delegate_)
        return;
    if (kind == Kind::Post)
        delegate_->feedbackDidPost(error);
    else
        delegate_->feedbackDidFetch(error);
}
