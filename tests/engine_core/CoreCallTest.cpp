// Calls through the core against a scripted proxy: the INVITE and its offer, ringing,
// answer and media start, hang-up, the failure mapping on the wire, hold refused in the
// wrong state, incoming calls declined, REFER outside a dialog.
#include "CoreFixture.h"

#include "engine/core/linphone_core_internal.h"

#include <osipparser2/osip_parser.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace core_test;

std::string answer_sdp(int port, const std::string& payloads, const std::string& extra = "")
{
    std::string s = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                    "m=audio " + std::to_string(port) + " RTP/AVP " + payloads + "\r\n";
    if (payloads.find("18") != std::string::npos)
        s += "a=rtpmap:18 G729/8000\r\n";
    if (payloads.find("101") != std::string::npos)
        s += "a=rtpmap:101 telephone-event/8000\r\n";
    return s + extra;
}

// The fixture's peer plays the proxy and, through the Contact it answers with, usually the far end
// too. The helpers build on one another: dial() yields the INVITE, answer() accepts it, and
// in_dialog() derives later requests of the same dialog from that INVITE's headers.
class CoreCall : public CoreFixture {
protected:
    // Registers (unless already registered), dials and returns the INVITE the proxy
    // received (answered 100).
    std::optional<Datagram> dial(const char* number = "13800138000")
    {
        // Registering only when needed lets a test dial several times in a loop on one
        // registration.
        if (linphone_core_get_register_state(&lc) != LinphoneRegistrationOk)
            register_ok();
        // Cleared after the registration, so that has_status() and wait_status() afterwards see
        // only what this call reports.
        statuses.clear();
        call = linphone_core_place_call(&lc, number);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_NE(call, nullptr);
        auto invite = expect("INVITE");
        // A provisional answer makes a SIP client stop repeating its INVITE over UDP, so a later
        // INVITE at the proxy is a new one and not a repeat of this.
        if (invite)
            peer.reply(response_to(invite->text, 100, "Trying"));
        return invite;
    }
    // Names the peer's own port as the remote target, which brings the ACK and the BYE back to the
    // peer's socket. The user part "1" shows up again in the BYE's request line, where the
    // redirection test looks for it.
    std::string contact_line() const { return "Contact: <sip:" + std::to_string(1) + "@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"; }
    void answer(const Datagram& invite, const std::string& sdp)
    {
        // The tag "pr" becomes the far end's half of the dialog. in_dialog() writes the same tag
        // into its From header, so the two must be changed together.
        peer.reply(response_to(invite.text, 200, "OK", "pr", contact_line() + "Content-Type: application/sdp\r\n", sdp));
    }
    // Answers `invite`, waits until the call connects, hangs up and answers the BYE.
    void connect_and_hang_up(const Datagram& invite)
    {
        // The ASSERTs below leave only this helper, not the test that called it, so callers wrap
        // it in ASSERT_NO_FATAL_FAILURE to stop there as well.
        answer(invite, answer_sdp(12000, "18 101"));
        ASSERT_TRUE(wait_status("Connected. By <sip:13800138000@" + server() + ">.", 200));
        ASSERT_TRUE(expect("ACK"));
        EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
        auto bye = expect("BYE");
        ASSERT_TRUE(bye);
        // Without an answer the client would go on repeating the BYE, and the repeats would turn
        // up while the test's next call is being set up.
        peer.reply(response_to(bye->text, 200, "OK"));
    }
    // A request from the proxy inside the call's dialog.
    std::string in_dialog(const Datagram& invite, const std::string& method, const std::string& extra = "")
    {
        // The request runs against the direction of the INVITE, so the two parties swap places:
        // the client's From, tag included, becomes the To. The INVITE's own To had no tag yet, as
        // it opened the dialog, so the far end's is added here.
        std::string to = header(invite.text, "From");
        std::string from = header(invite.text, "To") + ";tag=pr";
        // The request line needs the client's Contact without its angle brackets: in "<sip:a@h:5>"
        // the '>' is at index 10, so 9 characters from index 1 give "sip:a@h:5". The Contact must
        // therefore begin with '<'. The closing "Content-Length: 0" is matched literally by tests
        // that add a body, so its wording must stay.
        return method + " " + header(invite.text, "Contact").substr(1, header(invite.text, "Contact").find('>') - 1)
            + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bK" + method
            + std::to_string(++branch) + "\r\nFrom: " + from + "\r\nTo: " + to + "\r\nCall-ID: " + header(invite.text, "Call-ID")
            + "\r\nCSeq: 5 " + method + "\r\nMax-Forwards: 70\r\n" + extra + "Content-Length: 0\r\n\r\n";
    }
    int port_of(const std::string& text) const
    {
        return atoi(text.substr(text.find("127.0.0.1:") + 10).c_str());
    }

    // Waits until the call fails with `phrase` and `code` (true), or `method` goes out again
    // (false, that request in `again`).
    bool fails_without_sending(const std::string& method, const std::string& phrase, int code,
                               std::optional<Datagram>* again)
    {
        // The status is looked at before the socket on each round, so a call that has already
        // failed ends the wait without another receive. The 1 ms receive keeps the core ticking
        // between looks.
        pump_until([&] {
            if (has_status(phrase, code))
                return true;
            auto d = peer.receive(1);
            // A datagram whose text is already in seen_requests is a retransmission and does not
            // count. Only a request with new text, such as one with credentials added, ends the
            // wait as "sent again".
            if (d && d->text.rfind(method + " ", 0) == 0 && seen_requests.insert(d->text).second)
                *again = d;
            return again->has_value();
        });
        // Running out of time also gives false, but with `again` still empty. The callers' failure
        // messages tell the two apart by that.
        return !again->has_value() && has_status(phrase, code);
    }

    // Set by dial(), or by tests that place the call themselves. Where a call may already have
    // ended, the tests ask linphone_core_get_current_call() instead of reading through this
    // pointer.
    LinphoneCall* call = nullptr;
    // Counts up over the requests of in_dialog(), because the Via branch identifies a transaction:
    // a second request with the same branch would be taken for a repeat of the first. The CSeq can
    // stay at 5 only because the branches differ.
    int branch = 0;
};

