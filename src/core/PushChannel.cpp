/*
 * Runs the push connection as a chain of callbacks: start() leads to connect(), its reply gives
 * the token and the first poll(), and each good poll reply is filtered by takePushes() before the
 * next poll. A failure goes through retry() back to connect(), not to another poll. The steps
 * share one request id, one timer id and generation_, a counter that stop(), and so start(),
 * raises. Each callback keeps the count it was made under and does nothing once that has changed,
 * which lets a handler stop or restart the channel from inside its own call.
 */
#include "core/PushChannel.h"

#include "core/NetPhoneServerController.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPush, "pavo.push")

namespace {

// A token is hexadecimal text of a sensible length (the device token of a push service).
bool isToken(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{16,128}$"));
    return hex.match(text).hasMatch();
}

bool isObject(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }

// A push's number: a whole JSON number from `least` to 2^53-1.
bool sequenceOf(const QVariant& v, qint64* seq, qint64 least = 1)
{
    // JSON numbers can arrive as a double or as an integer type, so both are taken; a text such as
    // "5" is not.
    const int type = v.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int &&
        type != QMetaType::ULongLong)
        return false;
    // The test is written as a negation so that NaN fails it too, and the range is checked before
    // the cast, since casting a double outside qint64 is undefined. A fraction fails the second
    // part: 2.5 casts to 2, which differs. *seq stays untouched on refusal, and polled() relies on
    // that to keep its -1.
    const double d = v.toDouble();
    if (!(d >= double(least) && d <= 9007199254740991.0) || d != double(qint64(d)))
        return false;
    *seq = qint64(d);
    return true;
}

} // namespace

PushChannel& PushChannel::shared()
{
    // Never destroyed: the HTTP client may still hold its callback at exit.
    static PushChannel* channel = new PushChannel;
    return *channel;
}

// The request and timer callbacks hold a bare `this`, so an instance that is destroyed must first
// make them void.
PushChannel::~PushChannel() { stop(); }

void PushChannel::start(TokenHandler token, PushHandler push)
{
    // Voids the callbacks of an earlier run before the handlers are replaced, so an old reply
    // can't reach the new ones.
    stop();
    onToken_ = std::move(token);
    onPush_ = std::move(push);
    running_ = true;
    failures_ = 0;
    lastSeq_ = 0;
    token_.clear();
    // Restarting forgets the numbers taken, so a push from an earlier run may be handed on again
    // even when the token is the same.
    taken_.clear();
    takenToken_.clear();
    connect();
}

void PushChannel::stop()
{
    // Raised even when nothing is running; a callback already on its way then finds a different
    // count and returns.
    ++generation_;
    running_ = false;
    cancelPending();
}

void PushChannel::cancelPending()
{
    if (request_) {
        HttpClient::shared().cancel(request_);
        request_ = 0;
    }
    if (timer_) {
        Scheduler::shared().cancel(timer_);
        timer_ = 0;
    }
}

qint64 PushChannel::retryDelayMs() const
{
    // No failure or one gives 1000 ms, two give 2000, six give 32000; seven reach 64000, which is
    // cut to 60000. The loop ends once the limit is reached, so a long run of failures can't
    // overflow the delay.
    qint64 delay = kFirstRetryMs;
    for (int i = 1; i < failures_ && delay < kLastRetryMs; ++i)
        delay *= 2;
    return std::min(delay, kLastRetryMs);
}

void PushChannel::post(const char* path, const QString& data, int timeoutMs,
                       std::function<void(const HttpResponse&)> done)
{
    NetPhoneServerController form;
    const QByteArray body = form.buildPostRequestData({{QStringLiteral("data"), data}});
    const QUrl url(NetPhoneServerController::addressPrefix() + QLatin1Char('/') + QLatin1String(path));
    const HttpClient::Headers headers{{"Content-Type", "application/x-www-form-urlencoded"},
                                      {"Content-Length", QByteArray::number(body.size())}};
    const quint64 generation = generation_;
    request_ = HttpClient::shared().post(
        url, body, headers, timeoutMs,
        [this, generation, done = std::move(done)](const HttpResponse& r) {
            if (generation != generation_)
                return;
            // Cleared before done() runs, because done() may post again; clearing it afterwards
            // would wipe the new request's id and stop() could no longer cancel it.
            request_ = 0;
            done(r);
        },
        kMaxReplyBytes);
}

