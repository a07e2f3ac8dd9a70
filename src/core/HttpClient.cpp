#include "core/HttpClient.h"

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <mutex>

namespace {

QString addressText(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

// Reads the finished reply into a response; non-2xx is a failure like a broken link.
HttpResponse responseOf(QNetworkReply* reply, QByteArray body)
{
    HttpResponse r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = std::move(body);
    if (reply->error() != QNetworkReply::NoError) {
        // Qt names the address in its errors; its query may carry signed values.
        r.error = reply->errorString().replace(reply->url().toString(), addressText(reply->url()));
        if (r.error.isEmpty())
            r.error = QString("network error %1").arg(int(reply->error()));
    } else if (r.status < 200 || r.status > 299) {
        r.error = QString("HTTP status %1").arg(r.status);
    }
    return r;
}

QNetworkRequest baseRequest(const QUrl& url, HttpClient::Redirects redirects)
{
    QNetworkRequest req(url);
    // Redirects may never leave https for http; within the origin, each one is checked
    // in redirectHandled().
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     redirects == HttpClient::Redirects::WithinOrigin ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                      : QNetworkRequest::NoLessSafeRedirectPolicy);
    return req;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultPort = a.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

// Answers a redirect of a request that may stay only within its origin: allowed, or
// refused with the reason in *error (the caller aborts).
bool redirectHandled(QNetworkReply* reply, const QUrl& target, QString* error)
{
    if (sameOrigin(reply->request().url(), target)) {
        emit reply->redirectAllowed();
        return true;
    }
    *error = QString("redirect to another origin refused: %1").arg(addressText(target));
    return false;
}

// Moves what the reply holds into `body`; false, leaving the rest unread, as soon as the
// body would pass `cap`. The declared length, when there is one, is judged first.
bool takeAvailable(QNetworkReply* reply, QByteArray& body, qint64 cap)
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > cap)
        return false;
    for (qint64 n; reply->isOpen() && (n = reply->bytesAvailable()) > 0;) {
        if (body.size() + n > cap)
            return false;
        const QByteArray chunk = reply->read(n);
        if (chunk.isEmpty())
            break;
        body += chunk;
    }
    return true;
}

} // namespace

struct HttpClient::Live {
    QPointer<QNetworkReply> reply;
    // The manager that carries the reply; it lives at least as long as the request.
    std::shared_ptr<QNetworkAccessManager> manager;
    Callback done;
    TimerId timer = 0;
    QByteArray body;
    bool tooLong = false;
    QString refusal;  // why we ended the request ourselves
};

HttpClient& HttpClient::shared()
{
    static HttpClient* client = new HttpClient;  // lives for the process, like the handset's
    return *client;
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

std::shared_ptr<QNetworkAccessManager> HttpClient::manager()
{
    if (!manager_)
        manager_ = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager,
                                                          [](QNetworkAccessManager* m) { m->deleteLater(); });
    return manager_;
}

void HttpClient::retire(Live& live)
{
    // Qt keeps the connection of an aborted reply open, unread, for as long as the peer
    // keeps it: a peer that never stops sending would hold it for good. Only ending the
    // manager closes it, so later requests get a fresh one, and this one goes when the
    // last request it still carries has finished.
    if (live.manager && live.manager == manager_)
        manager_.reset();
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
    const QString why = QString("refused address \"%1\"").arg(addressText(url));
    live->timer = Scheduler::shared().after(0, [this, id, why] { finish(id, HttpResponse{0, {}, why}); });
    return id;
}

HttpClient::Id HttpClient::post(const QUrl& url, const QByteArray& body, const Headers& headers, int timeoutMs,
                                Callback done)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url, Redirects::WithinOrigin);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);
    auto m = manager();
    return start(m, m->post(req, body), timeoutMs, Redirects::WithinOrigin, std::move(done));
}

HttpClient::Id HttpClient::get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done,
                               Redirects redirects)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url, redirects);
    if (!persistentConnection)
        req.setRawHeader("Connection", "close");
    auto m = manager();
    return start(m, m->get(req), timeoutMs, redirects, std::move(done));
}