TEST_F(CoreCall, DialledNumberGoesToTheProxyWithTheOfferAndConnects)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    // rfind() with position 0 can match only at the very start, so comparing with 0 is a "starts
    // with" test. The same form is used for request lines and status lines throughout.
    EXPECT_EQ(invite->text.rfind("INVITE sip:13800138000@" + server() + " SIP/2.0", 0), 0u);
    EXPECT_EQ(header(invite->text, "Subject"), "Phone call");
    std::string sdp = body(invite->text);
    // AMR, G.729 without annex B and telephone events 0-11: nothing else.
    EXPECT_NE(sdp.find("\r\nm=audio 15004 RTP/AVP 107 18 101\r\na=rtpmap:107 AMR/8000\r\n"
                       "a=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
                       "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-11\r\n"),
              std::string::npos)
        << sdp;
    // AMR without format parameters means the bandwidth-efficient packing, which is the payload
    // format's default. An fmtp line for 107 would offer something else.
    EXPECT_EQ(sdp.find("a=fmtp:107"), std::string::npos) << sdp;
    // The search starts one character past the audio line's own "m=", so it finds any second media
    // line, such as video.
    EXPECT_EQ(sdp.find("m=", sdp.find("m=audio") + 1), std::string::npos) << sdp;
    EXPECT_TRUE(has_status("Contacting <sip:13800138000@" + server() + ">", 0));
    EXPECT_EQ(call->state, LinphoneCallOutgoingProgress);

    peer.reply(response_to(invite->text, 180, "Ringing", "pr"));
    peer.reply(response_to(invite->text, 180, "Ringing", "pr"));
    // The core reports ringing with code 183 although the wire said 180.
    ASSERT_TRUE(wait_status("Remote ringing...", 183));
    // Gives the second 180 time to be processed. Counting right after the first report would pass
    // even if a second one were about to follow.
    pump(50);
    int ringing = 0;
    for (const Status& s : statuses)
        ringing += s.text == "Remote ringing..." ? 1 : 0;
    EXPECT_EQ(ringing, 1) << "reported once for several 180s";

    // From the offered 107, 18 and 101 the far end picks 18 and 101 at port 12000. The media
    // request below must carry this port and payload 18, which shows that the answer decides and
    // not the order of the offer.
    answer(*invite, answer_sdp(12000, "18 101"));
    ASSERT_TRUE(wait_status("Connected. By <sip:13800138000@" + server() + ">.", 200));
    EXPECT_TRUE(expect("ACK"));
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
    ASSERT_FALSE(media_requests().empty());
    const MediaRequest& m = media_requests().back();
    EXPECT_EQ(m.op, "start");
    EXPECT_EQ(m.addr, "127.0.0.1");
    EXPECT_EQ(m.port, 12000);
    EXPECT_EQ(m.payload, 18);

    // Hold is refused only outside states 7 and 14; here it would go out, so check a
    // refused one on a second call object state instead below.
    statuses.clear();
    EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
    // Checked without waiting: the hang-up reports the end before it returns, not when the BYE is
    // answered.
    EXPECT_TRUE(has_status("Call ended", 200));
    auto bye = expect("BYE");
    ASSERT_TRUE(bye);
    peer.reply(response_to(bye->text, 200, "OK"));
    EXPECT_EQ(media_requests().back().op, "stop");
}

TEST_F(CoreCall, AnAmrAnswerStartsTheMediaInTheFormAndUnderTheNumberItChose)
{
    // Number and parameters must come from the answer, not from the offer, where AMR was 107 with
    // no fmtp. The first row answers 108 with octet-align=1, so the media has to start with 108
    // and that parameter; the second keeps 107 and an empty one.
    struct Row {
        const char* payloads;
        const char* attrs;
        int payload;
        const char* fmtp;
    } rows[] = {
        // Octet-aligned, under a number of the far end's own.
        {"108 101", "a=rtpmap:108 AMR/8000\r\na=fmtp:108 octet-align=1\r\n", 108, "octet-align=1"},
        {"107 101", "a=rtpmap:107 AMR/8000\r\n", 107, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.payloads);
        // The previous round left its "start" and "stop" here. Without clearing them the wait
        // below would end at once and back() would be the old call's "stop".
        media_requests().clear();
        auto invite = dial();
        ASSERT_TRUE(invite);
        answer(*invite, answer_sdp(12000, r.payloads, r.attrs));
        ASSERT_TRUE(pump_until([&] { return !media_requests().empty(); }));
        const MediaRequest& m = media_requests().back();
        EXPECT_EQ(m.op, "start");
        EXPECT_EQ(m.payload, r.payload);
        EXPECT_EQ(m.codec, "AMR");
        EXPECT_EQ(m.fmtp, r.fmtp);
        EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
        auto bye = expect("BYE");
        ASSERT_TRUE(bye);
        peer.reply(response_to(bye->text, 200, "OK"));
    }
}

TEST_F(CoreCall, FailureAnswersAreMappedToTheirTextsAndCodes)
{
    // The first three fields are what the proxy sends, the last two what the core must report.
    // Status alone does not decide: 403 becomes 402 with the balance Reason, "Forbidden" with that
    // phrase, and "Proxy Auth failed" with another phrase. 487 turns into 503 only for "User
    // Invalid". The reported code can thus differ from the one on the wire, as 503 does, which is
    // reported as 530.
    struct Case {
        int status;
        const char* phrase;
        std::string extra;
        const char* text;
        int code;
    };
    const Case cases[] = {
        {400, "Bad Request", "", "Call failed", 400},
        {403, "Forbidden", "Reason: Q.850;text=\"balance is not enough\"\r\n", "Field's balance is not enough", 402},
        {403, "Forbidden", "", "Forbidden", 403},
        {403, "Nope", "", "Proxy Auth failed", 403},
        {503, "Service Unavailable", "", "Server unreachable", 530},
        {487, "User Invalid", "", "Account has expired", 503},
        {487, "Request Terminated", "", "Request Terminated", 487},
        {499, "User Freeze", "", "Account has frozen", 502},
        {488, "Not Acceptable Here", "", "Not Acceptable Here", 488},
        {603, "Decline", "", "Call declined.", 603},
    };
    register_ok();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.phrase);
        statuses.clear();
        LinphoneCall* placed = linphone_core_place_call(&lc, "13800138000");
        ASSERT_NE(placed, nullptr);
        auto invite = expect("INVITE");
        ASSERT_TRUE(invite);
        peer.reply(response_to(invite->text, c.status, c.phrase, "pr", c.extra));
        // The message looks at back() only when there is a status, since back() on an empty vector
        // is undefined.
        ASSERT_TRUE(wait_status(c.text, c.code)) << (statuses.empty() ? "" : statuses.back().text);
        EXPECT_TRUE(expect("ACK"));
        // The failed call must be gone from the core before the next row places its own.
        EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
    }
}

TEST_F(CoreCall, ARedirectionIsFollowedToItsContactInTheSameCallWhichThenConnects)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    const std::string moved = "sip:13900139000@127.0.0.1:" + std::to_string(peer.port());
    peer.reply(response_to(invite->text, 302, "Moved Temporarily", "pr", "Contact: <" + moved + ">\r\n"));
    EXPECT_TRUE(expect("ACK")) << "the 302 is acknowledged";
    auto again = expect("INVITE");
    ASSERT_TRUE(again) << "the redirection was not followed";
    // The new INVITE goes to the Contact's address in its request line but keeps Call-ID, From and
    // Route, so it is the same call, still sent by way of the proxy. A further request under the
    // same Call-ID needs a higher CSeq, hence exactly one more than the first.
    EXPECT_EQ(again->text.rfind("INVITE " + moved + " SIP/2.0", 0), 0u) << again->text;
    EXPECT_EQ(header(again->text, "Call-ID"), header(invite->text, "Call-ID"));
    EXPECT_EQ(header(again->text, "From"), header(invite->text, "From"));
    EXPECT_EQ(header(again->text, "Route"), header(invite->text, "Route")) << "still through the proxy";
    EXPECT_EQ(atoi(header(again->text, "CSeq").c_str()), atoi(header(invite->text, "CSeq").c_str()) + 1);
    EXPECT_EQ(body(again->text), body(invite->text)) << "the same offer";
    answer(*again, answer_sdp(40000, "18 101"));
    ASSERT_TRUE(pump_until([&] { return call->state == LinphoneCallStreamsRunning; }));
    EXPECT_TRUE(expect("ACK"));
    // A redirection that is followed is invisible to the application. "Redirected" is reported
    // only when following it fails, as the later redirection tests expect.
    for (const Status& st : statuses)
        EXPECT_EQ(st.text.find("Redirected"), std::string::npos) << st.text;
    EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
    auto bye = expect("BYE");
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->text.rfind("BYE sip:1@127.0.0.1:", 0), 0u) << "to the answering Contact";
    peer.reply(response_to(bye->text, 200, "OK"));
}

