// The engine's function interface end to end: its threads, the events the application
// callback gets, and what reaches the media engine, against a scripted proxy.
#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"

#include "localplatform/sip/SipTestPeer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sip_test;

// Runs the linphonec functions against a scripted SIP peer on loopback and a media engine that
// records its calls. The engine's callbacks append events and errors to shared lists under one
// lock, and the tests poll those lists because delivery happens on other threads. The fixture
// starts a fresh engine for each test and destroys it afterwards. A typical test registers, places
// a call, takes the request from the peer, scripts the reply and then waits for the event it
// should cause.
struct Delivered {
    engine_event_type type;
    engine_call_state state;
    std::string text;
    int code;
};

// Guards both lists below. They are global because the callbacks are plain functions with no
// context argument through which to reach the fixture.
std::mutex g_lock;
std::vector<Delivered> g_events;
std::vector<std::string> g_errors;

// Copies the text into a std::string, so the record does not depend on the caller's buffer after
// the callback returns. The text must not be null.
void on_event(engine_event_type type, engine_call_state state, const char* text, int code)
{
    std::lock_guard g(g_lock);
    g_events.push_back({type, state, text, code});
}

// Joins text and severity into one string so that a test compares both at once, as in "uid is
// NULL/4". The middle argument is not kept.
void on_error(const char* text, const char*, int severity)
{
    std::lock_guard g(g_lock);
    g_errors.push_back(std::string(text) + "/" + std::to_string(severity));
}

class Linphonec : public ::testing::Test {
protected:
    // Options, media engine and callbacks are all in place before linphonec_start, because
    // starting already initialises the media engine and produces the Ready event. The lists are
    // emptied first, as they outlive each fixture.
    void SetUp() override
    {
        {
            std::lock_guard g(g_lock);
            g_events.clear();
            g_errors.clear();
        }
        LinphoneCoreOptions o;
        // Shortens the SIP retransmission timers from the standard T1 of 500 ms. With 20 ms, a
        // request without an answer is given up after 64 x 20 = 1280 ms.
        o.sip_t1_ms = 20;
        o.local_ip_probe = "127.0.0.1";
        linphonec_set_core_options(o);
        ASSERT_EQ(linphonec_set_media_engine(&engine), 0);
        ASSERT_EQ(linphonec_set_event_callback(on_event), 0);
        linphonec_set_error_hook(on_error);
        ASSERT_EQ(linphonec_start(nullptr, "ios", "8", "2.1"), 0);
    }
    // The engine is destroyed before its media engine is detached, and both happen before the
    // fixture's members go away. GoogleTest also runs this after a failed ASSERT in SetUp, so it
    // may meet an engine that did not start.
    void TearDown() override
    {
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_set_error_hook(nullptr);
        linphonec_clear_media_engine(); // the engine is this fixture's

    }

