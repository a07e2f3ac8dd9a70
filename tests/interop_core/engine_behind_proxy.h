#pragma once
// The engine in this process, registered through kamailio behind our unwrapping relay: a
// fixture that starts both, keeps every engine event, and waits for the ones a test
// expects. Also: the credential lines of a sipp message log.

#include "localplatform/LocalPlatform.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "engine/sip/sip_log.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace interop_test {

// The lines of `text` (a sipp message log) that carry credentials, whatever their case.
inline std::vector<std::string> credential_lines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string low = line;
        std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (low.rfind("authorization:", 0) == 0 || low.rfind("proxy-authorization:", 0) == 0)
            found.push_back(line);
    }
    return found;
}

struct Delivered {
    engine_event_type type;
    int code;
    std::string text;
};

class EngineBehindProxy : public ::testing::Test, protected localplatform::RelayedRegistrar {
protected:
    static constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";

    // `prefix` names the run's folder; `edit` (set before SetUp) may change kamailio's
    // configuration.
    explicit EngineBehindProxy(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        dir = localplatform::make_run_dir(prefix_);
        ASSERT_FALSE(dir.empty());
        const std::string why = start_registrar(dir, kMd5Password, edit);
        ASSERT_TRUE(why.empty()) << why;
        if (std::getenv("PAVO_SIP_LOG") != nullptr) {
            sip_log_set_mask(0xFF);
            sip_log_set_handler([](int, const char* line, void*) { fprintf(stderr, "sip: %s\n", line); }, nullptr);
        }
        {
            std::lock_guard g(lock());
            events().clear();
        }
        LinphoneCoreOptions o;
        o.local_ip_probe = "127.0.0.1";
        linphonec_set_core_options(o);
        ASSERT_EQ(linphonec_set_media_engine(&engine), 0);
        ASSERT_EQ(linphonec_set_event_callback(on_event), 0);
        ASSERT_EQ(linphonec_start(nullptr, "linux", "pavo", "1.0"), 0);
    }

    void TearDown() override
    {
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_clear_media_engine();
        stop_peers();
        stop_registrar();
        if (!HasFailure())
            std::filesystem::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }
    // The test's own peers (the called party), stopped before kamailio.
    virtual void stop_peers() {}

    void register_account()
    {
        const std::string server = "127.0.0.1:" + std::to_string(rport);
        ASSERT_EQ(linphonec_register(server.c_str(), "1001", kMd5Password, "", 1), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_REGISTRATION, 200, 0), 0) << events_text() << kamailio.log();
    }

    // Index of the first event at or after `from` that `wanted` takes; -1 on time-out.
    int wait_for(const std::function<bool(const Delivered&)>& wanted, size_t from, int ms = 10000)
    {
        int found = -1;
        pavo::test::waitFor(
            [&] {
                std::lock_guard g(lock());
                for (size_t i = from; i < events().size() && found < 0; ++i)
                    if (wanted(events()[i]))
                        found = int(i);
                return found >= 0;
            },
            ms, 5);
        return found;
    }
    // The first event of `type` (with `code`, unless -1).
    int wait_event(engine_event_type type, int code, size_t from, int ms = 10000)
    {
        return wait_for([&](const Delivered& d) { return d.type == type && (code < 0 || d.code == code); }, from, ms);
    }
    size_t event_count()
    {
        std::lock_guard g(lock());
        return events().size();
    }
    std::string events_text()
    {
        std::lock_guard g(lock());
        std::string s;
        for (const Delivered& d : events())
            s += std::to_string(int(d.type)) + "/" + std::to_string(d.code) + " " + d.text + "\n";
        return s;
    }

    std::function<std::string(std::string)> edit;
    std::string dir;
    RecordingMediaEngine engine;

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Delivered>& events()
    {
        static std::vector<Delivered> v;
        return v;
    }
    static void on_event(engine_event_type type, engine_call_state, const char* text, int code)
    {
        std::lock_guard g(lock());
        events().push_back({type, code, text != nullptr ? text : ""});
    }

    std::string prefix_;
};

} // namespace interop_test