TEST_F(CoreCall, AProxyARecordRouteAndAContactGivenByNameCarryTheCall)
{
    // "localhost" is looked up (the hosts file has it) for each of them.
    const std::string by_name = "localhost:" + std::to_string(peer.port());
    // Registers by hand, because here the server has to be given by name and not by the numeric
    // address that server() stands for in the other tests.
    ASSERT_EQ(linphone_core_register_account(&lc, ("sip:" + by_name).c_str(), ("\"\"<sip:1001@" + by_name + ">").c_str(),
                                             "1001", "e10adc3949ba59abbe56e057f20f883e", "localhost", nullptr, 1),
              0);
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg) << "the REGISTER did not reach the proxy named " << by_name;
    EXPECT_EQ(reg->text.rfind("REGISTER sip:" + by_name + " SIP/2.0", 0), 0u) << reg->text;
    peer.reply(response_to(reg->text, 200, "OK", "", "Contact: " + header(reg->text, "Contact") + ";expires=3600\r\n"));
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) == LinphoneRegistrationOk; }));

    call = linphone_core_place_call(&lc, "13800138000");
    ASSERT_NE(call, nullptr);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->text.rfind("INVITE sip:13800138000@" + by_name + " SIP/2.0", 0), 0u);
    // With "lr" the proxy is a loose router: the request line keeps naming the far end while the
    // Route header names the proxy. The checks on the ACK and the BYE below expect exactly this
    // split, with both names resolved through "localhost".
    const std::string route = "<sip:" + by_name + ";lr>";
    const std::string far_end = "sip:callee@" + by_name;
    peer.reply(response_to(invite->text, 200, "OK", "pr",
                           "Record-Route: " + route + "\r\nContact: <" + far_end + ">\r\nContent-Type: application/sdp\r\n",
                           answer_sdp(40000, "18 101")));
    auto ack = expect("ACK");
    ASSERT_TRUE(ack) << "no ACK through the route given by name";
    EXPECT_EQ(ack->text.rfind("ACK " + far_end + " SIP/2.0", 0), 0u) << ack->text;
    EXPECT_EQ(header(ack->text, "Route"), route);
    EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
    auto bye = expect("BYE");
    ASSERT_TRUE(bye) << "no BYE through the route given by name";
    EXPECT_EQ(bye->text.rfind("BYE " + far_end + " SIP/2.0", 0), 0u) << bye->text;
    EXPECT_EQ(header(bye->text, "Route"), route);
    peer.reply(response_to(bye->text, 200, "OK"));
}

TEST_F(CoreCall, RedirectionsThatLoopGoNowhereOrGoOnTooLongFailTheCall)
{
    register_ok();
    const std::string here = "127.0.0.1:" + std::to_string(peer.port());
    // `contact` yields the Contact header line for each 302 in turn, so one loop below can play
    // out every kind of redirection. `followed` counts the INVITEs beyond the first that the core
    // may send.
    struct Case {
        const char* what;
        // The Contact of the n-th 3xx (n from 0), or empty for none.
        std::function<std::string(int n)> contact;
        int followed; // INVITEs after the first
    };
    // A target already tried is not tried again. In "between two targets" the first 302 (n = 0)
    // names 2000, which is new and followed; the second (n = 1) names 13800138000, the original
    // target, and ends the call: one followed. Ever new targets, 3000, 3001 and so on, are
    // followed five times, and the sixth 302 ends the call.
    const Case cases[] = {
        {"back to the first target", [&](int) { return "Contact: <sip:13800138000@" + here + ">\r\n"; }, 0},
        {"between two targets",
         [&](int n) { return "Contact: <sip:" + std::string(n % 2 ? "13800138000" : "2000") + "@" + here + ">\r\n"; },
         1},
        {"to no SIP address", [&](int) { return std::string("Contact: <tel:+8613900139000>\r\n"); }, 0},
        {"without a Contact", [&](int) { return std::string(); }, 0},
        {"ever on to new targets", [&](int n) { return "Contact: <sip:" + std::to_string(3000 + n) + "@" + here + ">\r\n"; },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        LinphoneCall* placed = linphone_core_place_call(&lc, "13800138000");
        ASSERT_NE(placed, nullptr);
        int invites = 0;
        // The first INVITE gets the normal wait. After that, 300 ms without a new one counts as
        // the core having stopped following. The Contact is chosen before the counter goes up, so
        // the first 302 has n = 0.
        for (auto invite = expect("INVITE"); invite; invite = expect("INVITE", 300)) {
            peer.reply(response_to(invite->text, 302, "Moved Temporarily", "pr", c.contact(invites)));
            ++invites;
            // Keeps the test from running on without end if the core's own limit should be lost.
            ASSERT_LE(invites, 10) << "the redirections are not bounded";
        }
        EXPECT_EQ(invites - 1, c.followed);
        ASSERT_TRUE(wait_status("Redirected", 302));
        EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
    }
}

TEST_F(CoreCall, ARedirectionElsewhereGoesThroughTheProxyAndAChallengeFromThereGetsNoCredentials)
{
    Peer elsewhere; // the host the 3xx names: not the operator's proxy
    // The call leaves by way of the proxy, as the Route shows. This header is the reference for
    // the redirected INVITE, which must carry the same one although its target is another host.
    auto invite = dial();
    ASSERT_TRUE(invite);
    EXPECT_EQ(header(invite->text, "Route"), "<sip:" + server() + ";lr>") << invite->text;
    const std::string moved = "sip:13900139000@127.0.0.1:" + std::to_string(elsewhere.port());
    peer.reply(response_to(invite->text, 302, "Moved Temporarily", "pr", "Contact: <" + moved + ">\r\n"));
    auto again = expect("INVITE");
    ASSERT_TRUE(again) << "the redirected INVITE did not go to the proxy";
    EXPECT_EQ(again->text.rfind("INVITE " + moved + " SIP/2.0", 0), 0u) << again->text;
    EXPECT_EQ(header(again->text, "Route"), "<sip:" + server() + ";lr>");

    // The named host answers in the proxy's realm as if it were the proxy (its answer
    // matches the INVITE): it gets no digest, and since the INVITE went to the proxy, its
    // answer is no answer at all: the call goes on until the proxy's own ends it.
    elsewhere.send_wrapped(response_to(again->text, 407, "Proxy Authentication Required", "el",
                                       "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"el1\"\r\n"),
                           again->from_port);
    // Drains whatever INVITEs still reach the proxy, since a re-sent one with a digest would come
    // here, and keeps the core ticking so that it takes up the 407 sent above.
    for (auto d = expect("INVITE", 300); d; d = expect("INVITE", 300))
        EXPECT_EQ(header(d->text, "Proxy-Authorization"), "") << "credentials went out";
    EXPECT_FALSE(has_status("Proxy Authentication Required", 407)) << "the stranger's answer ended the call";
    EXPECT_NE(linphone_core_get_current_call(&lc), nullptr);
    // This answers the same INVITE that the other host's 407 matched. That it can still end the
    // call shows that the INVITE's transaction was left open by the 407.
    peer.reply(response_to(again->text, 486, "Busy Here", "pr"));
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_current_call(&lc) == nullptr; }));
    EXPECT_FALSE(has_status("Proxy Authentication Required", 407));
    for (auto d = expect("INVITE", 300); d; d = expect("INVITE", 300))
        EXPECT_EQ(header(d->text, "Proxy-Authorization"), "") << "credentials went out";
    // Something may have arrived at the other host; what matters is that none of it carries
    // credentials. The search text also matches inside "Proxy-Authorization".
    for (auto d = elsewhere.receive(50); d; d = elsewhere.receive(50))
        EXPECT_EQ(d->text.find("Authorization"), std::string::npos) << d->text;
}

