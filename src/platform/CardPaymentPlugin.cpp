/*
 * Holds the process-wide card payment plug-in and falls back to one that refuses every payment.
 * The recording version notes each accepted start and keeps its delegate weakly until finish
 * delivers a result.
 */
#include "platform/CardPaymentPlugin.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcCardPlugin, "pavo.cardplugin")

namespace {

// No plug-in on this machine.
class MissingCardPaymentPlugin final : public CardPaymentPlugin {
public:
    bool startPay(const QString&, const QString&, QObject*, std::weak_ptr<CardPaymentPluginDelegate>) override
    {
        qCInfo(lcCardPlugin) << "no card payment plug-in is installed";
        return false;
    }
};

std::mutex& pluginMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<CardPaymentPlugin>& installedPlugin()
{
    static std::shared_ptr<CardPaymentPlugin> p;
    return p;
}

} // namespace

CardPaymentPlugin& CardPaymentPlugin::shared()
{
    std::lock_guard lk(pluginMutex());
    auto& p = installedPlugin();
    // Reached on first use and after a null install, so callers get a usable object either way.
    if (!p)
        p = std::make_shared<MissingCardPaymentPlugin>();
    return *p;
}

void CardPaymentPlugin::install(std::shared_ptr<CardPaymentPlugin> plugin)
{
    std::lock_guard lk(pluginMutex());
    installedPlugin() = std::move(plugin);
}

bool RecordingCardPaymentPlugin::startPay(const QString& tn, const QString& mode, QObject* presenter,
                                          std::weak_ptr<CardPaymentPluginDelegate> delegate)
{
    // A refused start changes nothing: it is not recorded, and the delegate of an earlier start
    // stays in place.
    if (!available || tn.isEmpty())
        return false;
    starts.append({tn, mode, presenter});
    delegate_ = std::move(delegate);
    return true;
}

bool RecordingCardPaymentPlugin::finish(const QString& result)
{
    const auto d = delegate_.lock();
    // Cleared before the answer, so each start is answered at most once and a new payment started
    // from within paymentResult keeps its delegate. The strong pointer d keeps the receiver alive
    // during the call.
    delegate_.reset();
    if (!d)
        return false;
    d->paymentResult(result);
    return true;
}
