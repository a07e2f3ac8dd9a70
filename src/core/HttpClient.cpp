#include "core/HttpClient.h"

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// Reads the finished reply into a response; non-2xx is a failure like a broken link.
HttpResponse responseOf(QNetworkReply* reply, QByteArray body)
{
    HttpResponse r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = std::move(body);
    if (reply->error() != QNetworkReply::NoError) {
        // Qt names the address in its errors; its query may carry signed values.
        r.error = reply->errorString().replace(reply->url().toString(),
                                               reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        if (r.error.isEmpty())
            r.error = QString("network error %1").arg(int(reply->error()));
    } else if (r.status < 200 || r.status > 299) {
        r.error = QString("HTTP status %1").arg(r.status);
    }
    return r;
}

QNetworkRequest baseRequest(const QUrl& url)
{
    QNetworkRequest req(url);
    // Redirects may not leave https for http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return req;
}

} // namespace

struct HttpClient::Live {
    QPointer<QNetworkReply> reply;
    Callback done;
    TimerId timer = 0;
    QByteArray body;
    bool tooLong = false;
};

HttpClient& HttpClient::shared()
{
    static HttpClient* client = new HttpClient;  // lives for the process, like the handset's
    return *client;
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

QNetworkAccessManager* HttpClient::manager()
{
    if (!manager_)
        manager_ = std::make_unique<QNetworkAccessManager>();
    return manager_.get();
}

bool HttpClient::isAllowedScheme(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (s == "http" || s == "https");
}

HttpClient::Id HttpClient::refuse(const QUrl& url, Callback done)
{
    // Answered on a later turn, like any reply, never inside the caller's own call.
    const Id id = nextId_++;
    auto live = std::make_shared<Live>();
    live->done = std::move(done);
    live_[id] = live;
    const QString why =
        QString("refused address \"%1\"").arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    live->timer = Scheduler::shared().after(0, [this, id, why] { finish(id, HttpResponse{0, {}, why}); });
    return id;
}

HttpClient::Id HttpClient::post(const QUrl& url, const QByteArray& body, const Headers& headers, int timeoutMs,
                                Callback done)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);
    return start(manager()->post(req, body), timeoutMs, std::move(done));
}

HttpClient::Id HttpClient::get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url);
    if (!persistentConnection)
        req.setRawHeader("Connection", "close");
    return start(manager()->get(req), timeoutMs, std::move(done));
}

HttpClient::Id HttpClient::start(QNetworkReply* reply, int timeoutMs, Callback done)
{
    const Id id = nextId_++;
    auto live = std::make_shared<Live>();
    live->reply = reply;
    live->done = std::move(done);
    live_[id] = live;

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, id, reply] {
        auto it = live_.find(id);
        if (it == live_.end())
            return;
        Live& l = *it->second;
        l.body += reply->readAll();
        if (l.body.size() > kMaxReplyBytes) {
            l.tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply] {
        auto it = live_.find(id);
        if (it == live_.end())
            return;
        Live& l = *it->second;
        if (!l.tooLong)
            l.body += reply->readAll();
        HttpResponse r = responseOf(reply, std::move(l.body));
        if (l.tooLong) {
            r.error = QString("reply longer than %1 bytes").arg(kMaxReplyBytes);
            r.body.clear();
        }
        finish(id, std::move(r));
    });
    if (timeoutMs > 0) {
        live->timer = Scheduler::shared().after(timeoutMs, [this, id] {
            auto it = live_.find(id);
            if (it == live_.end())
                return;
            it->second->timer = 0;
            finish(id, HttpResponse{0, {}, QString("The request timed out")});
        });
    }
    return id;
}

void HttpClient::finish(Id id, HttpResponse response)
{
    auto it = live_.find(id);
    if (it == live_.end())
        return;
    std::shared_ptr<Live> live = it->second;
    live_.erase(it);  // before the callback, which may start or cancel requests
    if (live->timer)
        Scheduler::shared().cancel(live->timer);
    if (live->reply) {
        QNetworkReply* reply = live->reply;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    if (live->done)
        live->done(response);
}

void HttpClient::cancel(Id id)
{
    auto it = live_.find(id);
    if (it == live_.end())
        return;
    std::shared_ptr<Live> live = it->second;
    live_.erase(it);
    if (live->timer)
        Scheduler::shared().cancel(live->timer);
    if (live->reply) {
        QNetworkReply* reply = live->reply;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

HttpResponse HttpClient::fetch(const QUrl& url, int timeoutMs, qint64 maxBytes)
{
    if (!isAllowedScheme(url))
        return HttpResponse{
            0, {}, QString("refused address \"%1\"").arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))};
    QNetworkAccessManager manager;
    QNetworkRequest req = baseRequest(url);
    if (timeoutMs > 0)
        req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(req);
    QByteArray body;
    bool tooLong = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLong)
        body += reply->readAll();
    HttpResponse r = responseOf(reply, std::move(body));
    if (tooLong) {
        r.error = QString("download longer than %1 bytes").arg(maxBytes);
        r.body.clear();
    }
    delete reply;
    return r;
}
