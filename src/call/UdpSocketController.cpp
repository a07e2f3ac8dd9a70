/*
 * Measures whether a proxy answers by a strict back-and-forth over UDP. testVPS finds the address,
 * directly for a literal or through an asynchronous lookup for a name, and startWith opens the
 * socket and sends first. From then on readPending drives the exchange, sending again for each
 * accepted answer until the delegate is told. tag_ is both the number in the next datagram and the
 * progress of the probe.
 */
#include "call/UdpSocketController.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QStringDecoder>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcProbe, "pavo.vps")

UdpSocketController::UdpSocketController(const QString& host, int port) : host_(host), port_(port) {}

UdpSocketController::~UdpSocketController()
{
    // A lookup still running is cancelled; -1 means none is pending.
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
}

void UdpSocketController::testVPS()
{
    // sendData narrows the port to 16 bits, where 70000 would silently become 4464.
    if (port_ <= 0 || port_ > 65535) {
        qCWarning(lcProbe) << "probe of" << host_ << "has no valid port" << port_;
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(host_)) {
        startWith(literal);
        return;
    }
    lookupId_ = QHostInfo::lookupHost(host_, this, [this](const QHostInfo& info) {
        lookupId_ = -1;
        for (const QHostAddress& a : info.addresses()) {
            // A name is probed at its first IPv4 address only; IPv6 is reached through a literal
            // address.
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                startWith(a);
                return;
            }
        }
        qCWarning(lcProbe) << "probe host" << host_ << "does not resolve";
    });
}

void UdpSocketController::startWith(const QHostAddress& address)
{
    address_ = address;
    socket_ = std::make_unique<QUdpSocket>();
    // The local socket must be of the same address family as the target.
    const QHostAddress any = address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::AnyIPv6)
                                                                                   : QHostAddress(QHostAddress::AnyIPv4);
    if (!socket_->bind(any, 0)) {
        qCWarning(lcProbe) << "probe socket cannot bind:" << socket_->errorString();
        socket_.reset();
        return;
    }
    connect(socket_.get(), &QUdpSocket::readyRead, this, &UdpSocketController::readPending);
    sendData();
}

void UdpSocketController::sendData()
{
    if (!socket_)
        return;
    socket_->writeDatagram(QString("pong %1").arg(tag_).toUtf8(), address_, quint16(port_));
    ++tag_;
}

void UdpSocketController::readPending()
{
    // Drains the queue, because readyRead is not emitted again while datagrams are left unread.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        // Replies from anyone but the probed proxy could pick the proxy for us.
        if (datagram.senderPort() != port_ || !datagram.senderAddress().isEqual(address_, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(datagram.data());
        if (utf8.hasError())
            continue;
        // The first send leaves tag_ at 1; answers one to four send "pong 1" to "pong 4" and bring
        // it to 5, and the fifth answer reports.
        if (tag_ < kExchanges) {
            sendData();
        } else if (tag_ == kExchanges) {
            ++tag_;  // done: later replies change nothing
            if (delegate_)
                delegate_->sendDataDidEnd(host_, port_);
        }
    }
}