TEST_F(CoreCall, AFarEndReachedOutsideTheProxyIsNeverAnsweredWithCredentials)
{
    // Answered with the far end's own Contact and no Record-Route: requests inside the
    // dialog go straight there, and its challenge is not the proxy's.
    Peer far_end;
    auto invite = dial();
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 200, "OK", "pr",
                           "Contact: <sip:callee@127.0.0.1:" + std::to_string(far_end.port())
                               + ">\r\nContent-Type: application/sdp\r\n",
                           answer_sdp(40000, "18 101")));
    std::optional<Datagram> ack;
    // expect() listens on the fixture's peer, but this ACK goes to another socket. It is therefore
    // polled for inside pump_until(), which keeps the core running between the 1 ms receives.
    ASSERT_TRUE(pump_until([&] { return (ack = far_end.receive_starting("ACK", 1)).has_value(); }));
    EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
    std::optional<Datagram> bye;
    ASSERT_TRUE(pump_until([&] { return (bye = far_end.receive_starting("BYE", 1)).has_value(); }));
    // The core says so when it leaves a challenge unanswered: that line, or credentials going
    // out, shows the 407 was taken.
    struct refusal_log {
        std::atomic<bool> seen{false};
        refusal_log()
        {
            // Adds warnings to the levels already enabled, because the line waited for has to
            // reach the handler.
            sip_log_set_mask(sip_log_get_mask() | SIP_LOG_WARNING);
            // The handler takes a plain function, so the lambda cannot capture anything; the
            // object is passed as `user` and cast back inside.
            sip_log_set_handler(
                [](int level, const char* line, void* user) {
                    // The test depends on this wording of the core's log line. If the text changes
                    // in the core, the wait below ends in "the 407 was never taken" unless the
                    // search text changes with it.
                    if (strstr(line, "not the account's proxy: not answered") != nullptr)
                        static_cast<refusal_log*>(user)->seen = true;
                    // Setting PAVO_SIP_LOG copies the stack's log lines to stderr while this
                    // handler is in place.
                    if (getenv("PAVO_SIP_LOG") != nullptr)
                        fprintf(stderr, "[%d] %s\n", level, line);
                },
                this);
        }
        // The handler holds a pointer to this local object, so it must be taken out before the
        // object goes; a later log line would otherwise write through a dangling pointer.
        ~refusal_log() { sip_log_set_handler(nullptr, nullptr); }
    } log;
    far_end.send_wrapped(response_to(bye->text, 407, "Proxy Authentication Required", "",
                                     "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"fe1\"\r\n"),
                         bye->from_port);
    std::vector<std::string> sent;
    // Looks at both sockets, since credentials could go straight to the far end or to the proxy.
    // What arrives is kept, so the check at the end covers the whole time since the 407.
    const auto collect = [&] {
        for (auto d = far_end.receive(1); d; d = far_end.receive(1))
            sent.push_back(d->text);
        for (auto d = peer.receive(1); d; d = peer.receive(1))
            sent.push_back(d->text);
    };
    const auto credentials_sent = [&] {
        return std::any_of(sent.begin(), sent.end(),
                           [](const std::string& text) { return text.find("Authorization") != std::string::npos; });
    };
    // Finding no credentials proves nothing if the 407 was never processed. The wait therefore
    // needs a sign that it was: the core's refusal line, or the credentials themselves, which then
    // fail the check below.
    ASSERT_TRUE(pump_until([&] {
        collect();
        return log.seen || credentials_sent();
    })) << "the 407 was never taken";
    // Once more, for anything sent after the last look inside the wait.
    collect();
    for (const std::string& text : sent)
        EXPECT_EQ(text.find("Authorization"), std::string::npos) << text;
}

TEST_F(CoreCall, ARedirectionThatCannotBeFollowedEndsTheCallAtOnceAsRedirected)
{
    register_ok();
    const std::string here = "127.0.0.1:" + std::to_string(peer.port());
    std::string many;
    for (int n = 0; n < 100; ++n)
        many += "Contact: <sip:" + std::to_string(4000 + n) + "@" + here + ">\r\n";
    struct Case {
        const char* what;
        std::string contacts;
        int followed; // INVITEs after the first, never answered
    };
    // Too many places in a single answer mean that none is tried: neither the hundred Contacts nor
    // the six in one header lead to another INVITE. The last row names one place, which is tried
    // once and stays silent.
    const Case cases[] = {
        {"naming more places than are ever followed", many, 0},
        {"six in one Contact header",
         "Contact: <sip:1@" + here + ">, <sip:2@" + here + ">, <sip:3@" + here + ">, <sip:4@" + here + ">, <sip:5@"
             + here + ">, <sip:6@" + here + ">\r\n",
         0},
        {"whose target never answers", "Contact: <sip:5000@" + here + ">\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        ASSERT_NE(linphone_core_place_call(&lc, "13800138000"), nullptr);
        auto invite = expect("INVITE");
        ASSERT_TRUE(invite);
        // The proxy sends plain what is too long for its wrapper (the hundred places).
        const std::string moved = response_to(invite->text, 302, "Moved Temporarily", "pr", c.contacts);
        // The wrapping adds SIP_PACKET_OVERHEAD bytes, and the sum must stay within what the
        // receiver unwraps. The sizes are compared first to pick the form that can arrive; the
        // plain one goes to the port the INVITE came from.
        if (moved.size() + SIP_PACKET_OVERHEAD > SIP_PACKET_MAX_UNWRAP)
            peer.send_plain(moved, invite->from_port);
        else
            peer.reply(moved);
        int followed = 0;
        for (auto again = expect("INVITE", 300); again; again = expect("INVITE", 300))
            ++followed;
        EXPECT_EQ(followed, c.followed);
        ASSERT_TRUE(wait_status("Redirected", 302));
        // Even when the followed INVITE gets no answer, the call has to end as redirected and not
        // as an ordinary timeout.
        EXPECT_FALSE(has_status("No response.", 408));
        EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
    }
}

TEST_F(CoreCall, ASessionIntervalTooSmallIsRetriedWithTheAskedIntervalAndOnlyUpward)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    EXPECT_EQ(header(invite->text, "Session-Expires"), "") << "no session timer at first";
    peer.reply(response_to(invite->text, 422, "Session Interval Too Small", "pr", "Min-SE: 1800\r\n"));
    EXPECT_TRUE(expect("ACK"));
    auto again = expect("INVITE");
    ASSERT_TRUE(again) << "the 422 was not retried";
    // The interval the proxy named in Min-SE is used for both headers: as the session's length and
    // as the least the client accepts from then on.
    EXPECT_EQ(header(again->text, "Session-Expires"), "1800");
    EXPECT_EQ(header(again->text, "Min-SE"), "1800");
    EXPECT_EQ(header(again->text, "Supported"), "timer");
    EXPECT_EQ(header(again->text, "Call-ID"), header(invite->text, "Call-ID"));
    EXPECT_EQ(atoi(header(again->text, "CSeq").c_str()), atoi(header(invite->text, "CSeq").c_str()) + 1);
    // The same interval asked again is not retried: the call fails with the answer's text.
    peer.reply(response_to(again->text, 422, "Session Interval Too Small", "pr", "Min-SE: 1800\r\n"));
    ASSERT_TRUE(wait_status("Session Interval Too Small", 422));
    // The second 422 asked for 1800 again, which the client had already offered, so another try
    // could not turn out differently.
    EXPECT_FALSE(expect("INVITE", 300));
    EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);

    // Asked upward each time: retried twice, then given up.
    statuses.clear();
    ASSERT_NE(linphone_core_place_call(&lc, "13800138000"), nullptr);
    int invites = 0;
    // Min-SE grows with each answer: 1800, 3600, 5400. The first two are each followed by a new
    // INVITE and the third ends the call, so three INVITEs are counted, two of them retries.
    for (auto inv = expect("INVITE"); inv; inv = expect("INVITE", 300)) {
        peer.reply(response_to(inv->text, 422, "Session Interval Too Small", "pr",
                               "Min-SE: " + std::to_string(1800 * (invites + 1)) + "\r\n"));
        ASSERT_LE(++invites, 5);
    }
    EXPECT_EQ(invites, 3);
    ASSERT_TRUE(wait_status("Session Interval Too Small", 422));
}

