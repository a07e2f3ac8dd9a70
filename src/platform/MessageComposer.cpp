/*
 * Carries a text message either to another program as an "sms:" address or through the modem, and
 * reports how that went. The desktop composer finds a handler by running small command-line tools,
 * then starts an opener and lets go of it; its modem path works through the numbers one by one,
 * each send begun from the callback of the one before. The recording composer only stores what it
 * is given under its mutex and lets the caller release each modem callback. One process-wide
 * composer, made on first use, sits behind a separate mutex.
 */
#include "platform/MessageComposer.h"

#include "platform/ModemManager.h"
#include "platform/Scheduler.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

Q_LOGGING_CATEGORY(lcMessage, "pavo.message")

namespace {
std::mutex& composerMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<MessageComposer>& installedComposer()
{
    static std::shared_ptr<MessageComposer> c;
    return c;
}

// What may stand in a number of an "sms:" address: digits, "+", and the few dial
// characters; everything else (spaces, dashes, brackets) is dropped.
QString cleanNumber(const QString& number)
{
    QString out;
    // Example: "+1 (555) 010-99" becomes "+155501099". A recipient with none of these characters,
    // such as "Mum", comes out empty, and both callers skip it.
    for (const QChar c : number)
        if (c.isDigit() || c == u'+' || c == u'*' || c == u'#')
            out.append(c);
    return out;
}

// A program by path, or by name on PATH; empty when it is not there.
QString programPath(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}
} // namespace

QString MessageComposer::smsUri(const TextMessage& message)
{
    QStringList numbers;
    for (const QString& n : message.recipients) {
        const QString clean = cleanNumber(n);
        // "+" is left as it is, the rest is escaped: "*100#" becomes "%2A100%23". A bare "#" would
        // start the fragment and cut the address short.
        if (!clean.isEmpty())
            numbers << QString::fromLatin1(QUrl::toPercentEncoding(clean, "+"));
    }
    QString uri = QStringLiteral("sms:") + numbers.join(u',');
    // In the text "+" is escaped as well: "1+1 & 2" becomes "1%2B1%20%26%202". A bare "&" would
    // end the body field there.
    if (!message.body.isEmpty())
        uri += QStringLiteral("?body=") + QString::fromLatin1(QUrl::toPercentEncoding(message.body));
    return uri;
}

// The lock covers the lookup and the first creation, not the use of the result: the reference
// holds no share of the composer, so it must not be kept across an install().
MessageComposer& MessageComposer::shared()
{
    std::lock_guard lk(composerMutex());
    auto& c = installedComposer();
    if (!c)
        c = std::make_shared<DesktopMessageComposer>();
    return *c;
}

void MessageComposer::install(std::shared_ptr<MessageComposer> composer)
{
    std::lock_guard lk(composerMutex());
    installedComposer() = std::move(composer);
}

// ---- desktop ----

DesktopMessageComposer::DesktopMessageComposer()
    : DesktopMessageComposer(Tools{QStringLiteral("xdg-mime"), QStringLiteral("xdg-open"), QStringLiteral("gio")})
{
}

DesktopMessageComposer::DesktopMessageComposer(Tools tools) : tools_(std::move(tools)) {}

// Gives the trimmed standard output. An empty string stands for every failure alike (program not
// found, not started, too slow, crashed, non-zero exit) and for a program that printed nothing, so
// callers just go on to their next choice.
QString DesktopMessageComposer::run(const QString& program, const QStringList& args) const
{
    const QString path = programPath(program);
    if (path.isEmpty())
        return {};
    QProcess p;
    p.start(path, args);
    // A MIME query answers at once; one that hangs must not hold the screen.
    if (!p.waitForFinished(3000)) {
        // Also reached when the program failed to start. The second wait lets a killed process end
        // before `p` is destroyed, which must not happen while it still runs.
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Nothing is cached: each call runs the tools again and blocks meanwhile, up to about four seconds
// for each tool that hangs. gio is asked only when xdg-mime gave nothing.
QString DesktopMessageComposer::messageHandler()
{
    QString handler = run(tools_.xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                                           QStringLiteral("x-scheme-handler/sms")});
    if (!handler.isEmpty())
        return handler.section(u'\n', 0, 0).trimmed();
    // gio prints "Default application for “…”: foo.desktop" and the lists after it.
    const QString gio = run(tools_.gio, {QStringLiteral("mime"), QStringLiteral("x-scheme-handler/sms")});
    for (const QString& line : gio.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Default application"))) {
            // The text after the last colon is the desktop file, "foo.desktop" in the example
            // above. Without such a line `handler` stays empty, which means none.
            handler = line.section(u':', -1).trimmed();
            break;
        }
    }
    return handler;
}

