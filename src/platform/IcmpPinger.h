#pragma once

#include <QString>

// One ICMP echo to an IPv4 host. An unprivileged ICMP socket is used where the system
// allows one, a raw socket otherwise; when neither can be opened the answer is
// CannotProbe, which says nothing about the network. Echo requests that a raw socket
// sees of its own (on loopback) are not taken for replies.
class IcmpPinger {
public:
    enum class Result { Reply, NoReply, CannotProbe };

    IcmpPinger() = delete;
    // Blocking, for a worker thread: resolves `host`, sends one echo request without
    // data and waits up to `timeoutMs` for its reply. `detail` says what happened.
    static Result echo(const QString& host, int timeoutMs, QString* detail = nullptr);
};
