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
// trust store and never waved through. Time-outs run on the Scheduler, so tests move them
// with virtual time.
class HttpClient {
public:
    using Id = quint64;
    using Callback = std::function<void(const HttpResponse&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    static HttpClient& shared();

    // Starts a request; `done` runs once on the main thread, unless cancel() came first.
    Id post(const QUrl& url, const QByteArray& body, const Headers& headers, int timeoutMs, Callback done);
    Id get(const QUrl& url, int timeoutMs, bool persistentConnection, Callback done);
    // Aborts a request; its callback never runs. Unknown or finished ids are ignored.
    void cancel(Id id);
    int outstanding() const { return int(live_.size()); }

    // Only http and https go out.
    static bool isAllowedScheme(const QUrl& url);

    // A blocking download for worker threads (never the main thread): http or https only,
    // at most `maxBytes` of body, `timeoutMs` without progress ends it.
    static HttpResponse fetch(const QUrl& url, int timeoutMs, qint64 maxBytes);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    ~HttpClient();
    struct Live;
    Id refuse(const QUrl& url, Callback done);
    Id start(QNetworkReply* reply, int timeoutMs, Callback done);
    void finish(Id id, HttpResponse response);
    QNetworkAccessManager* manager();

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::map<Id, std::shared_ptr<Live>> live_;
    Id nextId_ = 1;
};
