#include "platform/HttpClient.h"

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <mutex>

namespace {

// The blocking fetches under way, each with what ends it from another thread.
struct Fetches {
    std::mutex lock;
    bool ended = false;
    quint64 next = 1;
    std::map<quint64, std::function<void()>> running;
};

Fetches& fetches()
{
    static auto* f = new Fetches;  // lives for the process, like the threads that fetch
    return *f;
}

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
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        // Qt names the address in its errors; its query may carry signed values.
        r.error = reply->errorString().replace(reply->url().toString(), addressText(reply->url()));
        if (r.error.isEmpty())
            r.error = QString("network error %1").arg(int(error));
        // Qt's errors for a status the server sent (its content and server errors) end a
        // reply that arrived whole.
        const bool ofTheStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
                                 (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        r.statusOnly = ofTheStatus && r.status > 0;
    } else if (r.status < 200 || r.status > 299) {
        r.error = QString("HTTP status %1").arg(r.status);
        r.statusOnly = r.status > 0;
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

// Holds Qt's own network thread to `bytes` of unread body from the start of a reply. Qt
// hands a request over to that thread in a later turn of the reply's thread (a POST's body
// is buffered first), and a read-buffer size set before the hand-over never gets there:
// until the headers were seen here, the body would be read unbounded. The reply's
// startHttpRequest() signal marks the hand-over; the size set on the next turn of this
// thread reaches Qt's thread right behind the request, before any answer can. Where a Qt
// has no such signal, the size set when the headers arrive bounds the rest.
void limitUnreadBody(QNetworkReply* reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    auto again = [reply, bytes] { reply->setReadBufferSize(bytes); };
    if (reply->metaObject()->indexOfSignal("startHttpRequest()") >= 0) {
        auto* marker = new QTimer(reply);
        marker->setSingleShot(true);
        marker->setInterval(0);
        QObject::connect(marker, &QTimer::timeout, reply, again);
        QObject::connect(reply, SIGNAL(startHttpRequest()), marker, SLOT(start()), Qt::DirectConnection);
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, again);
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

// What the main thread keeps of a request: its callback and its time-out.
struct HttpClient::Live {
    Callback done;
    TimerId timer = 0;
};

// The network thread. Every QNetworkReply of the client is created, read and ended here,
// and nothing else runs here, so that each body is taken as it arrives and a reply past
// its cap is aborted at once, whatever the main thread is doing. Outcomes go back through
// `deliver`; requests come in through start() and abort(), which only post work here.
class HttpClient::Network {
public:
    using Deliver = std::function<void(Id, HttpResponse)>;

    explicit Network(Deliver deliver) : deliver_(std::move(deliver))
    {
        thread_.setObjectName(QStringLiteral("pavo-http"));
        context_ = new QObject;
        context_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
        thread_.start();
    }
    ~Network()
    {
        // Ends every transfer and the managers on their own thread, then the thread.
        QMetaObject::invokeMethod(
            context_,
            [this] {
                for (auto& [id, t] : transfers_)
                    drop(t);
                transfers_.clear();
                manager_.reset();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    void start(Id id, QNetworkRequest request, QByteArray method, QByteArray body, Redirects redirects,
               qint64 maxBytes)
    {
        post([=, this]() mutable { begin(id, std::move(request), method, body, redirects, maxBytes); });
    }
    // Ends a transfer without an outcome, and its connection with it.
    void abort(Id id)
    {
        post([=, this] {
            auto it = transfers_.find(id);
            if (it == transfers_.end())
                return;
            retire(it->second);
            drop(it->second);
            transfers_.erase(it);
        });
    }

private:
    struct Transfer {
        QPointer<QNetworkReply> reply;
        // The manager that carries the reply; it lives at least as long as the request.
        std::shared_ptr<QNetworkAccessManager> manager;
        QByteArray body;
        qint64 maxBytes = 0;
        bool tooLong = false;
        QString refusal;  // why we ended the request ourselves
    };

    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
    }

    std::shared_ptr<QNetworkAccessManager> manager()
    {
        if (!manager_)
            manager_ = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager,
                                                              [](QNetworkAccessManager* m) { m->deleteLater(); });
        return manager_;
    }

    void retire(Transfer& t)
    {
        // Qt keeps the connection of an aborted reply open, unread, for as long as the peer
        // keeps it: a peer that never stops sending would hold it for good, and one that
        // holds its answer (a long poll) keeps the connection from later requests until it
        // answers; Qt carries six at a time to a server, the rest wait. Only ending the
        // manager closes it, so later requests get a fresh one, and this one goes when the
        // last request it still carries has finished.
        if (t.manager && t.manager == manager_)
            manager_.reset();
    }

    static void drop(Transfer& t)
    {
        if (QNetworkReply* reply = t.reply) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
            reply->deleteLater();
        }
    }

    void begin(Id id, QNetworkRequest request, const QByteArray& method, const QByteArray& body,
               Redirects redirects, qint64 maxBytes)
    {
        Transfer& t = transfers_[id];
        t.manager = manager();
        t.maxBytes = maxBytes;
        QNetworkReply* reply = method == "POST" ? t.manager->post(request, body) : t.manager->get(request);
        t.reply = reply;
        // Each arrival of data is taken at once; past the cap the request ends (the abort
        // finishes it, so nothing of the request is touched after it).
        auto take = [this, id, reply] {
            auto it = transfers_.find(id);
            if (it == transfers_.end())
                return;
            Transfer& l = it->second;
            if (!takeAvailable(reply, l.body, l.maxBytes)) {
                l.tooLong = true;
                l.body.clear();
                retire(l);
                reply->abort();
            }
        };
        limitUnreadBody(reply, kReadBufferBytes);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        if (redirects == Redirects::WithinOrigin) {
            QObject::connect(reply, &QNetworkReply::redirected, reply, [this, id, reply](const QUrl& target) {
                auto it = transfers_.find(id);
                if (it == transfers_.end() || redirectHandled(reply, target, &it->second.refusal))
                    return;
                retire(it->second);
                reply->abort();
            });
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply] {
            auto it = transfers_.find(id);
            if (it == transfers_.end())
                return;
            Transfer& l = it->second;
            if (!l.tooLong && !takeAvailable(reply, l.body, l.maxBytes))
                l.tooLong = true;
            HttpResponse r = responseOf(reply, l.tooLong ? QByteArray() : std::move(l.body));
            if (l.tooLong) {
                r.error = QString("reply longer than %1 bytes").arg(l.maxBytes);
                r.tooLong = true;
                r.statusOnly = false;
            } else if (!l.refusal.isEmpty()) {
                r.error = l.refusal;
                r.statusOnly = false;
            }
            drop(l);
            transfers_.erase(it);
            deliver_(id, std::move(r));
        });
    }

    Deliver deliver_;
    QThread thread_;
    QObject* context_ = nullptr;  // lives on thread_
    // Only ever touched on thread_.
    std::shared_ptr<QNetworkAccessManager> manager_;
    std::map<Id, Transfer> transfers_;
};

HttpClient& HttpClient::shared()
{
    static HttpClient* client = new HttpClient;  // lives for the process, like the handset's
    return *client;
}

HttpClient::HttpClient()
{
    mainContext_ = new QObject;
    if (QCoreApplication* app = QCoreApplication::instance())
        mainContext_->moveToThread(app->thread());
}

HttpClient::~HttpClient() = default;

HttpClient::Network& HttpClient::network()
{
    if (!network_) {
        network_ = std::make_unique<Network>([this](Id id, HttpResponse r) {
            QMetaObject::invokeMethod(
                mainContext_, [this, id, r = std::move(r)]() mutable { finish(id, std::move(r)); },
                Qt::QueuedConnection);
        });
        qAddPostRoutine(&HttpClient::stopNetwork);
    }
    return *network_;
}

void HttpClient::stopNetwork()
{
    shared().network_.reset();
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
                                Callback done, qint64 maxBytes)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url, Redirects::WithinOrigin);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);
    return start(req, "POST", body, timeoutMs, Redirects::WithinOrigin, maxBytes, std::move(done));
}

