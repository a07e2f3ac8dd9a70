// The stack against real peers: our relay unwraps the client's datagrams in front of
// kamailio (registrar with digest authentication, in-memory location), and sipp plays
// the called party. All on 127.0.0.1 with ports chosen at run time.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include "engine/sip/sip_log.h"
#include "engine/sip/sip_stack.h"
#include "support/WaitFor.h"

#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

// The registrar is started with this same string that the credentials below carry, so a change
// here reaches both sides of the digest check.
constexpr const char* kPassword = "e14fcd72fc01736928c70c08a0328de5";

// Events taken from the stack belong to the taker. unique_ptr skips the deleter when it holds
// null, so an Event from a timed-out wait needs no special handling.
struct EventDeleter {
    void operator()(sip_event* e) const { sip_event_free(e); }
};
using Event = std::unique_ptr<sip_event, EventDeleter>;

// The inherited registrar supplies the ports and the kamailio and relay processes. The fixture
// adds sipp and the stack under test, and its helpers run on the test's thread, polling the
// stack's event queue.
class Interop : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        dir = make_run_dir("pavo-interop");
        ASSERT_FALSE(dir.empty());
        // This comes first because it settles kport, rport and sipp_port, which the helpers below
        // build their addresses from. If an assertion here fails, googletest skips the test body
        // but still runs TearDown.
        const std::string why = start_registrar(dir, kPassword);
        ASSERT_TRUE(why.empty()) << why;

        if (std::getenv("PAVO_SIP_LOG") != nullptr) {
            sip_log_set_mask(0xFF);
            sip_log_set_handler([](int, const char* line, void*) { fprintf(stderr, "sip: %s\n", line); }, nullptr);
        }
        sip_stack_options o;
        o.user_agent = "ios_k_v2.2.0_8_2.1";
        o.probe_host = "127.0.0.1";
        stack = sip_stack_new(o);
        ASSERT_NE(stack, nullptr);
        // Port 0 lets the system choose; sip_stack_port gives the real number, which the
        // registration test looks for in the relay's log.
        ASSERT_EQ(sip_stack_listen(stack, "0.0.0.0", 0), 0);
    }

    // The stack goes first, while its peers are still up. The run folder goes last because the
    // processes write their logs into it, and it stays when the test has failed.
    void TearDown() override
    {
        sip_stack_free(stack);
        sipp.stop();
        stop_registrar();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

    // Must run before place_call, since the proxied INVITE needs a listener on sipp_port. With "-m
    // 1" sipp exits after one call, which is what lets the tests wait for its exit code.
    void start_sipp(const std::string& scenario)
    {
        const int media = free_media_port({kport, rport, sipp_port});
        const std::string why = start_called_party(
            sipp,
            {"sipp", "-sf", sip_scenario(scenario), "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
             std::to_string(media), "-m", "1", "-nostdin", "-timeout", "30s", "-timeout_error", "-trace_err",
             "-error_file", dir + "/sipp_err.log", "-trace_msg", "-message_file", dir + "/sipp_msg.log"},
            dir + "/sipp.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }

    // Waits until sipp's message trace shows it received a message that starts `start_line`
    // (sipp sends no requests of that method in these scenarios).
    bool sipp_received(const std::string& start_line, int ms = 10000)
    {
        // The leading newline ties the match to the start of a line, so the same words further
        // along a line do not count.
        const std::string line = "\n" + start_line;
        return pavo::test::waitFor([&] { return read_file(dir + "/sipp_msg.log").find(line) != std::string::npos; },
                                   ms, 5);
    }

    // The first event `wanted` takes, dropping the others before it; null on time-out.
    Event wait_event_where(const std::function<bool(sip_event_type)>& wanted, int ms)
    {
        Event found;
        pavo::test::waitFor(
            [&] {
                // Each poll empties the queue up to the first match and leaves later events for
                // the next wait. Waits must therefore follow the order of the events: waiting for
                // the answer first would throw away the ringing.
                while (sip_event* e = sip_event_get(stack)) {
                    if (wanted(e->type)) {
                        found = Event(e);
                        return true;
                    }
                    sip_event_free(e);
                }
                return false;
            },
            ms, 5);
        return found;
    }

    Event wait_event(sip_event_type type, int ms = 10000)
    {
        return wait_event_where([type](sip_event_type t) { return t == type; }, ms);
    }

    // Takes either outcome, so a refusal returns at once instead of running into the time-out.
    Event wait_registration(int ms = 10000)
    {
        return wait_event_where(
            [](sip_event_type t) { return t == SIP_EVENT_REGISTRATION_SUCCESS || t == SIP_EVENT_REGISTRATION_FAILURE; }, ms);
    }

    // Registers 1001 with `password`; answers up to three challenges like the core does.
    // The final status code: 200, the last refusal, or 0 without an answer.
    int register_with(const std::string& password)
    {
        const std::string server = "127.0.0.1:" + std::to_string(rport);
        const std::string identity = "\"\"<sip:1001@" + server + ">";
        osip_message_t* reg = nullptr;
        int rid = sip_register_build_initial(stack, identity.c_str(), ("sip:" + server).c_str(), nullptr, 3600, &reg);
        EXPECT_GT(rid, 0);
        // The route and the registrar URI both name rport, the relay's port, not kport: kamailio
        // gets the client's datagrams only after the relay has unwrapped them.
        osip_message_set_route(reg, ("<sip:" + server + ";lr>").c_str());
        EXPECT_EQ(sip_register_send(stack, rid, reg), 0);
        sip_credentials creds{"1001", "1001@127.0.0.1", password, "\"127.0.0.1\""};
        // Attempts 0, 1 and 2 may each answer a 401 or 407; a fourth challenge, at attempt 3, is
        // returned as the result. A failure without a response gives code 0, which is no challenge
        // and so also ends the loop.
        for (int attempt = 0;; ++attempt) {
            Event ev = wait_registration();
            if (!ev)
                return 0;
            int code = ev->response != nullptr ? ev->response->status_code : 0;
            if (ev->type == SIP_EVENT_REGISTRATION_SUCCESS || (code != 401 && code != 407) || attempt == 3)
                return code;
            EXPECT_EQ(sip_authenticate(stack, ev.get(), &creds), 0);
        }
    }

    // Returns the call id once the challenge is answered, without waiting for ringing. It uses
    // EXPECT because googletest's ASSERT macros only work in functions that return void.
    int place_call()
    {
        const std::string server = "127.0.0.1:" + std::to_string(rport);
        osip_message_t* inv = nullptr;
        EXPECT_EQ(sip_call_build_initial_invite(stack, ("<sip:13800138000@" + server + ">").c_str(),
                                                ("<sip:1001@" + server + ">").c_str(), nullptr, "Phone call", &inv),
                  0);
        // Payload 18 has to stay in the offer: the answered-call test looks for G729/8000 in the
        // reply.
        const std::string sdp = "v=0\r\no=1001 1 1 IN IP4 127.0.0.1\r\ns=Talk\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio 15004 RTP/AVP 107 18 101\r\na=rtpmap:107 AMR/8000\r\n"
                                "a=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
                                "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-11\r\n";
        osip_message_set_body(inv, sdp.c_str(), sdp.size());
        osip_message_set_content_type(inv, "application/sdp");
        int cid = sip_call_send_initial_invite(stack, inv);
        // Taking the 407 here matters to the cancel test, which later waits for the same event
        // type and expects 487.
        EXPECT_GT(cid, 0);
        // The proxy asks the caller to authenticate (407) as the core would answer it.
        Event challenge = wait_event(SIP_EVENT_CALL_REQUESTFAILURE);
        EXPECT_TRUE(challenge);
        if (challenge) {
            EXPECT_EQ(challenge->response->status_code, 407);
            sip_credentials creds{"1001", "1001@127.0.0.1", kPassword, "\"127.0.0.1\""};
            EXPECT_EQ(sip_authenticate(stack, challenge.get(), &creds), 0);
        }
        return cid;
    }

    std::string dir;
    PeerProcess sipp;
    sip_stack* stack = nullptr;
};

TEST_F(Interop, RegisterIsChallengedAndAcceptedWithTheRightPassword)
{
    EXPECT_EQ(register_with(kPassword), 200) << kamailio.log();
    // The port ties the relay's log line to this stack's own socket.
    EXPECT_NE(relay.log().find("wrapped sender " + std::to_string(sip_stack_port(stack))), std::string::npos)
        << "the client's datagrams reached the relay wrapped";
}

TEST_F(Interop, RegisterIsRefusedWithAWrongPassword)
{
    // The outcome depends on the registrar: a 403 ends the loop at once, while repeated 401s end
    // it after three answers.
    int code = register_with("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(code == 401 || code == 403) << code;
}

TEST_F(Interop, InviteRingsIsAnsweredAckedAndEndedByBye)
{
    start_sipp("uas_answer.xml");
    int cid = place_call();
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_RINGING)) << kamailio.log();
    Event answered = wait_event(SIP_EVENT_CALL_ANSWERED);
    ASSERT_TRUE(answered);
    osip_body_t* body = nullptr;
    ASSERT_GE(osip_message_get_body(answered->response, 0, &body), 0);
    EXPECT_NE(std::string(body->body).find("G729/8000"), std::string::npos);
    osip_message_t* ack = nullptr;
    ASSERT_EQ(sip_call_build_ack(stack, answered->did, &ack), 0);
    // In SIP the caller itself acknowledges a 200 to an INVITE, so the test builds and sends the
    // ACK using the answered dialog's id.
    ASSERT_EQ(sip_call_send_ack(stack, answered->did, ack), 0);
    // The BYE follows once sipp has the ACK: sent at once, it may pass the ACK on its way.
    ASSERT_TRUE(sipp_received("ACK sip:")) << read_file(dir + "/sipp_msg.log");
    ASSERT_EQ(sip_call_terminate(stack, cid, answered->did), 0);
    Event bye_ok = wait_event(SIP_EVENT_CALL_MESSAGE_ANSWERED);
    ASSERT_TRUE(bye_ok);
    EXPECT_STREQ(bye_ok->request->sip_method, "BYE");
    EXPECT_EQ(bye_ok->response->status_code, 200);
    // sipp exits with 0 only if its scenario ran to the end, so this checks the called party's
    // view of the call too.
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
}

TEST_F(Interop, CancelBeforeAnswer)
{
    start_sipp("uas_cancel.xml");
    int cid = place_call();
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_RINGING)) << kamailio.log();
    // No answer has come, so there is no dialog id to pass and 0 stands in its place. Ringing is
    // awaited first because SIP allows a CANCEL only after a provisional response.
    ASSERT_EQ(sip_call_terminate(stack, cid, 0), 0);
    Event failed = wait_event(SIP_EVENT_CALL_REQUESTFAILURE);
    ASSERT_TRUE(failed);
    // 487 is the final answer to the cancelled INVITE; the CANCEL gets a response of its own.
    EXPECT_EQ(failed->response->status_code, 487);
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
}

} // namespace