void PushChannel::connect()
{
    // When the timer led here its id is spent, and cancelPending() must not cancel it later.
    timer_ = 0;
    if (!running_)
        return;
    // Counts as a failure like the others, so the wait for an address also grows up to the limit.
    if (PublicFunction::getLocalStringDataValue("kMainServerAddress").isEmpty()) {
        retry(&PushChannel::connect, QStringLiteral("no server address yet"));
        return;
    }
    // The token kept from the last run is offered again, so that the platform keeps it.
    const QString stored = PublicFunction::getLocalStringDataValue("kRemotePushDeviceToken");
    const QString data =
        NetPhoneServerController::requestData({{"token", isToken(stored) ? stored : QString("")}});
    post("push/connect", data, kConnectTimeoutMs, [this](const HttpResponse& r) { connected(r); });
}

void PushChannel::connected(const HttpResponse& response)
{
    QVariantMap reply;
    if (response.failed()) {
        retry(&PushChannel::connect, response.error);
        return;
    }
    qint64 result = -1;
    if (!NetPhoneServerController::parseReplyObject(response.body, &reply) || !ReplyValue::resultCode(reply, &result)) {
        retry(&PushChannel::connect, QStringLiteral("the channel's answer is no reply"));
        return;
    }
    const QString token = ReplyValue::text(reply.value(QStringLiteral("token")));
    // A result of 0 with a malformed token is a failure as well, since the token is later decoded
    // from hex and sent with each poll.
    if (result != 0 || !isToken(token)) {
        retry(&PushChannel::connect, QStringLiteral("the channel gave no token (result %1)").arg(result));
        return;
    }
    // A new connection counts afresh; a new token has no pushes of its own yet.
    token_ = token.toLower();
    lastSeq_ = 0;
    // Both sides are lower case, so the same token in other letter case keeps its list of numbers
    // taken.
    if (token_ != takenToken_) {
        taken_.clear();
        takenToken_ = token_;
    }
    qCInfo(lcPush) << "push channel connected";
    // The token handler may stop or restart the channel; polling after that would run beside the
    // new connection.
    const quint64 generation = generation_;
    if (onToken_)
        onToken_(QByteArray::fromHex(token_.toLatin1()));
    if (generation == generation_)
        poll();
}

void PushChannel::poll()
{
    timer_ = 0;
    if (!running_)
        return;
    // Monotonic time, so a change of the system clock can't distort the spacing between polls.
    pollStartedMs_ = Clock::shared().monotonicMs();
    const QString data =
        NetPhoneServerController::requestData({{"token", token_}, {"seq", QString::number(lastSeq_)}});
    post("push/poll", data, kPollTimeoutMs, [this](const HttpResponse& r) { polled(r); });
}

void PushChannel::polled(const HttpResponse& response)
{
    if (response.failed()) {
        retry(&PushChannel::connect,
              response.tooLong ? QStringLiteral("a poll's answer passed its cap") : response.error);
        return;
    }
    QVariantMap reply;
    qint64 result = -1;
    if (!NetPhoneServerController::parseReplyObject(response.body, &reply) || !ReplyValue::resultCode(reply, &result)) {
        retry(&PushChannel::connect, QStringLiteral("a poll's answer is no reply"));
        return;
    }
    if (result != 0) {
        // The server no longer knows the token: a new channel.
        token_.clear();
        // Only token_ was cleared: takenToken_ stays, so if the server gives the same token again
        // its taken numbers are still refused.
        retry(&PushChannel::connect, QStringLiteral("the channel was closed (result %1)").arg(result));
        return;
    }
    // Reset here and not in connected(): a server that grants tokens but fails each poll would
    // otherwise be tried again every second.
    failures_ = 0;
    const quint64 generation = generation_;
    // -1 means no bound. It stays so when "last" is missing or unusable, and takePushes() then
    // skips both checks against it.
    qint64 last = -1;
    if (const QVariant named = reply.value(QStringLiteral("last")); named.isValid()) {
        if (!sequenceOf(named, &last, 0))
            qCWarning(lcPush) << "a poll's answer names no last push it can mean: its pushes are taken unbounded";
    }
    takePushes(ReplyValue::list(reply.value(QStringLiteral("pushes"))), last);
    if (generation != generation_ || !running_)
        return;  // a handler stopped the channel
    // Measured from the start of the poll: an answer after 200 ms waits 800 ms more, while one
    // held for 25 s is followed at once.
    const qint64 waited = Clock::shared().monotonicMs() - pollStartedMs_;
    if (waited >= kPollSpacingMs)
        poll();
    else
        after(kPollSpacingMs - waited, &PushChannel::poll);
}

