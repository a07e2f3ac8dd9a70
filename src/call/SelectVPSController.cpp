/*
 * Turns a round of parallel probes into one stored proxy address. A round begins on the main
 * thread, drops what the previous one left, and creates a probe for each pairing of configured
 * host and port. Every probe that finishes calls back into sendDataDidEnd, where the first is
 * resolved to an IP and stored, and the others are merely counted. The probe list, the flag and
 * the counter belong to the current round and share one lock.
 */
#include "call/SelectVPSController.h"

#include "call/VoiceAccount.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Scheduler.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSelect, "pavo.vps")

SelectVPSController& SelectVPSController::shareInstance()
{
    static SelectVPSController instance;
    return instance;
}

SelectVPSController::SelectVPSController() = default;

SelectVPSController::~SelectVPSController() = default;

void SelectVPSController::selectOptimalVPS()
{
    Scheduler::shared().runOnMain([this] { handleSelectOptimalVPS(); });
}

void SelectVPSController::handleSelectOptimalVPS()
{
    // Held across the whole reset and start; startSendDataToVPS locks again on the same thread,
    // which works because the mutex is recursive.
    std::lock_guard lk(mutex_);
    // Detached first, so that a probe still referenced elsewhere cannot report into the new round.
    for (auto& p : probes_)
        p->setDelegate(nullptr);
    probes_.clear();
    found_ = false;
    completed_ = 0;

    const QVariantList hosts = settings::vpsHostArray.value().toList();
    const QVariantList ports = settings::vpsPortArray.value().toList();
    if (hosts.isEmpty() || ports.isEmpty())
        return;
    // Two hosts and three ports give six probes.
    for (const QVariant& host : hosts) {
        for (const QVariant& port : ports)
            startSendDataToVPS({{"host", host.toString()}, {"port", port}});
    }
}

void SelectVPSController::startSendDataToVPS(const QVariantMap& hostAndPort)
{
    // Text that is not a number becomes port 0, which testVPS refuses, so that probe counts in
    // probeCount but never completes.
    auto probe = std::make_shared<UdpSocketController>(hostAndPort.value("host").toString(),
                                                       hostAndPort.value("port").toString().trimmed().toInt());
    probe->setDelegate(this);
    {
        std::lock_guard lk(mutex_);
        probes_.append(probe);
    }
    probe->testVPS();
}

void SelectVPSController::sendDataDidEnd(const QString& host, int port)
{
    std::lock_guard lk(mutex_);
    ++completed_;
    if (found_)
        return;
    // Set before the lookup: if the name does not resolve, later finishers of this round are still
    // ignored.
    found_ = true;
    const QString ip = PavoCommonFun::getIPWithHostName(host);
    if (ip.isEmpty()) {
        qCWarning(lcSelect) << "fastest voice proxy" << host << "does not resolve; keeping the stored one";
        return;
    }
    settings::directCallVoip.setValue(ip);
    settings::directCallPort.setValue(QString::number(port));
    qCInfo(lcSelect) << "voice proxy" << ip << port;

    if (!account_ || !account_->sp_is_registered())
        return;
    if (!account_->isCallInProgress()) {
        account_->sp_unregister();
        return;
    }
    // Unregistering now would end the call; the next call must still register afresh.
    VoiceAccount* account = account_;
    // Registration is checked again inside, since it may have gone by the time the call ends.
    account->afterCurrentCall([account] {
        if (account->sp_is_registered())
            account->sp_unregister();
    });
}

int SelectVPSController::probeCount() const
{
    std::lock_guard lk(mutex_);
    return int(probes_.size());
}

int SelectVPSController::completedProbes() const
{
    std::lock_guard lk(mutex_);
    return completed_;
}

bool SelectVPSController::found() const
{
    std::lock_guard lk(mutex_);
    return found_;
}
