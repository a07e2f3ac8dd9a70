#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One client per folder of its own: the first program to start there holds the folder's
// lock and listens on a local socket beside it; a program started later hands its URL (the
// wallet's return, a link of the client's own) or nothing (to bring the running client
// forward) to the first and exits, so that one store never has two writers and one
// account never two SIP sockets.
//
// The socket lives in the folder, which only its owner may enter. A message is one line
// of at most kMaxMessageBytes: a URL with a scheme, or empty; the first program answers
// "ok" and takes it, or "no" to anything else.
class SingleInstance {
public:
    static constexpr qint64 kMaxMessageBytes = 16 * 1024;
    // Messages kept for a receiver not set yet: the latest ones.
    static constexpr qsizetype kMaxWaiting = 8;

    enum class Role {
        First,       // this program is the client: it holds the lock and listens
        HandedOver,  // a running client took the message; this program should exit
        Failed,      // a client holds the folder but did not take the message; see error()
        CannotLock,  // no client holds the folder, but its lock cannot be made (a full disk,
                     // a read-only folder); see error(). Told at once.
        CannotMakeFolder,  // the folder does not exist and cannot be made; see error(), with
                           // the system's reason. Told at once.
        BadMessage,  // the message is nothing that can be handed over; see error()
    };

    explicit SingleInstance(QString folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the folder (First) or hands `message` to the program that has it, waiting at
    // most `timeoutMs` for it to answer. Blocking; call once, before the client starts.
    Role claim(const QString& message, int timeoutMs);
    const QString& error() const { return error_; }

    // First only: `receiver` runs on this thread with each message handed over, a URL or
    // empty (needs the event loop). Messages that come before a receiver is set wait for it,
    // the latest kMaxWaiting of them.
    void setReceiver(std::function<void(const QString&)> receiver);

    // Where the socket of a folder is.
    static QString socketPath(const QString& folder);
    // The hand-overs whose connection is still open (First only).
    int openConnections() const;

private:
    bool listen();
    void deliver(const QString& message);

    QString folder_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void(const QString&)> receiver_;
    QStringList waiting_;
};
