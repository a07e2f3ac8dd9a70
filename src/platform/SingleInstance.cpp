#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int kRetryMs = 50;
// A caller that connects and says nothing is let go after this long.
constexpr int kSilentCallerMs = 5000;
// Longest socket path the system takes (sun_path holds 108 bytes with its end).
constexpr qsizetype kMaxSocketPath = 100;

// What may be handed over: nothing, or a URL with a scheme.
bool acceptable(const QString& message)
{
    if (message.isEmpty())
        return true;
    const QUrl url(message, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

// Why a file cannot be made and written in `folder`, in the system's words: a file of one
// byte is made, written to the disk and removed.
QString whyNoFileCanBeMade(const QString& folder)
{
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.client-probe-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    int code = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const char byte = 0;
        if (::write(fd, &byte, 1) != 1 || ::fsync(fd) != 0)
            code = errno ? errno : EIO;
        ::close(fd);
        ::unlink(probe.constData());
    }
    return code ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("the lock file could not be written");
}

} // namespace

SingleInstance::SingleInstance(QString folder) : folder_(QDir(folder).absolutePath()) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& folder)
{
    const QString beside = QDir(folder).absoluteFilePath(QStringLiteral("client.socket"));
    if (QFile::encodeName(beside).size() < kMaxSocketPath)
        return beside;
    // A folder too deep for a socket: a name of its own in the user's runtime folder.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex();
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/pavo-") + QString::fromLatin1(hash.left(16)) + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::claim(const QString& message, int timeoutMs)
{
    error_.clear();
    const QByteArray line = message.toUtf8();
    if (line.size() > kMaxMessageBytes || line.contains('\n') || line.contains('\r') || !acceptable(message)) {
        error_ = QStringLiteral("not a URL that can be handed over");
        return Role::BadMessage;
    }
    QString why;
    if (!Paths::ensurePrivateDir(folder_, &why)) {
        error_ = QStringLiteral("cannot make the folder %1: %2").arg(folder_, why);
        return Role::CannotMakeFolder;
    }
    auto lock = std::make_unique<QLockFile>(folder_ + QStringLiteral("/client.lock"));
    // A lock is stale only when the program that holds it is gone, however old it is.
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            if (!listen())
                qWarning().noquote() << "another start cannot hand its URL over:" << error_;
            return Role::First;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            // No other program holds the folder: the lock file cannot be made (a full disk, a
            // read-only folder). Waiting would not change that.
            error_ = QStringLiteral("cannot create the lock file in %1: %2").arg(folder_, whyNoFileCanBeMade(folder_));
            return Role::CannotLock;
        }
        // Another program holds the folder; it listens once it has started.
        QLocalSocket socket;
        socket.connectToServer(socketPath(folder_));
        if (socket.waitForConnected(kRetryMs)) {
            socket.write(line + '\n');
            const int left = std::max(1, timeoutMs - int(waited.elapsed()));
            if (socket.waitForBytesWritten(left)) {
                while (!socket.canReadLine() && socket.waitForReadyRead(std::max(1, timeoutMs - int(waited.elapsed())))) {
                }
            }
            const QByteArray answer = socket.readLine().trimmed();
            if (answer == "ok")
                return Role::HandedOver;
            error_ = answer == "no" ? QStringLiteral("the running client refused the URL")
                                    : QStringLiteral("the running client did not answer");
            return Role::Failed;
        }
        if (waited.elapsed() >= timeoutMs) {
            error_ = QStringLiteral("another client runs in %1 and does not answer").arg(folder_);
            return Role::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
}

bool SingleInstance::listen()
{
    const QString path = socketPath(folder_);
    // A socket left by a client that ended without removing it (we hold the lock now).
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* raw = server_->nextPendingConnection()) {
            QPointer<QLocalSocket> socket(raw);
            QObject::connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
            // The caller's time is the socket's own timer: it goes with the socket, so that
            // nothing of a hand-over outlives it (a timer left behind for each of a flood of
            // starts would stay its full time after the socket went).
            auto* silence = new QTimer(raw);
            silence->setSingleShot(true);
            QObject::connect(silence, &QTimer::timeout, raw, [socket] {
                if (socket)
                    socket->abort();
            });
            silence->start(kSilentCallerMs);
            QObject::connect(raw, &QLocalSocket::readyRead, raw, [this, socket] {
                if (!socket)
                    return;
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxMessageBytes)
                        socket->abort();  // not a URL: nothing of it is taken
                    return;
                }
                const QString message = QString::fromUtf8(socket->readLine(kMaxMessageBytes + 2)).trimmed();
                const bool ok = acceptable(message);
                socket->write(ok ? "ok\n" : "no\n");
                socket->disconnectFromServer();
                if (ok)
                    deliver(message);
            });
        }
    });
    return true;
}

int SingleInstance::openConnections() const
{
    return server_ ? int(server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size()) : 0;
}

void SingleInstance::setReceiver(std::function<void(const QString&)> receiver)
{
    receiver_ = std::move(receiver);
    const QStringList waiting = std::exchange(waiting_, {});
    for (const QString& m : waiting)
        deliver(m);
}

void SingleInstance::deliver(const QString& message)
{
    if (receiver_) {
        receiver_(message);
        return;
    }
    // A client still starting keeps the latest few: starts in a burst before it is ready
    // would otherwise pile up (each up to kMaxMessageBytes) and each open its page then.
    if (waiting_.size() >= kMaxWaiting)
        waiting_.removeFirst();
    waiting_.append(message);
}