    // Searches the whole history on every poll, so an event that came before the call counts too.
    // The first match wins: a repeat of the same type and code cannot be told from the earlier
    // one. When used to show that an event does not come, it takes the full `ms`.
    bool wait_event(engine_event_type type, int code, int ms = 3000, Delivered* out = nullptr)
    {
        return pavo::test::waitFor(
            [&] {
                std::lock_guard g(g_lock);
                for (const Delivered& d : g_events)
                    if (d.type == type && d.code == code) {
                        if (out != nullptr)
                            *out = d;
                        return true;
                    }
                return false;
            },
            ms, 5);
    }
    // Returns the next datagram that starts with `prefix` and throws away those before it, such as
    // retransmissions. Tests must therefore ask in the order of arrival: waiting for a BYE
    // discards an ACK that came earlier. It gives up after 3 s of silence or 20 datagrams.
    std::optional<Datagram> expect(const std::string& prefix)
    {
        for (int i = 0; i < 20; ++i) {
            auto d = peer.receive(3000);
            if (!d)
                return std::nullopt;
            if (d->text.rfind(prefix, 0) == 0)
                return d;
        }
        return std::nullopt;
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    // Brings the engine to the registered state that a call needs. A failed ASSERT in here leaves
    // only this helper; the test body goes on.
    void register_ok()
    {
        ASSERT_EQ(linphonec_register(server().c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
        auto reg = expect("REGISTER");
        ASSERT_TRUE(reg);
        EXPECT_NE(header(reg->text, "From").find("\"\" <sip:1001@" + server() + ">"), std::string::npos);
        peer.reply(response_to(reg->text, 200, "OK"));
        ASSERT_TRUE(wait_event(ENGINE_EVENT_REGISTRATION, 200));
        // Read without waiting, so the state must already be set when the event is delivered.
        EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
    }

    RecordingMediaEngine engine;
    Peer peer;
};

TEST_F(Linphonec, StartReportsReadyAndSetsUpTheMediaEngine)
{
    Delivered d;
    ASSERT_TRUE(wait_event(ENGINE_EVENT_READY, 200, 3000, &d));
    EXPECT_EQ(d.text, "Ready");
    EXPECT_EQ(engine.count("SetEventCallback"), 1);
    EXPECT_EQ(engine.count("Init"), 1);
    // The platform and the two version arguments given to linphonec_start reappear here, around a
    // middle part the test does not supply.
    EXPECT_EQ(linphone_core_get_user_agent(), "ios_k_v2.2.0_8_2.1");
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_NONE);
}

TEST_F(Linphonec, InvalidRegistrationArgumentsAreRefusedAndReported)
{
    struct Case {
        const char* server;
        const char* uid;
        const char* pwd;
        const char* error;
    };
    // Each row has a single bad argument, so the order of the checks is not pinned down. The last
    // server starts with 21 characters of valid address and port, and it is the text after them
    // that makes it invalid.
    const Case cases[] = {
        {"1.2.3.4:5060", "1001", nullptr, "password is NULL/4"},
        {"1.2.3.4:5060", nullptr, "x", "uid is NULL/4"},
        {nullptr, "1001", "x", "server is NULL/4"},
        {"1.2.3.4:5060", "1001", "", "password is a space string/4"},
        {"1.2.3.4:5060", "", "x", "uid is a space string/4"},
        {":5060", "1001", "x", "invalid server/4"},
        {"123.123.123.123:65535-and-much-more-text", "1001", "x", "invalid server/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        {
            std::lock_guard g(g_lock);
            g_errors.clear();
        }
        // Called without holding g_lock: the error hook locks it, and a std::mutex cannot be
        // locked twice by one thread. The error is looked up right after the return, so it must be
        // reported before the function comes back.
        EXPECT_EQ(linphonec_register(c.server, c.uid, c.pwd, "", 1), -1);
        std::lock_guard g(g_lock);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0], c.error);
    }
    // No row may have sent anything, not even the ones with a usable server address.
    EXPECT_FALSE(peer.receive(50));
    EXPECT_EQ(linphonec_set_log(0, nullptr), 0);
    EXPECT_EQ(linphonec_set_log(1, ""), -1);
}

TEST_F(Linphonec, CallGetsRingingConnectAndEndEventsAndDrivesTheMediaEngine)
{
    register_ok();
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    // "pr" is the tag of the far end, repeated in the later answers so that they belong to the
    // same dialog. The 180 reaches the application as 183; a progress event with 180 would come
    // from the first voice packet instead.
    peer.reply(response_to(invite->text, 180, "Ringing", "pr"));
    Delivered d;
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 183, 3000, &d));
    EXPECT_EQ(d.state, ENGINE_CALL_PROGRESS);
    EXPECT_EQ(d.text, "Remote ringing...");

    // Payload type 18 is a static RTP assignment and needs no rtpmap line, while 101 is dynamic
    // and does. Type, address and port are compared below with what the media engine was given.
    std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio 12010 RTP/AVP 18 101\r\na=rtpmap:101 telephone-event/8000\r\n";
    peer.reply(response_to(invite->text, 200, "OK", "pr",
                           "Contact: <sip:1@" + server() + ">\r\nContent-Type: application/sdp\r\n", sdp));
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, 3000, &d));
    EXPECT_EQ(d.state, ENGINE_CALL_CONNECTED);
    ASSERT_TRUE(expect("ACK"));
    // The media starts on the core's thread, not necessarily before the event is delivered.
    pavo::test::waitFor([&] { return engine.count("StartAudio") > 0; }, 3000, 5);
    // Without this flag the loop would pass when StartAudio was never called.
    bool started = false;
    for (const auto& c : engine.calls())
        if (c.op == "StartAudio") {
            started = true;
            EXPECT_EQ(c.params.payload_type, 18);
            EXPECT_STREQ(c.params.remote_addr, "127.0.0.1");
            EXPECT_EQ(c.params.remote_port, 12010);
            EXPECT_EQ(c.params.local_port, 15004) << "the port the offer advertised";
        }
    EXPECT_TRUE(started);

    EXPECT_EQ(linphonec_send_dtmf('5'), 0);
    engine.fire_event(MEDIA_EVENT_FIRST_VOICE, 0, "first packet"); // late first voice packet: ignored once connected
    EXPECT_EQ(linphonec_hangup(), 0);
    auto bye = expect("BYE");
    ASSERT_TRUE(bye);
    peer.reply(response_to(bye->text, 200, "OK"));
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_END, 0, 3000, &d));
    EXPECT_EQ(d.state, ENGINE_CALL_ENDED);
    EXPECT_EQ(d.text, "Call ended");
    // Asked only after the end has come, which gives the voice event fired before the hang-up time
    // to surface.
    EXPECT_FALSE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 180, 50));
    pavo::test::waitFor([&] { return engine.count("StopAudio") > 0; }, 3000, 5);
    // Stopping more than once is accepted; not stopping at all is not.
    EXPECT_GE(engine.count("StopAudio"), 1);
}