// The handler found here decides only whether to go on and what the log says; the opener picks the
// program by itself. True therefore means that the opener was started, not that the message was
// taken further.
bool DesktopMessageComposer::handOff(const TextMessage& message, QString* error)
{
    const QString handler = messageHandler();
    if (handler.isEmpty()) {
        if (error)
            *error = QStringLiteral("no program handles sms: addresses");
        return false;
    }
    const QString uri = smsUri(message);
    QString opener = programPath(tools_.xdgOpen);
    QStringList args{uri};
    if (opener.isEmpty()) {
        opener = programPath(tools_.gio);
        // gio needs its "open" command before the address, while xdg-open takes the address alone.
        args = QStringList{QStringLiteral("open"), uri};
    }
    if (opener.isEmpty() || !QProcess::startDetached(opener, args)) {
        if (error)
            *error = QStringLiteral("cannot start %1").arg(opener.isEmpty() ? tools_.xdgOpen : opener);
        return false;
    }
    // The numbers are the subscriber's contacts: the log keeps only how many.
    qCInfo(lcMessage) << "message for" << message.recipients.size() << "recipients handed to" << handler;
    return true;
}

// ---- recording ----

bool RecordingMessageComposer::canSendText()
{
    std::lock_guard lk(mutex_);
    return canSend_;
}

QString RecordingMessageComposer::messageHandler()
{
    std::lock_guard lk(mutex_);
    return handler_;
}

bool RecordingMessageComposer::handOff(const TextMessage& message, QString* error)
{
    std::lock_guard lk(mutex_);
    // A missing handler is reported before a configured failure, and a failed hand-off is not
    // recorded.
    if (handler_.isEmpty() || fails_) {
        if (error)
            *error = handler_.isEmpty() ? QStringLiteral("no program handles sms: addresses")
                                        : QStringLiteral("cannot start the handler");
        return false;
    }
    handedOff_.append(message);
    return true;
}

void RecordingMessageComposer::setCanSendText(bool on)
{
    std::lock_guard lk(mutex_);
    canSend_ = on;
}

void RecordingMessageComposer::setMessageHandler(const QString& handler)
{
    std::lock_guard lk(mutex_);
    handler_ = handler;
}

void RecordingMessageComposer::setHandOffFails(bool fails)
{
    std::lock_guard lk(mutex_);
    fails_ = fails;
}

QList<TextMessage> RecordingMessageComposer::handedOff() const
{
    std::lock_guard lk(mutex_);
    return handedOff_;
}

void MessageComposer::sendThroughModem(const TextMessage& message, SendDone done)
{
    (void)message;
    // `done` is captured by copy because the call may have returned before the main thread runs
    // it.
    Scheduler::shared().runOnMain([done] { done(false, QStringLiteral("no modem")); });
}

// An empty name means that no modem can send, so a usable modem that reports no name is called
// "modem" instead.
QString DesktopMessageComposer::modemName()
{
    const auto modem = ModemManager::shared().modem();
    return modem && modem->canMessage ? (modem->name.isEmpty() ? QStringLiteral("modem") : modem->name) : QString();
}

namespace {
// A message on its way from the modem to each of its numbers in turn.
struct ModemSend {
    QStringList numbers;
    QString body;
    MessageComposer::SendDone done;
    int next = 0;
};

// The callback holds `s`, which keeps the numbers and `done` alive between sends. The first
// failure ends the chain: of three numbers with the second refused, the first has gone out, the
// third is not tried, and `done` gets false with that error.
void sendNext(const std::shared_ptr<ModemSend>& s)
{
    if (s->next >= s->numbers.size()) {
        s->done(true, QString());
        return;
    }
    // `next` moves on before the send, so that the callback finds the following number when it
    // calls sendNext() again.
    const QString number = s->numbers[s->next++];
    ModemManager::shared().sendSms(number, s->body, [s](bool sent, const QString& error) {
        if (sent)
            sendNext(s);
        else
            s->done(false, error);
    });
}
} // namespace

// One message to each recipient, one after the other; sent when every one was.
void DesktopMessageComposer::sendThroughModem(const TextMessage& message, SendDone done)
{
    auto s = std::make_shared<ModemSend>();
    for (const QString& n : message.recipients)
        if (const QString clean = cleanNumber(n); !clean.isEmpty())
            s->numbers << clean;
    if (s->numbers.isEmpty()) {
        // The base class answers with a failure. Going on with an empty list would make sendNext()
        // report success at once, with nothing sent.
        MessageComposer::sendThroughModem(message, std::move(done));
        return;
    }
    s->body = message.body;
    s->done = std::move(done);
    sendNext(s);
}

QString RecordingMessageComposer::modemName()
{
    std::lock_guard lk(mutex_);
    return modem_;
}

void RecordingMessageComposer::sendThroughModem(const TextMessage& message, SendDone done)
{
    std::lock_guard lk(mutex_);
    modemSends_.append(message);
    waiting_.append(std::move(done));
}

void RecordingMessageComposer::setModemName(const QString& name)
{
    std::lock_guard lk(mutex_);
    modem_ = name;
}

QList<TextMessage> RecordingMessageComposer::modemSends() const
{
    std::lock_guard lk(mutex_);
    return modemSends_;
}

bool RecordingMessageComposer::finishModemSend(bool sent)
{
    // The callback is taken out under the lock but run after it: it may call this composer again,
    // and locking `mutex_` twice on one thread would deadlock.
    SendDone done;
    {
        std::lock_guard lk(mutex_);
        if (waiting_.isEmpty())
            return false;
        done = waiting_.takeFirst();
    }
    done(sent, sent ? QString() : QStringLiteral("the network refused the message"));
    return true;
}
