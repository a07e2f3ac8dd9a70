#pragma once

#include "localplatform/api/ApiServer.h"
#include "platform/DeviceInfo.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace pavo::test {

class UiHarness;

// The platform's API server on loopback as the client talks to it in a screen test: the
// server started on a free port with the test keys, the client's signing keys installed,
// the request settings seeded ("kMainServerAddress" and the rest), a fixed device, and with
// `ownSettings` a settings store in a folder of its own. Everything is put back when it goes.
//
//   pavo::test::LoopbackApi api;
//   ASSERT_TRUE(api.ok());
//   api.server().setReply("contacts/backup", R"({"result":0,"reason":"备份成功"})");
//   ... ASSERT_TRUE(api.pumpUntil(h, [&] { return api.requestsTo("contacts/backup") == 1; }));
class LoopbackApi {
public:
    explicit LoopbackApi(bool ownSettings = true);
    ~LoopbackApi();
    LoopbackApi(const LoopbackApi&) = delete;
    LoopbackApi& operator=(const LoopbackApi&) = delete;

    bool ok() const { return ok_; }
    localplatform::ApiServer& server() { return *server_; }
    FixedDeviceInfo& device() { return *device_; }
    int requestsTo(const std::string& path) const { return server_->countFor(path); }
    // The "data" field of the last request to a type path ("order/pay"); empty when none.
    std::string lastData(const std::string& path) const;

    // Waits, in real time and bounded, for the server's replies to reach the client: Qt's
    // events run and the harness settles (virtual time stands) until `done`.
    static bool pumpUntil(UiHarness& h, const std::function<bool()>& done, int timeoutMs = 5000);

private:
    bool ownSettings_;
    bool ok_ = false;
    QTemporaryDir dir_;
    std::shared_ptr<FixedDeviceInfo> device_;
    std::unique_ptr<localplatform::ApiServer> server_;
};

} // namespace pavo::test
