#pragma once

#include "platform/Weak.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QUdpSocket;

class UdpSocketControllerDelegate : public lifetime::Referent {
public:
    virtual ~UdpSocketControllerDelegate() = default;
    // The probe completed its five exchanges.
    virtual void sendDataDidEnd(const QString& host, int port) = 0;
};

// One voice-proxy probe: five "pong %d" datagrams, each sent when the previous one was
// answered. Lives on the main thread. Only datagrams from the probed address and port
// count as answers.
class UdpSocketController : public QObject {
    Q_OBJECT
public:
    static constexpr int kExchanges = 5;

    UdpSocketController(const QString& host, int port);
    ~UdpSocketController() override;

    QString host() const { return host_; }
    int port() const { return port_; }
    int tag() const { return tag_; }

    void setDelegate(UdpSocketControllerDelegate* delegate) { delegate_ = delegate; }
    // Binds a socket to any local port and sends the first datagram; a probe whose socket
    // cannot be bound, or whose host does not resolve, stays silent.
    void testVPS();
    void sendData();

private:
    void startWith(const QHostAddress& address);
    void readPending();

    QString host_;
    int port_;
    int tag_ = 0;
    QHostAddress address_;
    std::unique_ptr<QUdpSocket> socket_;
    lifetime::Weak<UdpSocketControllerDelegate> delegate_;
    int lookupId_ = -1;
};