TEST_F(Linphonec, AHangUpWhileItRingsEndsTheCallOnceAndTheAnswerToTheCancelAddsNothing)
{
    register_ok();
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 180, "Ringing", "pr"));
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 183));
    EXPECT_EQ(linphonec_hangup(), 0);
    auto cancel = expect("CANCEL");
    ASSERT_TRUE(cancel);
    // A CANCEL is a transaction of its own and gets its own 200; the cancelled INVITE is then
    // closed by the 487.
    peer.reply(response_to(cancel->text, 200, "OK", "pr"));
    peer.reply(response_to(invite->text, 487, "Request Terminated", "pr"));
    // The ACK shows that the 487 has reached the engine, so the check for a stray failure below
    // does not start too early.
    ASSERT_TRUE(expect("ACK"));
    Delivered d;
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_END, ENGINE_END_BY_USER, 3000, &d));
    EXPECT_EQ(d.text, "Call ended");
    // The 487 answers our own CANCEL: no failure reaches the application after the end.
    EXPECT_FALSE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 487, 500));
    // Taken only now, because wait_event locks g_lock itself.
    std::lock_guard g(g_lock);
    int ends = 0;
    for (const Delivered& e : g_events)
        ends += e.type == ENGINE_EVENT_CALL_END ? 1 : 0;
    EXPECT_EQ(ends, 1);
}

TEST_F(Linphonec, ABadRequestAndAFarEnd487EndTheCallForTheApplication)
{
    register_ok();
    // Both rounds share one registration. Each waits for its own status code, so the first round's
    // event cannot satisfy the second.
    for (const auto& [status, phrase] : {std::pair<int, const char*>{400, "Bad Request"}, {487, "Request Terminated"}}) {
        SCOPED_TRACE(status);
        ASSERT_EQ(linphonec_call("13800138000"), 0);
        auto invite = expect("INVITE");
        ASSERT_TRUE(invite);
        peer.reply(response_to(invite->text, status, phrase, "pr"));
        ASSERT_TRUE(expect("ACK"));
        Delivered d;
        ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, status, 3000, &d)) << "the failure was swallowed";
        EXPECT_EQ(d.state, ENGINE_CALL_ENDED);
        // A 400 is given a general text, while the 487 keeps the phrase from the response.
        EXPECT_EQ(d.text, status == 400 ? "Call failed" : phrase);
    }
}