TEST_F(CoreCall, ByeWithReasonCauseEndsTheCallWithItsText)
{
    struct Case {
        std::string reason;
        const char* text;
        int code;
    };
    // The cause in the BYE's Reason header selects the text and is also the code reported. A BYE
    // without a Reason counts as an ordinary hang-up by the other side, with code 200.
    const Case cases[] = {
        {"Reason: Q.850;cause=550;text=\"no balance\"\r\n", "Call terminated.(No balance)", 550},
        {"Reason: Q.850;cause=551;text=\"rtp\"\r\n", "Call terminated.(Rtp timeout)", 551},
        {"", "Call terminated.(other side hangup)", 200},
    };
    register_ok();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LinphoneCall* placed = linphone_core_place_call(&lc, "13800138000");
        ASSERT_NE(placed, nullptr);
        auto invite = expect("INVITE");
        ASSERT_TRUE(invite);
        answer(*invite, answer_sdp(12002, "18 101"));
        ASSERT_TRUE(expect("ACK"));
        // Cleared once the call is up, so that "Connected", also code 200, is not among the
        // statuses when the BYE's text is waited for.
        statuses.clear();
        // Sent to the port in the client's Contact, where requests inside a dialog belong.
        peer.send_wrapped(in_dialog(*invite, "BYE", c.reason), port_of(header(invite->text, "Contact")));
        auto ok = expect("SIP/2.0 200");
        ASSERT_TRUE(ok);
        ASSERT_TRUE(wait_status(c.text, c.code));
        EXPECT_EQ(media_requests().back().op, "stop");
    }
}

TEST_F(CoreCall, HoldIsRefusedOutsideAnEstablishedCall)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    ASSERT_EQ(call->state, LinphoneCallOutgoingProgress);
    // The call is still unanswered, so there is no established session that a re-INVITE could
    // change. Hold and unhold both return -1 and nothing goes out.
    EXPECT_EQ(linphone_core_hold_call(&lc, call), -1);
    EXPECT_FALSE(expect("INVITE", 100)) << "no re-INVITE";
    EXPECT_EQ(linphone_core_unhold_call(&lc, call), -1);

    answer(*invite, answer_sdp(12004, "18 101"));
    ASSERT_TRUE(expect("ACK"));
    ASSERT_EQ(call->state, LinphoneCallStreamsRunning);
    EXPECT_EQ(linphone_core_hold_call(&lc, call), 0);
    auto hold = expect("INVITE");
    ASSERT_TRUE(hold);
    EXPECT_EQ(header(hold->text, "Subject"), "Call on hold");
    // "sendonly" in the offer is what puts the far end on hold: it may listen but is asked not to
    // send.
    EXPECT_NE(body(hold->text).find("a=sendonly"), std::string::npos);
    EXPECT_EQ(call->state, LinphoneCallPausing);
    // The hold's re-INVITE has not been answered yet, and a second one must not be started while
    // the first is open.
    EXPECT_EQ(linphone_core_hold_call(&lc, call), -1) << "already pausing";
}

TEST_F(CoreCall, AnswerWithoutACommonCodecAbortsTheCallVisibly)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    // Payload 8 is not among the offered 107, 18 and 101, so the far end has accepted the call
    // with a codec the client cannot use.
    answer(*invite, answer_sdp(12006, "8", "a=rtpmap:8 PCMA/8000\r\n"));
    ASSERT_TRUE(wait_status("Call aborted", 420));
    // The 200 has already set up the dialog, so the client has to end it with a BYE; a CANCEL
    // works only before the final answer.
    EXPECT_TRUE(expect("BYE"));
    for (const MediaRequest& m : media_requests())
        EXPECT_NE(m.op, "start");
}

TEST_F(CoreCall, IncomingInviteIsDeclinedAndStartsNoMedia)
{
    register_ok();
    // Written by hand because in_dialog() derives its headers from an INVITE of the client's, and
    // here the call comes the other way.
    std::string inv = "INVITE sip:1001@127.0.0.1:" + std::to_string(linphone_core_get_sip_port(&lc)) + " SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKin1\r\n"
                      "From: <sip:555@127.0.0.1>;tag=c1\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: incoming-1\r\n"
                      "CSeq: 1 INVITE\r\nContact: <sip:555@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"
                      "Max-Forwards: 70\r\nContent-Type: application/sdp\r\n";
    std::string sdp = answer_sdp(13000, "18 101");
    inv += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    peer.send_wrapped(inv, linphone_core_get_sip_port(&lc));
    std::optional<Datagram> final_answer;
    // Provisional answers may come before the final one, so up to five responses are read and
    // those starting with "SIP/2.0 1" are passed over.
    for (int i = 0; i < 5 && !final_answer; ++i) {
        auto d = expect("SIP/2.0");
        ASSERT_TRUE(d);
        if (d->text.rfind("SIP/2.0 1", 0) != 0)
            final_answer = d;
    }
    ASSERT_TRUE(final_answer);
    EXPECT_EQ(final_answer->text.rfind("SIP/2.0 603", 0), 0u) << final_answer->text;
    // A media start or a state change could come after the answer was sent, so the core runs a
    // little longer before both lists are checked to be empty.
    pump(30);
    EXPECT_TRUE(media_requests().empty());
    EXPECT_TRUE(call_states.empty());
}

TEST_F(CoreCall, ReferOutsideADialogIsTakenOnlyFromLoopbackSources)
{
    // Static because on_refer is a plain function pointer, so the lambda may not capture a local.
    // It outlives a run of the test, hence the clear().
    static std::vector<std::string> refers;
    refers.clear();
    lc.vtable.on_refer = [](LinphoneCore*, const char* to) { refers.push_back(to); };
    struct Case {
        const char* name;
        std::string via_host;
        std::string via_extra;
        const char* status;
        bool taken;
    };
    // The datagram comes from the same loopback socket in each row; only what the Via header says
    // differs. A Via host other than loopback is refused with 403 even then, while a "received"
    // value written by the sender does not get in the way of a request that truly is local.
    const Case cases[] = {
        {"from loopback", "127.0.0.1", "", "SIP/2.0 202", true},
        {"Via naming another host", "192.0.2.7", "", "SIP/2.0 403", false},
        {"forged received", "127.0.0.1", ";received=127.0.0.1", "SIP/2.0 202", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refers.clear();
        // Goes into the branch, the From tag and the Call-ID ("refer-1", "refer-2" and so on),
        // which makes each REFER a transaction of its own and not a repeat of the row before.
        ++n;
        std::string req = "REFER sip:1001@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + c.via_host + ":"
            + std::to_string(peer.port()) + c.via_extra + ";rport;branch=z9hG4bKref" + std::to_string(n)
            + "\r\nFrom: <sip:x@127.0.0.1>;tag=r" + std::to_string(n) + "\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: refer-"
            + std::to_string(n) + "\r\nCSeq: 1 REFER\r\nRefer-To: <sip:777@127.0.0.1>\r\nMax-Forwards: 70\r\n"
            "Content-Length: 0\r\n\r\n";
        peer.send_wrapped(req, linphone_core_get_sip_port(&lc));
        auto ans = expect("SIP/2.0");
        ASSERT_TRUE(ans);
        EXPECT_EQ(ans->text.rfind(c.status, 0), 0u) << ans->text;
        pump(20);
        EXPECT_EQ(refers.size(), c.taken ? 1u : 0u);
    }
    // The stack records a datagram's real source after any received value the sender
    // wrote; a remote source can therefore never pass.
    osip_message_t* msg = nullptr;
    osip_message_init(&msg);
    const char text[] = "REFER sip:a@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;received=127.0.0.1\r\n"
                        "From: <sip:x@h>;tag=1\r\nTo: <sip:a@h>\r\nCall-ID: x\r\nCSeq: 1 REFER\r\nContent-Length: 0\r\n\r\n";
    // The length leaves out the terminating NUL that sizeof counts.
    ASSERT_EQ(osip_message_parse(msg, text, sizeof text - 1), 0);
    // On its own the function believes the "received" value in the message. It can be relied on
    // only after the stack has written the real source there, as the next step does with
    // 203.0.113.9.
    EXPECT_TRUE(sal_request_from_loopback(msg));
    osip_message_fix_last_via_header(msg, "203.0.113.9", 5060);
    EXPECT_FALSE(sal_request_from_loopback(msg));
    osip_message_free(msg);
}

TEST_F(CoreCall, CallThatCannotBePlacedReturnsNoCall)
{
    // No account: there is no destination for a bare number.
    EXPECT_EQ(linphone_core_place_call(&lc, "13800138000"), nullptr);
    // The refusal is local: not even an attempt reaches the proxy.
    EXPECT_FALSE(peer.receive(50));
}

} // namespace

