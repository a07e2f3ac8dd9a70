#pragma once
// A core on loopback, ticked by the test, with a manual clock for refreshes and the
// ring time-out, and a scripted peer playing registrar and proxy.

#include "engine/mediaengine/recording_media_engine.h"
#include "engine/core/linphone_core.h"

#include "engine/sip/sip_log.h"

#include "localplatform/sip/SipTestPeer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace core_test {

using namespace sip_test;

struct Status {
    std::string text;
    int code;
};

struct MediaRequest {
    std::string op;
    std::string addr;
    int port = 0;
    int payload = -1;
    std::string fmtp;
    std::string codec;
};

inline std::vector<MediaRequest>& media_requests()
{
    static std::vector<MediaRequest> v;
    return v;
}

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        media_requests().clear();
        if (getenv("PAVO_SIP_LOG") != nullptr) {
            sip_log_set_mask(0xFF);
            sip_log_set_handler([](int level, const char* line, void*) { fprintf(stderr, "[%d] %s\n", level, line); },
                                nullptr);
        }
        fixture() = this;
        LinphoneCoreVTable vt;
        vt.on_display_status = [](LinphoneCore*, const char* text, int code) {
            fixture()->statuses.push_back({text, code});
        };
        vt.on_call_state = [](LinphoneCore*, LinphoneCall*, int state, const char*) {
            fixture()->call_states.push_back(state);
        };
        vt.on_display_warning = [](LinphoneCore*, const char* text) { fixture()->warnings.push_back(text); };
        LinphoneCoreOptions o;
        o.clock_ms = [this] { return now_ms.load(); };
        o.sip_t1_ms = 20;
        o.local_ip_probe = "127.0.0.1";
        LinphoneCoreMediaHooks hooks;
        hooks.start_audio = [](int, const char* addr, int port, int, int payload, const char* fmtp, int, int,
                               const char* codec) {
            media_requests().push_back({"start", addr, port, payload, fmtp != nullptr ? fmtp : "",
                                        codec != nullptr ? codec : ""});
            return 0;
        };
        hooks.stop_audio = [] {
            media_requests().push_back({"stop", "", 0, -1, "", ""});
            return 0;
        };
        // The codec lists ask the media engine, so it is set before the core starts.
        ASSERT_EQ(linphone_core_set_engine(&engine), 0);
        ASSERT_EQ(linphone_core_init(&lc, &vt, nullptr, &o), 0);
        linphone_core_set_media_hooks(&lc, &hooks);
    }
    void TearDown() override
    {
        linphone_core_uninit(&lc);
        linphone_core_clear_engine();
        fixture() = nullptr;
    }

    static CoreFixture*& fixture()
    {
        static CoreFixture* f = nullptr;
        return f;
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    int setup_account(const std::string& password = "e10adc3949ba59abbe56e057f20f883e")
    {
        std::string identity = "\"\"<sip:1001@" + server() + ">";
        return linphone_core_register_account(&lc, ("sip:" + server()).c_str(), identity.c_str(), "1001",
                                              password.c_str(), "127.0.0.1", nullptr, 1);
    }

    // The bound of a wait for what the core does next: generous, since a loaded machine runs
    // the core late; a wait ends as soon as what it waits for comes.
    static constexpr int kWaitMs = 10000;

    // Ticks the core (every 2 ms of real time) until `done` or `ms` pass.
    bool pump_until(const std::function<bool()>& done, int ms = kWaitMs)
    {
        return pavo::test::waitFor(done, ms, 2, [this] { linphone_core_tick(&lc); });
    }
    void pump(int ms) { pump_until([] { return false; }, ms); }

    // Receives the next datagram starting with `prefix` while ticking the core. A request
    // (other than ACK) that came before, byte for byte, is a retransmission and is passed
    // over, as a peer's transaction layer absorbs it: on a loaded machine the core's T1 timer
    // can fire before it reads the answer the test already sent.
    std::optional<Datagram> expect(const std::string& prefix, int ms = kWaitMs)
    {
        // The receive itself waits: the loop only yields between its waits.
        std::optional<Datagram> found;
        pavo::test::waitFor(
            [&] {
                auto d = peer.receive(5);
                if (!d)
                    return false;
                const bool request = d->text.rfind("SIP/2.0", 0) != 0 && d->text.rfind("ACK ", 0) != 0;
                if (request && !seen_requests.insert(d->text).second)
                    return false;
                if (d->text.rfind(prefix, 0) == 0)
                    found = d;
                return found.has_value();
            },
            ms, 0, [this] { linphone_core_tick(&lc); });
        return found;
    }
    std::set<std::string> seen_requests;

    bool has_status(const std::string& text, int code) const
    {
        for (const Status& s : statuses)
            if (s.text == text && s.code == code)
                return true;
        return false;
    }
    bool wait_status(const std::string& text, int code, int ms = kWaitMs)
    {
        return pump_until([&] { return has_status(text, code); }, ms);
    }

    // Registers with the scripted registrar answering 401 then 200.
    void register_ok()
    {
        ASSERT_EQ(setup_account(), 0);
        auto first = expect("REGISTER");
        ASSERT_TRUE(first);
        peer.reply(response_to(first->text, 401, "Unauthorized", "",
                               "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n1\"\r\n"));
        auto second = expect("REGISTER");
        ASSERT_TRUE(second);
        ASSERT_NE(header(second->text, "Authorization"), "");
        peer.reply(response_to(second->text, 200, "OK", "", "Contact: " + header(second->text, "Contact") + ";expires=3600\r\n"));
        ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) == LinphoneRegistrationOk; }));
    }

    RecordingMediaEngine engine;
    LinphoneCore lc;
    Peer peer;
    std::atomic<int64_t> now_ms{1000000};
    std::vector<Status> statuses;
    std::vector<int> call_states;
    std::vector<std::string> warnings;
};

} // namespace core_test
