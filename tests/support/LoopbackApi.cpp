/*
 * Starts a local API server and puts it, a fixed device and, if asked, a settings store into
 * process-wide slots, which the destructor clears again. Settings go in first because
 * pointClientAt writes to the standard store; without ownSettings one must already be in place.
 */
#include "support/LoopbackApi.h"

#include "support/UiHarness.h"
#include "support/ServerPointing.h"
#include "support/TestSettings.h"


namespace pavo::test {

using localplatform::ApiServer;

LoopbackApi::LoopbackApi(bool ownSettings) : ownSettings_(ownSettings)
{
    if (ownSettings_)
        pavo::test::useSettingsIn(dir_.path());
    device_ = std::make_shared<FixedDeviceInfo>();
    DeviceInfo::install(device_);
    server_ = std::make_unique<ApiServer>(ApiServer::testKeys());
    if (!server_->start())
        return;
    pointClientAt(*server_, Pointing::Everything);
    ok_ = dir_.isValid();
}

LoopbackApi::~LoopbackApi()
{
    server_->stop();
    forgetServer();
    DeviceInfo::install(nullptr);
    if (ownSettings_)
        pavo::test::dropSettings();
}

bool LoopbackApi::pumpUntil(UiHarness& h, const std::function<bool()>& done, int timeoutMs)
{
    return h.pumpUntil(done, timeoutMs);
}

std::string LoopbackApi::lastData(const std::string& path) const
{
    // The newest request to the path decides: if it has no "data" field the result is empty, even
    // when an earlier request carried one.
    const auto all = server_->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->path == path) {
            const auto d = it->form.find("data");
            return d == it->form.end() ? std::string() : d->second;
        }
    return std::string();
}

} // namespace pavo::test