namespace {

using namespace core_test;

// Separate from CoreCall because its test registers an account without a password, which dial()
// and register_ok() do not do.
class CoreCallAuth : public CoreFixture {};

TEST_F(CoreCallAuth, ChallengeWithoutCredentialsEndsTheCallInsteadOfHanging)
{
    ASSERT_EQ(setup_account(""), 0); // no password: no authentication record
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg);
    peer.reply(response_to(reg->text, 200, "OK"));
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) == LinphoneRegistrationOk; }));
    LinphoneCall* call = linphone_core_place_call(&lc, "13800138000");
    ASSERT_NE(call, nullptr);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "pr",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"x\"\r\n"));
    // With nothing to answer the challenge, the core reports its own text with 403 in place of the
    // 407 it received, and the call is released.
    ASSERT_TRUE(wait_status("Authentication failure", 403));
    EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
}

TEST_F(CoreCall, EveryInviteChallengedStillConnectsFiveCallsInARow)
{
    // A proxy that challenges every INVITE: the registration's and each call's accepted
    // credentials mark the record as working, so the three-tries limit never trips.
    register_ok();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        statuses.clear();
        call = linphone_core_place_call(&lc, "13800138000");
        ASSERT_NE(call, nullptr);
        auto invite = expect("INVITE");
        ASSERT_TRUE(invite);
        // Each call starts without credentials, even right after one whose credentials were
        // accepted. That is why the proxy's challenge comes up five times here and the limit on
        // tries is really put to the test.
        EXPECT_EQ(header(invite->text, "Proxy-Authorization"), "");
        peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "pr" + std::to_string(n),
                               "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"c" + std::to_string(n) + "\"\r\n"));
        auto again = expect("INVITE");
        ASSERT_TRUE(again) << "call " << n << " was not re-sent with credentials";
        EXPECT_NE(header(again->text, "Proxy-Authorization"), "");
        answer(*again, answer_sdp(12000 + 2 * n, "18 101"));
        ASSERT_TRUE(wait_status("Connected. By <sip:13800138000@" + server() + ">.", 200));
        // Credentials that keep being asked for must not be mistaken for credentials that keep
        // being refused.
        EXPECT_FALSE(has_status("Authentication failure", 403));
        ASSERT_TRUE(expect("ACK"));
        EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
        auto bye = expect("BYE");
        ASSERT_TRUE(bye);
        peer.reply(response_to(bye->text, 200, "OK"));
        pump(20);
    }
}

// The proxy challenges each INVITE in the registrar's realm before it passes it on; a
// challenge that its realm, its kind or the INVITE's progress shows to come from beyond the
// proxy (relayed by it, so from its address) is not met: the call ends with its answer.
TEST_F(CoreCall, AChallengeOfTheInviteRelayedFromBeyondTheProxyIsNotMet)
{
    // Each row is the second challenge of a call whose first one, from the proxy itself, was met.
    // `ringing` puts a 180 before it, which alone makes an otherwise proper 407 in the right realm
    // count as the far end's.
    struct Case {
        const char* name;
        bool ringing; // the far end rang first: the proxy passed the INVITE on
        int code;
        const char* phrase;
        const char* challenge;
    } cases[] = {
        {"a 401, as a user agent challenges", false, 401, "Unauthorized",
         "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"far1\"\r\n"},
        {"a 407 after the far end rang", true, 407, "Proxy Authentication Required",
         "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"far2\"\r\n"},
        {"a 407 naming an empty realm", false, 407, "Proxy Authentication Required",
         "Proxy-Authenticate: Digest realm=\"\", nonce=\"far3\"\r\n"},
        {"a 407 naming no realm", false, 407, "Proxy Authentication Required",
         "Proxy-Authenticate: Digest nonce=\"far4\"\r\n"},
        {"a 407 naming a realm not the registrar's", false, 407, "Proxy Authentication Required",
         "Proxy-Authenticate: Digest realm=\"elsewhere\", nonce=\"far5\"\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto invite = dial();
        ASSERT_TRUE(invite);
        // The proxy's own challenge comes first in each row, with a fresh nonce, p1 to p5. It
        // shows that the client has working credentials and would use them, so holding them back
        // afterwards is a decision and not a lack.
        peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "px",
                               "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"p" + std::to_string(++n) + "\"\r\n"));
        auto again = expect("INVITE");
        ASSERT_TRUE(again) << "the proxy's own challenge was not met";
        EXPECT_NE(header(again->text, "Proxy-Authorization"), "");
        peer.reply(response_to(again->text, 100, "Trying"));
        if (c.ringing)
            peer.reply(response_to(again->text, 180, "Ringing", "far"));
        peer.reply(response_to(again->text, c.code, c.phrase, "far", c.challenge));
        std::optional<Datagram> resent;
        // The call must end with the phrase and code of the relayed answer itself, not with the
        // core's "Authentication failure".
        ASSERT_TRUE(fails_without_sending("INVITE", c.phrase, c.code, &resent))
            << "the INVITE went again:\n" << (resent ? resent->text : "(nothing, and the call did not fail)");
        EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
        for (auto d = expect("INVITE", 300); d; d = expect("INVITE", 300))
            ADD_FAILURE() << "the INVITE went again:\n" << d->text;
    }
}

// A challenge of the INVITE from the proxy that the client does not compute ends the call
// at once (the core's clock stands still) with the challenge's code: the call fails, and
// nothing goes out with credentials. "auth-int" alone is not answered as something else.
TEST_F(CoreCall, AProxyChallengeTheClientCannotComputeEndsTheCallAtOnceWithItsCode)
{
    // Three rows name an algorithm the client does not compute. The last names none, which means
    // MD5, but asks only for "auth-int", and that must not be answered as if it were "auth".
    const char* challenges[] = {
        "Digest realm=\"127.0.0.1\", nonce=\"c1\", algorithm=SHA-256",
        "Digest realm=\"127.0.0.1\", nonce=\"c2\", algorithm=MD5-sess, qop=\"auth\"",
        "Digest realm=\"127.0.0.1\", nonce=\"c3\", algorithm=XYZ-1",
        "Digest realm=\"127.0.0.1\", nonce=\"c4\", qop=\"auth-int\"",
    };
    register_ok();
    // Taken before the loop and compared after it: if the clock has not moved, no timer of the
    // core can have ended these calls, so the challenge itself did.
    const int64_t started = now_ms.load();
    for (const char* challenge : challenges) {
        SCOPED_TRACE(challenge);
        call_states.clear();
        auto invite = dial();
        ASSERT_TRUE(invite);
        peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "px",
                               std::string("Proxy-Authenticate: ") + challenge + "\r\n"));
        std::optional<Datagram> resent;
        ASSERT_TRUE(fails_without_sending("INVITE", "Proxy Authentication Required", 407, &resent))
            << "the INVITE went again:\n" << (resent ? resent->text : "(nothing, and the call did not fail)");
        EXPECT_EQ(linphone_core_get_current_call(&lc), nullptr);
        // The application has to see the error state too, not just the status text. The list was
        // cleared at the top of the round, so the state belongs to this call.
        EXPECT_NE(std::find(call_states.begin(), call_states.end(), LinphoneCallError), call_states.end());
        for (auto d = expect("INVITE", 200); d; d = expect("INVITE", 200))
            ADD_FAILURE() << "the INVITE went again:\n" << d->text;
    }
    EXPECT_EQ(now_ms.load(), started) << "the core's clock never moved";
}