HttpClient::Id HttpClient::get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done,
                               Redirects redirects, qint64 maxBytes)
{
    if (!isAllowedScheme(url))
        return refuse(url, std::move(done));
    QNetworkRequest req = baseRequest(url, redirects);
    if (!persistentConnection)
        req.setRawHeader("Connection", "close");
    return start(req, "GET", {}, timeoutMs, redirects, maxBytes, std::move(done));
}

HttpClient::Id HttpClient::start(QNetworkRequest request, QByteArray method, QByteArray body, int timeoutMs,
                                 Redirects redirects, qint64 maxBytes, Callback done)
{
    const Id id = nextId_++;
    auto live = std::make_shared<Live>();
    live->done = std::move(done);
    live_[id] = live;
    network().start(id, std::move(request), std::move(method), std::move(body), redirects, maxBytes);
    if (timeoutMs > 0) {
        live->timer = Scheduler::shared().after(timeoutMs, [this, id] {
            auto it = live_.find(id);
            if (it == live_.end())
                return;
            it->second->timer = 0;
            network().abort(id);
            finish(id, HttpResponse{0, {}, QString("The request timed out")});
        });
    }
    return id;
}

void HttpClient::finish(Id id, HttpResponse response)
{
    auto it = live_.find(id);
    if (it == live_.end())
        return;  // cancelled, or timed out before its outcome came
    std::shared_ptr<Live> live = it->second;
    live_.erase(it);  // before the callback, which may start or cancel requests
    if (live->timer)
        Scheduler::shared().cancel(live->timer);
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
    // Its connection goes with it: left open, it would wait for an answer nobody reads.
    if (network_)
        network_->abort(id);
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
    limitUnreadBody(reply, kReadBufferBytes);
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
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The deadline fires on the Scheduler's thread, the application's end on its own, and
    // each reaches this one through the loop's event queue; `target` is cleared before the
    // loop goes, so nothing is posted to it later.
    struct Deadline {
        std::mutex lock;
        QEventLoop* target = nullptr;
        bool expired = false;
        bool ended = false;
    };
    auto deadline = std::make_shared<Deadline>();
    deadline->target = &loop;
    const QPointer<QNetworkReply> guarded(reply);
    const auto abort = [deadline, guarded](bool byDeadline) {
        std::lock_guard<std::mutex> g(deadline->lock);
        if (!deadline->target)
            return;
        (byDeadline ? deadline->expired : deadline->ended) = true;
        QMetaObject::invokeMethod(
            deadline->target, [guarded] {
                if (guarded)
                    guarded->abort();
            },
            Qt::QueuedConnection);
    };
    quint64 fetchId = 0;
    bool refused = false;
    {
        Fetches& f = fetches();
        std::lock_guard<std::mutex> g(f.lock);
        refused = f.ended;
        if (!refused) {
            fetchId = f.next++;
            f.running[fetchId] = [abort] { abort(false); };
        }
    }
    TimerId timer = 0;
    if (refused)
        reply->abort();
    else if (deadlineMs > 0)
        timer = Scheduler::shared().after(deadlineMs, [abort] { abort(true); });
    if (!reply->isFinished())
        loop.exec();
    bool expired = false, ended = refused;
    {
        std::lock_guard<std::mutex> g(deadline->lock);
        deadline->target = nullptr;
        expired = deadline->expired;
        ended = ended || deadline->ended;
    }
    if (fetchId) {
        Fetches& f = fetches();
        std::lock_guard<std::mutex> g(f.lock);
        f.running.erase(fetchId);
    }
    if (timer)
        Scheduler::shared().cancel(timer);
    if (!tooLong && !takeAvailable(reply, body, maxBytes))
        tooLong = true;
    HttpResponse r = responseOf(reply, tooLong ? QByteArray() : std::move(body));
    if (tooLong) {
        r.error = QString("download longer than %1 bytes").arg(maxBytes);
        r.tooLong = true;
    } else if (expired && r.failed()) {
        r.error = QString("download not finished within %1 ms").arg(deadlineMs);
    } else if (ended && r.failed()) {
        r.error = QStringLiteral("download ended with the application");
    }
    delete reply;
    return r;
}

void HttpClient::endFetches()
{
    Fetches& f = fetches();
    std::lock_guard<std::mutex> g(f.lock);
    f.ended = true;
    for (const auto& [id, end] : f.running)
        end();
}
