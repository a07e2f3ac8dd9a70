/*
 * Passes a URL from one process to another over a local socket in a one-line exchange: the URL and
 * a newline go out, "ok" or "no" comes back. forward() is the sending end and blocks on the
 * socket; listen() is the receiving end and works through the event loop. Both take the socket's
 * name from the configuration folder, so they meet only when that folder is the same.
 */
#include "platform/UrlForwarder.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcForward, "pavo.forward")

UrlForwarder::UrlForwarder() = default;

UrlForwarder::~UrlForwarder()
{
    if (server_)
        server_->close();
}

QString UrlForwarder::serverName()
{
    // Hashing turns a path of any length into a short fixed one: 12 characters of prefix and 24
    // hex digits make 36.
    const QByteArray folder = Paths::configDir().toUtf8();
    return QStringLiteral("pavo-client-") +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

bool UrlForwarder::forward(const QString& url, int timeoutMs)
{
    const QByteArray bytes = url.toUtf8();
    // The newline ends the message, so a URL with one inside would be cut short at the other end.
    if (bytes.isEmpty() || bytes.size() > kMaxUrlBytes || bytes.contains('\n'))
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName());
    // timeoutMs bounds each wait, not the call as a whole.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(bytes + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool UrlForwarder::listen(std::function<void(const QUrl&)> onUrl)
{
    if (server_)
        return true;
    const QString name = serverName();
    // A client that runs answers; a socket left by one that died is taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false;
    }
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qCWarning(lcForward).noquote() << "no URL socket:" << server->errorString();
        delete server;
        return false;
    }
    // Set only once the server listens, so that a failed call can be repeated.
    server_ = server;
    onUrl_ = std::move(onUrl);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // A URL may arrive in pieces: wait for the newline, but drop a peer that exceeds
                // the limit without sending one.
                if (!s->canReadLine()) {
                    if (s->bytesAvailable() > kMaxUrlBytes)
                        s->abort();
                    return;
                }
                const QUrl url(QString::fromUtf8(s->readLine().trimmed()), QUrl::StrictMode);
                const bool ok = url.isValid() && !url.scheme().isEmpty();
                s->write(ok ? "ok\n" : "no\n");
                s->disconnectFromServer();
                if (ok && onUrl_)
                    onUrl_(url);
            });
        }
    });
    return true;
}
