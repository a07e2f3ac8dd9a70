#pragma once

#include "platform/HttpClient.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The desktop's push service. A handset's system holds one connection to its push service
// and hands the client a device token and each push; on the desktop the client holds that
// connection itself, to the platform's API server, for as long as it runs:
//
//   "<server>/1.0/<brand>/push/connect"  data "token=<the stored token>": the channel's token
//   "<server>/1.0/<brand>/push/poll"     data "token=<t>&seq=<the last push taken>": a long
//                                        poll the server holds until a push waits
//
// both signed forms through the client's one HTTP client. A poll is answered with
// {"result":0,"pushes":[{"seq":n,"payload":{"aps":..,"redirect":..}}],"last":m}; a result other than 0
// means the token is no longer known. The token goes to the token handler, each new push to
// the push handler, both on the main thread.
//
// What the server sends is checked before anything is handed on: a reply larger than
// kMaxReplyBytes or not JSON fails the poll; of its pushes at most kMaxPushesPerReply are
// taken, each a JSON object with a new "seq" and a payload of at most kMaxPushBytes that is an
// object with an "aps" or "redirect" object; anything else is refused and logged.
//
// Every failure (a connect or poll that fails, an answer that is no reply, a poll answered
// with a result other than 0) connects anew after a wait, twice as long each time from
// kFirstRetryMs up to kLastRetryMs; only a poll answered with result 0 starts the wait
// afresh. Polls are never closer than kPollSpacingMs, however fast the server answers.
//
// The count of pushes taken belongs to a connection: each connect starts it at 0, and within
// a connection a push is new only beyond the last one taken (the mark, sent with each poll:
// the platform drops what waits at or below it). Across connects on the same token, the last
// kRememberedPushes numbers taken are still refused, so that what a server sends again after
// a broken poll is not handed on twice; a new token forgets them.
//
// The platform numbers a channel's pushes one by one and says in each poll's answer which
// number it gave last ("last"); it never drops anything for a mark beyond that. So a push
// numbered far ahead (a hostile or broken answer, 2^53-1 say) cannot silence the pushes after
// it: a push numbered beyond its own answer's "last" is refused, and when an answer's "last"
// lies below the mark, the mark passed what the platform numbered: it comes back to just
// below the first push of that answer (or to "last" when none waits), and the pushes the
// platform still holds are taken. Timers run on the Scheduler.
class PushChannel {
public:
    using TokenHandler = std::function<void(const QByteArray& token)>;
    using PushHandler = std::function<void(const QVariantMap& payload)>;

    static constexpr int kConnectTimeoutMs = 15000;
    // The server holds a poll for 25 s: the client's bound lies beyond it.
    static constexpr int kPollTimeoutMs = 45000;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr int kMaxPushBytes = 4096;
    static constexpr int kMaxPushesPerReply = 8;
    static constexpr qint64 kFirstRetryMs = 1000;
    static constexpr qint64 kLastRetryMs = 60000;
    static constexpr qint64 kPollSpacingMs = 1000;
    static constexpr int kRememberedPushes = 64;

    static PushChannel& shared();
    PushChannel() = default;
    ~PushChannel();
    PushChannel(const PushChannel&) = delete;
    PushChannel& operator=(const PushChannel&) = delete;

    // Connects and polls until stop(); a second start restarts with the new handlers.
    void start(TokenHandler token, PushHandler push);
    // Ends the outstanding request and the pending retry; nothing is handed on after it.
    void stop();
    bool isRunning() const { return running_; }
    // The channel's token as hex text ("" while none was given).
    QString token() const { return token_; }
    // The failures since the last success, and the wait before the next try after them.
    int failures() const { return failures_; }
    qint64 retryDelayMs() const;
    // The last push taken ("seq") on this connection, 0 before any.
    qint64 lastSeq() const { return lastSeq_; }

private:
    void connect();
    void poll();
    void post(const char* path, const QString& data, int timeoutMs, std::function<void(const HttpResponse&)> done);
    void connected(const HttpResponse& response);
    void polled(const HttpResponse& response);
    // `last`: the answer's last number given by the platform, -1 when it names none.
    void takePushes(const QVariantList& pushes, qint64 last);
    void retry(void (PushChannel::*step)(), const QString& why);
    void after(qint64 ms, void (PushChannel::*step)());
    void cancelPending();

    TokenHandler onToken_;
    PushHandler onPush_;
    bool running_ = false;
    quint64 generation_ = 0;
    HttpClient::Id request_ = 0;
    TimerId timer_ = 0;
    QString token_;
    qint64 lastSeq_ = 0;
    // The numbers taken lately on `takenToken_`, oldest first.
    QList<qint64> taken_;
    QString takenToken_;
    int failures_ = 0;
    qint64 pollStartedMs_ = 0;
};