HttpClient::Id HttpClient::start(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply,
                                 int timeoutMs, Redirects redirects, Callback done)
{
    const Id id = nextId_++;
    auto live = std::make_shared<Live>();
    live->reply = reply;
    live->manager = std::move(manager);
    live->done = std::move(done);
    live_[id] = live;

    // Each arrival of data is taken at once; past the cap the request ends (the abort
    // finishes it, so nothing of the request is touched after it).
    auto take = [this, id, reply] {
        auto it = live_.find(id);
        if (it == live_.end())
            return;
        Live& l = *it->second;
        if (!takeAvailable(reply, l.body, kMaxReplyBytes)) {
            l.tooLong = true;
            l.body.clear();
            retire(l);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, take] {
        // Set again now that the request has reached Qt's network thread: a size set
        // before that never gets there, and the body would arrive unbounded.
        reply->setReadBufferSize(kReadBufferBytes);
        take();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    if (redirects == Redirects::WithinOrigin) {
        QObject::connect(reply, &QNetworkReply::redirected, reply, [this, id, reply](const QUrl& target) {
            auto it = live_.find(id);
            if (it == live_.end() || redirectHandled(reply, target, &it->second->refusal))
                return;
            retire(*it->second);
            reply->abort();
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply] {
        auto it = live_.find(id);
        if (it == live_.end())
            return;
        Live& l = *it->second;
        if (!l.tooLong && !takeAvailable(reply, l.body, kMaxReplyBytes))
            l.tooLong = true;
        HttpResponse r = responseOf(reply, l.tooLong ? QByteArray() : std::move(l.body));
        if (l.tooLong)
            r.error = QString("reply longer than %1 bytes").arg(kMaxReplyBytes);
        else if (!l.refusal.isEmpty())
            r.error = l.refusal;
        finish(id, std::move(r));
    });
    reply->setReadBufferSize(kReadBufferBytes);
    if (timeoutMs > 0) {
        live->timer = Scheduler::shared().after(timeoutMs, [this, id] {
            auto it = live_.find(id);
            if (it == live_.end())
                return;
            it->second->timer = 0;
            retire(*it->second);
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

HttpResponse HttpClient::fetch(const QUrl& url, int timeoutMs, int deadlineMs, qint64 maxBytes)
{
    if (!isAllowedScheme(url))
        return HttpResponse{0, {}, QString("refused address \"%1\"").arg(addressText(url))};
    QNetworkAccessManager manager;
    QNetworkRequest req = baseRequest(url, Redirects::NoDowngrade);
    if (timeoutMs > 0)
        req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(req);
    reply->setReadBufferSize(kReadBufferBytes);
    QByteArray body;
    bool tooLong = false;
    QEventLoop loop;
    auto take = [&] {
        if (!tooLong && !takeAvailable(reply, body, maxBytes)) {
            tooLong = true;
            body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        reply->setReadBufferSize(kReadBufferBytes);  // see start()
        take();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The deadline fires on the Scheduler's thread and reaches this one through the loop's
    // event queue; `target` is cleared before the loop goes, so nothing is posted to it later.
    struct Deadline {
        std::mutex lock;
        QEventLoop* target = nullptr;
        bool expired = false;
    };
    auto deadline = std::make_shared<Deadline>();
    deadline->target = &loop;
    TimerId timer = 0;
    if (deadlineMs > 0) {
        QPointer<QNetworkReply> guarded(reply);
        timer = Scheduler::shared().after(deadlineMs, [deadline, guarded] {
            std::lock_guard<std::mutex> g(deadline->lock);
            if (!deadline->target)
                return;
            deadline->expired = true;
            QMetaObject::invokeMethod(
                deadline->target, [guarded] {
                    if (guarded)
                        guarded->abort();
                },
                Qt::QueuedConnection);
        });
    }
    if (!reply->isFinished())
        loop.exec();
    bool expired = false;
    {
        std::lock_guard<std::mutex> g(deadline->lock);
        deadline->target = nullptr;
        expired = deadline->expired;
    }
    if (timer)
        Scheduler::shared().cancel(timer);
    if (!tooLong && !takeAvailable(reply, body, maxBytes))
        tooLong = true;
    HttpResponse r = responseOf(reply, tooLong ? QByteArray() : std::move(body));
    if (tooLong)
        r.error = QString("download longer than %1 bytes").arg(maxBytes);
    else if (expired && r.failed())
        r.error = QString("download not finished within %1 ms").arg(deadlineMs);
    delete reply;
    return r;
}
