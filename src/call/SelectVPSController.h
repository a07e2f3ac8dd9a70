#pragma once

#include "call/UdpSocketController.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

class VoiceAccount;

// Chooses the voice proxy for direct calls: probes every configured host and port at once
// and stores the first that completes five exchanges as "kDirectCallVoip" and
// "kDirectCallPort". A registration with the old proxy is dropped so that the next call
// registers afresh; during a call that waits until the call has ended.
class SelectVPSController : public UdpSocketControllerDelegate {
public:
    static SelectVPSController& shareInstance();

    void setVoiceAccount(VoiceAccount* account) { account_ = account; }

    // Starts a round on the main thread and returns at once.
    void selectOptimalVPS();
    // Ends the previous round's probes and starts one probe per host and port.
    void handleSelectOptimalVPS();
    void startSendDataToVPS(const QVariantMap& hostAndPort);
    void sendDataDidEnd(const QString& host, int port) override;

    int probeCount() const;
    bool found() const;
    // How many probes of this round completed their exchanges (the first one won).
    int completedProbes() const;

    SelectVPSController();
    ~SelectVPSController() override;

private:
    mutable std::recursive_mutex mutex_;
    QList<std::shared_ptr<UdpSocketController>> probes_;
    bool found_ = false;
    int completed_ = 0;
    VoiceAccount* account_ = nullptr;
};