// Of several challenges in the proxy's answer, the one the client computes is answered.
TEST_F(CoreCall, OfSeveralProxyChallengesTheOneTheClientComputesIsAnswered)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    // The challenge that cannot be computed stands first, so a client that looks only at the first
    // one fails here. The second names no algorithm, which means MD5.
    peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "px",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"sha\", algorithm=SHA-256\r\n"
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"md5\", qop=\"auth\"\r\n"));
    auto again = expect("INVITE");
    ASSERT_TRUE(again) << "not answered";
    const std::string auth = header(again->text, "Proxy-Authorization");
    // The nonce shows which of the two challenges was answered, as the realm is the same in both.
    EXPECT_NE(auth.find("nonce=\"md5\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("qop=auth"), std::string::npos) << auth;
    ASSERT_NO_FATAL_FAILURE(connect_and_hang_up(*again));
}

// The proxy re-challenges an INVITE whose nonce went stale (kamailio with a new challenge
// like the first): that is met once; a further challenge of the same INVITE is not.
TEST_F(CoreCall, TheProxysReChallengeOfTheInviteIsMetOnce)
{
    auto invite = dial();
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "px",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"s1\"\r\n"));
    auto second = expect("INVITE");
    ASSERT_TRUE(second);
    // The digest has to be made for the nonce just received. The same check with "s2" below shows
    // that the old answer was not simply sent again.
    EXPECT_NE(header(second->text, "Proxy-Authorization").find("nonce=\"s1\""), std::string::npos);
    peer.reply(response_to(second->text, 407, "Proxy Authentication Required", "px",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"s2\"\r\n"));
    auto third = expect("INVITE");
    ASSERT_TRUE(third) << "the re-challenge was not met";
    EXPECT_NE(header(third->text, "Proxy-Authorization").find("nonce=\"s2\""), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(connect_and_hang_up(*third));

    // Challenged a third time: given up with that answer.
    invite = dial();
    ASSERT_TRUE(invite);
    // Each 407 answers the newest INVITE: t1 brings a second one, t2 a third, and t3 must bring
    // none. The loop therefore leaves before waiting for another, and the check after it watches
    // for the failure.
    for (const char* nonce : {"t1", "t2", "t3"}) {
        peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "px",
                               std::string("Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"") + nonce + "\"\r\n"));
        if (std::string(nonce) == "t3")
            break;
        invite = expect("INVITE");
        ASSERT_TRUE(invite) << nonce;
    }
    std::optional<Datagram> resent;
    ASSERT_TRUE(fails_without_sending("INVITE", "Proxy Authentication Required", 407, &resent))
        << "the INVITE went again:\n" << (resent ? resent->text : "(nothing, and the call did not fail)");
    for (auto d = expect("INVITE", 300); d; d = expect("INVITE", 300))
        ADD_FAILURE() << "the INVITE went again:\n" << d->text;
}

// The proxy routes requests inside the call loosely and never challenges them: a challenge
// of the BYE, though it comes from the proxy's address, is the far end's.
TEST_F(CoreCall, AChallengeOfTheByeIsNotMet)
{
    for (const char* challenge : {"WWW-Authenticate", "Proxy-Authenticate"}) {
        SCOPED_TRACE(challenge);
        auto invite = dial();
        ASSERT_TRUE(invite);
        answer(*invite, answer_sdp(12000, "18 101"));
        ASSERT_TRUE(wait_status("Connected. By <sip:13800138000@" + server() + ">.", 200));
        ASSERT_TRUE(expect("ACK"));
        EXPECT_EQ(linphone_core_hangup_all(&lc), 0);
        auto bye = expect("BYE");
        ASSERT_TRUE(bye);
        // Each header has its own status: 401 goes with WWW-Authenticate, 407 with
        // Proxy-Authenticate. Both forms are tried because neither may draw out credentials for a
        // BYE.
        const bool www = std::string(challenge) == "WWW-Authenticate";
        peer.reply(response_to(bye->text, www ? 401 : 407, www ? "Unauthorized" : "Proxy Authentication Required", "",
                               std::string(challenge) + ": Digest realm=\"127.0.0.1\", nonce=\"b1\"\r\n"));
        for (auto d = expect("BYE", 300); d; d = expect("BYE", 300))
            ADD_FAILURE() << "the BYE went again:\n" << d->text;
    }
}

} // namespace

namespace {

using namespace core_test;

// The CoreCall helpers under another suite name, for requests that the far end sends within a
// connected call.
class CoreCallInDialog : public CoreCall {};

TEST_F(CoreCallInDialog, RemoteHoldIsAnsweredAndDtmfInfoIsDelivered)
{
    // Static for the plain function pointer on_dtmf, which allows no capture, and cleared because
    // it outlives the test.
    static std::vector<int> digits;
    digits.clear();
    lc.vtable.on_dtmf = [](LinphoneCore*, LinphoneCall*, int d) { digits.push_back(d); };
    auto invite = dial();
    ASSERT_TRUE(invite);
    answer(*invite, answer_sdp(12020, "18 101"));
    ASSERT_TRUE(expect("ACK"));
    ASSERT_EQ(call->state, LinphoneCallStreamsRunning);
    const int client_port = port_of(header(invite->text, "Contact"));

    std::string info = in_dialog(*invite, "INFO", "Content-Type: application/dtmf-relay\r\n");
    std::string dtmf_body = "Signal = 5\r\nDuration = 160\r\n";
    // Replaces the 17 characters of "Content-Length: 0" with the true length, here 28. in_dialog()
    // ends with the blank line after the headers, so the body can simply be appended.
    info.replace(info.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(dtmf_body.size()));
    peer.send_wrapped(info + dtmf_body, client_port);
    auto ok = expect("SIP/2.0 200");
    ASSERT_TRUE(ok);
    // Makes sure that this 200 answers the INFO and not some other request.
    EXPECT_NE(header(ok->text, "CSeq").find("INFO"), std::string::npos);
    ASSERT_TRUE(pump_until([] { return !digits.empty(); }));
    // The digit arrives as its character code, '5', not as the number 5.
    EXPECT_EQ(digits[0], '5');

    statuses.clear();
    std::string hold_sdp = answer_sdp(12020, "18 101", "a=sendonly\r\n");
    std::string reinvite = in_dialog(*invite, "INVITE", "Content-Type: application/sdp\r\n");
    reinvite.replace(reinvite.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(hold_sdp.size()));
    peer.send_wrapped(reinvite + hold_sdp, client_port);
    auto answer200 = expect("SIP/2.0 200");
    ASSERT_TRUE(answer200);
    // The answer mirrors the offer: a far end that will only send is met by a client that will
    // only receive.
    EXPECT_NE(body(answer200->text).find("a=recvonly"), std::string::npos) << body(answer200->text);
    ASSERT_TRUE(wait_status("We are paused by other party.", 0));
    EXPECT_EQ(call->state, LinphoneCallPausedByRemote);
}

} // namespace