TEST_F(Linphonec, CallTheEngineAbortsEndsForTheApplicationToo)
{
    register_ok();
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    // The peer's own requests go to the port the INVITE came from.
    const int client_port = invite->from_port;
    std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio 12014 RTP/AVP 18\r\n";
    peer.reply(response_to(invite->text, 200, "OK", "pr",
                           "Contact: <sip:1@" + server() + ">\r\nContent-Type: application/sdp\r\n", sdp));
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200));
    ASSERT_TRUE(expect("ACK"));

    // A re-INVITE whose offer is unusable, then an ACK without the answer to our offer:
    // the engine hangs up (BYE), and the application must hear that the call ended.
    auto in_dialog = [&](const std::string& method, const std::string& branch, const std::string& extra,
                         const std::string& body_text) {
        // The peer now speaks first, so the headers swap: From is the INVITE's To with the far
        // end's tag, and To is its From, which carries the engine's tag. Together with the Call-ID
        // this puts the request in the existing dialog. CSeq 7 serves both methods because an ACK
        // repeats its INVITE's number, yet the ACK of a 200 needs a branch of its own.
        return method + " sip:1001@127.0.0.1:" + std::to_string(client_port) + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:"
            + std::to_string(peer.port()) + ";branch=z9hG4bK" + branch + "\r\nFrom: " + header(invite->text, "To")
            + ";tag=pr\r\nTo: " + header(invite->text, "From") + "\r\nCall-ID: " + header(invite->text, "Call-ID")
            + "\r\nCSeq: 7 " + method + "\r\nMax-Forwards: 70\r\nContact: <sip:1@" + server() + ">\r\n" + extra
            + "Content-Length: " + std::to_string(body_text.size()) + "\r\n\r\n" + body_text;
    };
    peer.send_wrapped(in_dialog("INVITE", "reinv1", "Content-Type: application/sdp\r\n", "v=0\r\nm=garbage\r\n"),
                      client_port);
    auto ok = expect("SIP/2.0 200");
    ASSERT_TRUE(ok);
    peer.send_wrapped(in_dialog("ACK", "reack1", "", ""), client_port);
    ASSERT_TRUE(expect("BYE")) << "the engine ends the call it cannot carry on";
    Delivered d;
    // The abort arrives as a failed progress event with 420, not as a call end; the state is what
    // tells the application that the call is over.
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 420, 3000, &d)) << "the call's end was swallowed";
    EXPECT_EQ(d.state, ENGINE_CALL_ENDED);
}

TEST_F(Linphonec, VoiceReceiveTimeoutEndsTheCall)
{
    register_ok();
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio 12012 RTP/AVP 18\r\n";
    peer.reply(response_to(invite->text, 200, "OK", "pr",
                           "Contact: <sip:1@" + server() + ">\r\nContent-Type: application/sdp\r\n", sdp));
    // The call must be under way first: after registration the dispatcher's state is ENDED, and an
    // end arriving then would be dropped.
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200));
    engine.fire_event(MEDIA_EVENT_RECEIVE_TIMEOUT, 0, "rtp timeout");
    Delivered d;
    // The reason is the media timeout, although the event was fired with code 0.
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_END, ENGINE_END_MEDIA_TIMEOUT, 3000, &d));
    EXPECT_EQ(d.state, ENGINE_CALL_ENDED);
    EXPECT_TRUE(expect("BYE")) << "the event thread hangs up";
}

TEST_F(Linphonec, CallThatCannotBePlacedEndsWithAnEvent)
{
    // Not registered: no proxy gives the number a destination.
    EXPECT_EQ(linphonec_call("13800138000"), -1);
    Delivered d;
    // The failure is told twice, by the -1 and by this event, so an application that follows only
    // events still sees the call end.
    ASSERT_TRUE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 500, 3000, &d));
    EXPECT_EQ(d.text, "Could not call");
    EXPECT_EQ(d.state, ENGINE_CALL_ENDED);
    EXPECT_EQ(linphonec_call(nullptr), -1);
}

TEST_F(Linphonec, RefusedRegistrationGivesItsCodeAndUnregisterReportsAtOnce)
{
    ASSERT_EQ(linphonec_register(server().c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg);
    peer.reply(response_to(reg->text, 403, "Forbidden"));
    Delivered d;
    ASSERT_TRUE(wait_event(ENGINE_EVENT_REGISTRATION, 403, 3000, &d));
    // A refused registration leaves the state IDLE, where a successful one leaves it ENDED.
    EXPECT_EQ(d.state, ENGINE_CALL_IDLE);
    EXPECT_EQ(d.text, "Registration on sip:" + server() + " failed: Forbidden");
    // The peer scripts no answer to this, so the event must come without one. Its text has no
    // address, one of the two forms the status parser accepts.
    EXPECT_EQ(linphonec_unregister(), 0);
    ASSERT_TRUE(wait_event(ENGINE_EVENT_UNREGISTRATION, 200, 3000, &d));
    EXPECT_EQ(d.text, "Unregistration on done.");
}

} // namespace
