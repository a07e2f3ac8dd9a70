#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The outcome of one HTTP exchange. A transport error, a time-out, a refused scheme, an
// over-long body or a status outside 2xx all count as failed: the caller never reads a
// half answer as a reply.
struct HttpResponse {
    int status = 0;         // HTTP status, 0 when none arrived
    QByteArray body;
    QString error;          // empty on success
    bool failed() const { return !error.isEmpty(); }
};

// The client's HTTP layer over Qt Network. Requests are started and answered on the main
// thread (the thread of the QCoreApplication); TLS peers are verified by the system's
// trust store and never waved through. Time-outs and deadlines run on the Scheduler, so
// tests move them with virtual time. A reply is read through a small buffer and dropped
// the moment it passes its cap, so an endless body costs neither memory nor time.
class HttpClient {
public:
    using Id = quint64;
    using Callback = std::function<void(const HttpResponse&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    // How much of a body may wait unread in Qt's buffers.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // Where a request may be redirected. A signed request goes nowhere but its own origin
    // (scheme, host and port): elsewhere its form, password included, would go along.
    enum class Redirects { WithinOrigin, NoDowngrade };

    static HttpClient& shared();

    // Starts a request; `done` runs once on the main thread, unless cancel() came first.
    // `timeoutMs` bounds the whole exchange, however the peer paces it. Every POST carries
    // a signed form and is redirected only within its origin.
    Id post(const QUrl& url, const QByteArray& body, const Headers& headers, int timeoutMs, Callback done);
    Id get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done,
           Redirects redirects = Redirects::NoDowngrade);
    // Aborts a request; its callback never runs. Unknown or finished ids are ignored.
    void cancel(Id id);
    int outstanding() const { return int(live_.size()); }

    // Only http and https go out.
    static bool isAllowedScheme(const QUrl& url);

    // A blocking download for worker threads (never the main thread): http or https only,
    // at most `maxBytes` of body; `timeoutMs` without progress ends it, and so does
    // `deadlineMs` from its start, so that a peer feeding a byte now and then cannot hold
    // the thread for ever.
    static HttpResponse fetch(const QUrl& url, int timeoutMs, int deadlineMs, qint64 maxBytes);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    ~HttpClient();
    struct Live;
    Id refuse(const QUrl& url, Callback done);
    Id start(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply, int timeoutMs,
             Redirects redirects, Callback done);
    void finish(Id id, HttpResponse response);
    std::shared_ptr<QNetworkAccessManager> manager();
    void retire(Live& live);

    std::shared_ptr<QNetworkAccessManager> manager_;
    std::map<Id, std::shared_ptr<Live>> live_;
    Id nextId_ = 1;
};