namespace {

using namespace core_test;

// For requests that look like part of the call but must not be acted on. connect() sets the call
// up, answer_to() gives the client's verdict as a number, and quiet() shows that nothing else
// followed from the request.
class CoreForgedInDialog : public CoreCall {
protected:
    // A connected call; the client's SIP port.
    int connect()
    {
        invite = dial();
        EXPECT_TRUE(invite);
        // EXPECT does not stop the function, so an INVITE that never came is caught here before it
        // is dereferenced. The 0 makes the caller's ASSERT_GT end the test.
        if (!invite)
            return 0;
        answer(*invite, answer_sdp(12030, "18 101"));
        EXPECT_TRUE(expect("ACK"));
        EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
        return port_of(header(invite->text, "Contact"));
    }
    // The status of the client's answer to `request` (0: none), ticking the core.
    int answer_to(const std::string& request, int client_port)
    {
        peer.send_wrapped(request, client_port);
        auto a = expect("SIP/2.0 ");
        // Skips the 8 characters of "SIP/2.0 " and reads the number: "SIP/2.0 481 ..." gives 481.
        return a ? atoi(a->text.c_str() + 8) : 0;
    }
    // Nothing else goes out for a while (no re-INVITE putting the call on hold, no BYE).
    bool quiet(int ms = 300)
    {
        // The empty prefix matches whatever arrives at the proxy, and the wait ticks the core, so
        // a delayed reaction has time to show.
        auto d = expect("", ms);
        return !d.has_value();
    }
    // Kept by connect(), since in_dialog() needs the INVITE's headers for each request the tests
    // derive from it.
    std::optional<Datagram> invite;
};

TEST_F(CoreForgedInDialog, ReferThatCannotBeCarriedOutIsRefusedAndTheCallStaysAsItWas)
{
    const int client_port = connect();
    ASSERT_GT(client_port, 0);
    statuses.clear();
    // The client declines to transfer the call. It must refuse before doing anything about it, as
    // putting the call on hold first would show up as a re-INVITE in quiet().
    EXPECT_EQ(answer_to(in_dialog(*invite, "REFER", "Refer-To: <sip:777@127.0.0.1>\r\n"), client_port), 603);
    EXPECT_TRUE(quiet()) << "no hold, no second call";
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
    EXPECT_FALSE(has_status("We are transferred to sip:777@127.0.0.1", 0));
    // A REFER without a target is a bad request.
    EXPECT_EQ(answer_to(in_dialog(*invite, "REFER"), client_port), 400);
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
}

TEST_F(CoreForgedInDialog, NotifyForATransferNeverStartedIsRefusedAndTheCallGoesOn)
{
    const int client_port = connect();
    ASSERT_GT(client_port, 0);
    std::string notify = in_dialog(*invite, "NOTIFY", "Event: refer\r\nSubscription-State: terminated\r\n"
                                                      "Content-Type: message/sipfrag\r\n");
    const std::string frag = "SIP/2.0 200 OK\r\n";
    notify.replace(notify.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(frag.size()));
    // The body reports a transfer that succeeded, which would normally let the client leave the
    // call. As it never started one, it has no subscription to match, and 481 says so.
    EXPECT_EQ(answer_to(notify + frag, client_port), 481);
    EXPECT_TRUE(quiet()) << "no BYE";
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
}

TEST_F(CoreForgedInDialog, ByeMustMatchBothTagsOfTheDialog)
{
    const int client_port = connect();
    ASSERT_GT(client_port, 0);
    std::string forged = in_dialog(*invite, "BYE");
    // Takes the rest of the header after "tag=", so the tag has to be the last thing in From.
    const std::string our_tag = header(invite->text, "From").substr(header(invite->text, "From").find("tag=") + 4);
    const size_t at = forged.find("tag=" + our_tag);
    ASSERT_NE(at, std::string::npos);
    // Changes only the To tag, keeping the "tag=" in front: with our tag "abc" it becomes
    // "tag=notabc". The Call-ID and the far end's tag stay right, so the To tag alone decides
    // between 481 here and the 200 below.
    forged.replace(at + 4, our_tag.size(), "not" + our_tag);
    EXPECT_EQ(answer_to(forged, client_port), 481) << "a BYE with a wrong To tag belongs to no dialog";
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);

    EXPECT_EQ(answer_to(in_dialog(*invite, "BYE"), client_port), 200);
    EXPECT_TRUE(pump_until([&] { return linphone_core_get_current_call(&lc) == nullptr; })) << "the real BYE ends it";
}

// A request of the call carries nothing a stranger cannot copy (Call-ID, tags, CSeq): it is
// taken only from the call's hops (the proxy, the dialog's next hop). From anywhere else it
// is dropped unanswered and changes nothing; the proxy's BYE still ends the call.
TEST_F(CoreForgedInDialog, ARequestOfTheCallFromAStrangersAddressChangesNothing)
{
    static std::vector<int> digits;
    digits.clear();
    lc.vtable.on_dtmf = [](LinphoneCore*, LinphoneCall*, int d) { digits.push_back(d); };
    const int client_port = connect();
    ASSERT_GT(client_port, 0);
    statuses.clear();
    const std::string hold_sdp = answer_sdp(12030, "18 101", "a=sendonly\r\n");
    const std::string dtmf = "Signal = 5\r\nDuration = 160\r\n";
    // One row for each kind of request that could end, hold, transfer or otherwise touch the call.
    // Those with a visible effect carry what would cause it, so that any one being taken shows in
    // the state, the digits or the statuses.
    struct Forged {
        const char* method;
        std::string extra;
        std::string body;
    } forged[] = {
        {"BYE", "Reason: Q.850;cause=16\r\n", ""},
        {"INVITE", "Content-Type: application/sdp\r\n", hold_sdp},
        {"UPDATE", "Content-Type: application/sdp\r\n", hold_sdp},
        {"INFO", "Content-Type: application/dtmf-relay\r\n", dtmf},
        {"REFER", "Refer-To: <sip:777@127.0.0.1>\r\n", ""},
        {"NOTIFY", "Event: refer\r\nSubscription-State: terminated\r\nContent-Type: message/sipfrag\r\n",
         "SIP/2.0 200 OK\r\n"},
        {"OPTIONS", "", ""},
        {"CANCEL", "", ""},
        {"ACK", "", ""},
    };
    Peer stranger;
    for (const Forged& f : forged) {
        std::string request = in_dialog(*invite, f.method, f.extra);
        // An empty body puts "Content-Length: 0" back unchanged, so rows with and without a body
        // go the same way.
        request.replace(request.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(f.body.size()));
        stranger.send_wrapped(request + f.body, client_port);
    }
    // This wait also ticks the core, so the requests are taken from its socket before the
    // stranger's is looked at. Both sockets matter: in_dialog() names the proxy's port in the Via,
    // while the datagrams come from the stranger's, so an answer could go to either.
    EXPECT_TRUE(quiet()) << "the proxy heard of a stranger's request";
    EXPECT_FALSE(stranger.receive(50)) << "a stranger's request was answered";
    EXPECT_EQ(call->state, LinphoneCallStreamsRunning);
    EXPECT_NE(linphone_core_get_current_call(&lc), nullptr);
    EXPECT_TRUE(digits.empty());
    // The message is built only when the check fails, and then the list is not empty, so front()
    // is valid.
    EXPECT_TRUE(statuses.empty()) << statuses.front().text;

    // The same BYE from the proxy ends the call.
    EXPECT_EQ(answer_to(in_dialog(*invite, "BYE"), client_port), 200);
    EXPECT_TRUE(pump_until([&] { return linphone_core_get_current_call(&lc) == nullptr; })) << "the proxy's BYE ends it";
}

} // namespace
