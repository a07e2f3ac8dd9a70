#include "platform/FeedbackService.h"

#include "platform/DeviceInfo.h"
#include "platform/Installed.h"
#include "platform/Scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcFeedback, "pavo.feedback")

namespace {

Installed<FeedbackService>& installedService()
{
    static Installed<FeedbackService> service([] { return std::make_shared<FeedbackService>(); });
    return service;
}

QUrl below(QUrl base, const QString& leaf)
{
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    base.setPath(path + leaf);
    return base;
}

bool usable(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void drop(QPointer<QNetworkReply>& reply)
{
    if (QNetworkReply* r = reply) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    }
    reply = nullptr;
}

} // namespace

FeedbackService::FeedbackService() = default;

FeedbackService::~FeedbackService()
{
    *alive_ = false;
    for (TimerId t : {postTimer_, fetchTimer_})
        if (t)
            Scheduler::shared().cancel(t);
    drop(postReply_);
    drop(fetchReply_);
}

FeedbackService& FeedbackService::shared() { return installedService().get(); }

void FeedbackService::install(std::shared_ptr<FeedbackService> service)
{
    installedService().install(service ? std::move(service) : std::make_shared<FeedbackService>());
}

QNetworkAccessManager& FeedbackService::network()
{
    if (!network_) {
        network_ = std::make_unique<QNetworkAccessManager>();
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *network_;
}

QString FeedbackService::deviceId() const { return DeviceInfo::shared().deviceId(); }

std::optional<QList<QVariantMap>> FeedbackService::listOf(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("result")).toInt(-1) != 0 || !o.value(QStringLiteral("list")).isArray())
        return std::nullopt;
    QList<QVariantMap> list;
    for (const QJsonValue& v : o.value(QStringLiteral("list")).toArray()) {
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
    if (!usable(url_)) {
        qCWarning(lcFeedback) << "no feedback service is configured";
        postPending_ = true;
        std::weak_ptr<bool> alive = alive_;
        Scheduler::shared().runOnMain([this, alive] {
            if (!alive.lock())
                return;
            postPending_ = false;
            tell(Kind::Post, QStringLiteral("no feedback service"));
        });
        return true;
    }
    const QJsonObject body{{QStringLiteral("appkey"), appKey_},
                           {QStringLiteral("device_id"), deviceId()},
                           {QStringLiteral("message"), QJsonObject::fromVariantMap(message)}};
    QNetworkRequest request(below(url_, QStringLiteral("post")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    postReply_ = start(Kind::Post, network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    return true;
}

void FeedbackService::sync()
{
    if (isFetching())
        return;
    if (!usable(url_)) {
        fetchPending_ = true;
        std::weak_ptr<bool> alive = alive_;
        Scheduler::shared().runOnMain([this, alive] {
            if (!alive.lock())
                return;
            fetchPending_ = false;
            tell(Kind::Fetch, QStringLiteral("no feedback service"));
        });
        return;
    }
    QUrl url = below(url_, QStringLiteral("list"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("appkey"), QString::fromLatin1(QUrl::toPercentEncoding(appKey_)));
    q.addQueryItem(QStringLiteral("device_id"), QString::fromLatin1(QUrl::toPercentEncoding(deviceId())));
    url.setQuery(q);
    fetchReply_ = start(Kind::Fetch, network().get(QNetworkRequest(url)));
}

QNetworkReply* FeedbackService::start(Kind kind, QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, kind, reply] { finished(kind, reply, QString()); });
    std::weak_ptr<bool> alive = alive_;
    // A service that never answers must not hold the screen's wait for ever.
    TimerId& timer = kind == Kind::Post ? postTimer_ : fetchTimer_;
    timer = Scheduler::shared().after(kRequestTimeoutMs, [this, alive, kind, reply] {
        if (!alive.lock())
            return;
        (kind == Kind::Post ? postTimer_ : fetchTimer_) = 0;
        finished(kind, reply, QStringLiteral("the feedback service did not answer in time"));
    });
    return reply;
}

void FeedbackService::finished(Kind kind, QNetworkReply* reply, const QString& timeout)
{
    QPointer<QNetworkReply>& slot = kind == Kind::Post ? postReply_ : fetchReply_;
    if (slot != reply)
        return;
    TimerId& timer = kind == Kind::Post ? postTimer_ : fetchTimer_;
    if (timer)
        Scheduler::shared().cancel(timer);
    timer = 0;
    QString error = timeout;
    QByteArray body;
    if (error.isEmpty()) {
        body = reply->read(kMaxReplyBytes + 1);
        if (reply->error() != QNetworkReply::NoError)
            error = reply->errorString();
        else if (body.size() > kMaxReplyBytes)
            error = QStringLiteral("the feedback service's answer is too long");
    }
    drop(slot);
    if (error.isEmpty()) {
        if (kind == Kind::Fetch) {
            if (const auto list = listOf(body))
                list_ = *list;
            else
                error = QStringLiteral("not a feedback list");
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isObject() || doc.object().value(QStringLiteral("result")).toInt(-1) != 0)
                error = QStringLiteral("the feedback service refused the message");
        }
    }
    if (!error.isEmpty())
        qCInfo(lcFeedback).noquote() << (kind == Kind::Post ? "post:" : "fetch:") << error;
    tell(kind, error);
}

void FeedbackService::tell(Kind kind, const QString& error)
{
    if (!delegate_)
        return;
    if (kind == Kind::Post)
        delegate_->feedbackDidPost(error);
    else
        delegate_->feedbackDidFetch(error);
}