void PushChannel::takePushes(const QVariantList& pushes, qint64 last)
{
    // With a mark of 900, a last of 12 and pushes 10, 11 and 12 waiting, the mark goes back to 9
    // and the three count as new again. Without waiting pushes it becomes 12.
    if (last >= 0 && last < lastSeq_) {
        // The mark passed what the platform numbered (a push numbered far ahead was taken): the
        // platform dropped nothing for it, and what it still holds is taken from here.
        qint64 back = last;
        for (const QVariant& entry : pushes) {
            qint64 seq = 0;
            if (sequenceOf(ReplyValue::map(entry).value(QStringLiteral("seq")), &seq) && seq <= last)
                back = std::min(back, seq - 1);
        }
        qCWarning(lcPush) << "the mark" << lastSeq_ << "passed the platform's last push" << last << "- back to" << back;
        lastSeq_ = back;
    }
    int taken = 0;
    for (const QVariant& entry : pushes) {
        // Only accepted numbers count towards the cap. The mark stays at the last one taken, so
        // the next poll asks for the remainder.
        if (taken == kMaxPushesPerReply) {
            qCWarning(lcPush) << "a poll brought more than" << kMaxPushesPerReply << "pushes: the rest waits for the next";
            break;
        }
        const QVariantMap push = ReplyValue::map(entry);
        qint64 seq = 0;
        // Numbers must rise within a reply: after 5, a 4 is refused. taken_ matters after a
        // reconnect, when the mark is 0 again and can't recognise a repeat.
        if (!sequenceOf(push.value(QStringLiteral("seq")), &seq) || seq <= lastSeq_ || taken_.contains(seq)) {
            qCWarning(lcPush) << "a push without a new sequence number is refused";
            continue;
        }
        if (last >= 0 && seq > last) {
            // Beyond what the platform says it numbered: taken, it would leave every later
            // push "old". The mark stays.
            qCWarning(lcPush) << "push" << seq << "refused: numbered beyond the platform's last" << last;
            continue;
        }
        // Recorded before the payload is judged, so a push with a bad payload counts as taken and
        // isn't asked for again.
        lastSeq_ = seq;
        taken_.append(seq);
        if (taken_.size() > kRememberedPushes)
            taken_.removeFirst();
        ++taken;
        const QVariant payloadValue = push.value(QStringLiteral("payload"));
        const QVariantMap payload = ReplyValue::map(payloadValue);
        // The size is that of the payload written out again as compact UTF-8 JSON, so spacing in
        // the reply doesn't count.
        const qsizetype size = QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact).size();
        // One of the two keys must be an object, and neither may be present as anything else: an
        // "aps" object beside a "redirect" text is refused.
        const bool shaped = isObject(payloadValue) &&
                            (isObject(payload.value(QStringLiteral("aps"))) ||
                             isObject(payload.value(QStringLiteral("redirect")))) &&
                            (!payload.contains(QStringLiteral("aps")) || isObject(payload.value(QStringLiteral("aps")))) &&
                            (!payload.contains(QStringLiteral("redirect")) ||
                             isObject(payload.value(QStringLiteral("redirect"))));
        if (!shaped || size > kMaxPushBytes) {
            qCWarning(lcPush).noquote() << "push" << seq << "refused:"
                                        << (shaped ? QStringLiteral("%1 bytes").arg(size)
                                                   : QStringLiteral("not a push's payload"));
            continue;
        }
        const quint64 generation = generation_;
        if (onPush_)
            onPush_(payload);
        // After a stop or restart the remaining pushes belong to the old run; going on would hand
        // them to the new handlers and move the new mark.
        if (generation != generation_)
            return;
    }
}

void PushChannel::retry(void (PushChannel::*step)(), const QString& why)
{
    // Counted before the delay is worked out, so the first failure waits kFirstRetryMs and the
    // second twice that.
    ++failures_;
    const qint64 delay = retryDelayMs();
    qCInfo(lcPush).noquote() << "push channel:" << why << "- next try in" << delay << "ms";
    after(delay, step);
}

void PushChannel::after(qint64 ms, void (PushChannel::*step)())
{
    if (!running_)
        return;
    const quint64 generation = generation_;
    timer_ = Scheduler::shared().after(ms, [this, generation, step] {
        if (generation == generation_)
            (this->*step)();
    });
}
