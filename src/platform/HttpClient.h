#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

class QNetworkRequest;
class QObject;

// The outcome of one HTTP exchange. A transport error, a time-out, a refused scheme, an
// over-long body or a status outside 2xx all count as failed: the caller never reads a
// half answer as a reply.
struct HttpResponse {
    int status = 0;         // HTTP status, 0 when none arrived
    QByteArray body;
    QString error;          // empty on success
    bool tooLong = false;   // refused for passing the request's cap
    // Failed for its HTTP status alone (outside 2xx): the body arrived whole and may be read.
    bool statusOnly = false;
    bool failed() const { return !error.isEmpty(); }
    // Whether the server answered at all (whatever it said), as against no answer: no
    // network, no route, a refused connection, a time-out.
    bool answered() const { return status > 0; }
};

// The client's HTTP layer over Qt Network. Requests are started and answered on the main
// thread (the thread of the QCoreApplication); TLS peers are verified by the system's
// trust store and never waved through. Time-outs and deadlines run on the Scheduler, so
// tests move them with virtual time. The replies themselves live on a network thread of
// the client's own, which reads each body as it arrives through a small buffer and drops
// the reply the moment it passes its cap, however busy the main thread is: an endless
// body costs neither memory nor time, and the main thread hears only the outcome.
class HttpClient {
public:
    using Id = quint64;
    using Callback = std::function<void(const HttpResponse&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // The cap of a reply when the request names none.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    // How much of a body may wait unread in Qt's buffers.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // Where a request may be redirected. A signed request goes nowhere but its own origin
    // (scheme, host and port): elsewhere its form, password included, would go along.
    enum class Redirects { WithinOrigin, NoDowngrade };

    static HttpClient& shared();

    // Starts a request; `done` runs once on the main thread, unless cancel() came first.
    // `timeoutMs` bounds the whole exchange, however the peer paces it; a body longer
    // than `maxBytes` fails it. Every POST carries a signed form and is redirected only
    // within its origin.
    Id post(const QUrl& url, const QByteArray& body, const Headers& headers, int timeoutMs, Callback done,
            qint64 maxBytes = kMaxReplyBytes);
    Id get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done,
           Redirects redirects = Redirects::NoDowngrade, qint64 maxBytes = kMaxReplyBytes);
    // Aborts a request and closes its connection; its callback never runs. Unknown or
    // finished ids are ignored.
    void cancel(Id id);
    int outstanding() const { return int(live_.size()); }

    // Only http and https go out.
    static bool isAllowedScheme(const QUrl& url);

    // A blocking download for worker threads (never the main thread): http or https only,
    // at most `maxBytes` of body; `timeoutMs` without progress ends it, and so does
    // `deadlineMs` from its start, so that a peer feeding a byte now and then cannot hold
    // the thread for ever.
    static HttpResponse fetch(const QUrl& url, int timeoutMs, int deadlineMs, qint64 maxBytes);
    // Ends the fetches under way at once (each returns a failure) and refuses those asked
    // for later: for the application's end, so that no thread still waits on a server while
    // the program's statics go.
    static void endFetches();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    ~HttpClient();
    struct Live;
    class Network;
    Id refuse(const QUrl& url, Callback done);
    Id start(QNetworkRequest request, QByteArray method, QByteArray body, int timeoutMs, Redirects redirects,
             qint64 maxBytes, Callback done);
    void finish(Id id, HttpResponse response);
    Network& network();
    // Ends the network thread before the application object goes.
    static void stopNetwork();

    std::unique_ptr<Network> network_;
    QObject* mainContext_ = nullptr;  // where outcomes are delivered
    std::map<Id, std::shared_ptr<Live>> live_;
    Id nextId_ = 1;
};
