#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

// A text message the subscriber is about to send: the numbers and the prepared text.
struct TextMessage {
    QStringList recipients;
    QString body;
    bool operator==(const TextMessage&) const = default;
};

// The handset's SMS service, on a desktop. A desktop with a cellular modem sends the
// message from it (ModemManager); otherwise the message goes to the desktop program
// registered for "sms:" addresses (a phone-link program, say), and where there is none
// the composer screen shows it for copying. The service claims a message was sent only
// when the modem says so; of a program, the most it can say is that the program took it.
class MessageComposer {
public:
    virtual ~MessageComposer() = default;

    // Whether a message can be composed at all (the handset's "can send text").
    virtual bool canSendText() = 0;
    // The desktop program that opens "sms:" addresses (its desktop file), empty for none.
    virtual QString messageHandler() = 0;
    // Hands the message to that program; false (and `error` set) when there is none or it
    // could not be started.
    virtual bool handOff(const TextMessage& message, QString* error = nullptr) = 0;

    // The modem that sends messages itself ("manufacturer model"), empty for none.
    virtual QString modemName() { return QString(); }
    // Sends the message from that modem; `done` runs once, on the main thread, with whether
    // the modem sent it to every recipient.
    using SendDone = std::function<void(bool sent, const QString& error)>;
    virtual void sendThroughModem(const TextMessage& message, SendDone done);

    // The "sms:" address of a message (RFC 5724): the numbers, stripped of spaces and
    // dashes, joined by ","; the text as the "body" field. Reserved characters are escaped.
    static QString smsUri(const TextMessage& message);

    static MessageComposer& shared();
    // Installs the process-wide service; null restores the desktop one.
    static void install(std::shared_ptr<MessageComposer> composer);
};

// The desktop: asks the desktop's MIME database which program handles "sms:"
// (xdg-mime, else gio) and opens the address with xdg-open (else gio open). The tools are
// looked up on PATH unless given.
class DesktopMessageComposer final : public MessageComposer {
public:
    struct Tools {
        QString xdgMime;   // "xdg-mime"
        QString xdgOpen;   // "xdg-open"
        QString gio;       // "gio"
    };
    DesktopMessageComposer();
    explicit DesktopMessageComposer(Tools tools);

    bool canSendText() override { return true; }
    QString messageHandler() override;
    bool handOff(const TextMessage& message, QString* error = nullptr) override;
    QString modemName() override;
    void sendThroughModem(const TextMessage& message, SendDone done) override;

private:
    QString run(const QString& program, const QStringList& args) const;
    Tools tools_;
};

// Keeps what it was asked, for tests; answers as configured.
class RecordingMessageComposer final : public MessageComposer {
public:
    bool canSendText() override;
    QString messageHandler() override;
    bool handOff(const TextMessage& message, QString* error = nullptr) override;

    void setCanSendText(bool on);
    // A non-empty handler makes handOff succeed unless setHandOffFails.
    void setMessageHandler(const QString& handler);
    void setHandOffFails(bool fails);
    QList<TextMessage> handedOff() const;

    // A modem that sends (a name), its sends kept until the test answers them.
    QString modemName() override;
    void sendThroughModem(const TextMessage& message, SendDone done) override;
    void setModemName(const QString& name);
    QList<TextMessage> modemSends() const;
    // Answers the oldest unanswered send; false when none waits.
    bool finishModemSend(bool sent);

private:
    mutable std::mutex mutex_;
    bool canSend_ = true;
    QString handler_;
    bool fails_ = false;
    QList<TextMessage> handedOff_;
    QString modem_;
    QList<TextMessage> modemSends_;
    QList<SendDone> waiting_;
};
