// INVITE dialogs against a scripted proxy: early dialog, ACK and its repetition, BYE,
// CANCEL held until the first 1xx, ACK + BYE for a late 2xx, challenges, time-out.
#include "SipStackFixture.h"

namespace {

using namespace sip_test;

// Adds the outgoing INVITE and the peer's Contact to the common fixture. The scripted peer plays
// both proxy and callee, which is why the addresses built here use its port: everything the stack
// sends for the call arrives at one socket.
class Call : public StackFixture {
protected:
    // Builds and sends one INVITE and returns its positive call id. The checks are EXPECT ones
    // because the ASSERT macros return without a value and cannot be used in a function returning
    // int.
    int invite(osip_message_t** out = nullptr)
    {
        osip_message_t* inv = nullptr;
        std::string to = "<sip:13800138000@127.0.0.1:" + std::to_string(peer.port()) + ">";
        std::string from = "<sip:1001@127.0.0.1:" + std::to_string(peer.port()) + ">";
        EXPECT_EQ(sip_call_build_initial_invite(stack, to.c_str(), from.c_str(), nullptr, "Phone call", &inv), 0);
        // The pointer is handed out before the send, so it refers to the message as built.
        if (out != nullptr)
            *out = inv;
        int cid = sip_call_send_initial_invite(stack, inv);
        EXPECT_GT(cid, 0);
        return cid;
    }
    // The result ends in CRLF so that it can be put as a complete header line into a scripted
    // answer. An answer that sets up a dialog needs it, as later requests in the dialog are
    // addressed to the Contact.
    std::string contact() const
    {
        return "Contact: <sip:13800138000@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n";
    }
};

// Walks one call through its whole life. The order matters: each scripted answer is made from the
// text of the request just received, so its Via, Call-ID and CSeq match the open transaction.
TEST_F(Call, AnsweredCallIsAckedAndEndedByBye)
{
    int cid = invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    EXPECT_EQ(header(inv->text, "Subject"), "Phone call");
    peer.reply(response_to(inv->text, 100, "Trying"));
    Event proceeding = wait_event(SIP_EVENT_CALL_PROCEEDING);
    ASSERT_TRUE(proceeding);
    EXPECT_EQ(proceeding->did, 0) << "no dialog without a To tag";

    peer.reply(response_to(inv->text, 180, "Ringing", "peer1", contact()));
    Event ringing = wait_event(SIP_EVENT_CALL_RINGING);
    ASSERT_TRUE(ringing);
    EXPECT_EQ(ringing->cid, cid);
    EXPECT_EQ(ringing->did, cid) << "early dialog from a 1xx with a To tag";

    // Kept in a variable because the same bytes are sent again below, as a real retransmission
    // would be.
    const std::string ok = response_to(inv->text, 200, "OK", "peer1", contact());
    peer.reply(ok);
    Event answered = wait_event(SIP_EVENT_CALL_ANSWERED);
    ASSERT_TRUE(answered);
    osip_message_t* ack = nullptr;
    ASSERT_EQ(sip_call_build_ack(stack, answered->did, &ack), 0);
    ASSERT_EQ(sip_call_send_ack(stack, answered->did, ack), 0);
    auto a1 = peer.receive_starting("ACK");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->text.rfind("ACK sip:13800138000@127.0.0.1:" + std::to_string(peer.port()), 0), 0u);
    // The ACK for a 2xx carries the CSeq number of its INVITE, not the next one. The BYE further
    // down is a new request and counts one higher.
    EXPECT_EQ(cseq_number(a1->text), cseq_number(inv->text));
    EXPECT_NE(header(a1->text, "To").find("tag=peer1"), std::string::npos);

    peer.reply(ok); // our ACK was "lost"
    auto a2 = peer.receive_starting("ACK");
    ASSERT_TRUE(a2) << "a retransmitted 2xx gets the ACK again";
    // The repeated ACK must equal the first byte for byte, so the stack has to keep what it sent
    // instead of building a new one.
    EXPECT_EQ(a2->text, a1->text);

    ASSERT_EQ(sip_call_terminate(stack, cid, answered->did), 0);
    auto bye = peer.receive_starting("BYE");
    ASSERT_TRUE(bye);
    EXPECT_EQ(cseq_number(bye->text), cseq_number(inv->text) + 1);
    EXPECT_EQ(header(bye->text, "Call-ID"), header(inv->text, "Call-ID"));
    peer.reply(response_to(bye->text, 200, "OK"));
    Event answered_bye = wait_event(SIP_EVENT_CALL_MESSAGE_ANSWERED);
    ASSERT_TRUE(answered_bye);
    // With T1 at 20 the lingering time is 64 * 20 = 1280, and the extra 1 steps just past it.
    // Without this the release event would not be due yet.
    advance(64 * 20 + 1); // transactions of a closed call linger 64 * T1
    Event released = wait_event(SIP_EVENT_CALL_RELEASED, 5000);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->cid, cid);
}

TEST_F(Call, CancelWaitsForTheFirstProvisionalAnswer)
{
    int cid = invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    // The dialog id is 0 because no answer has arrived and so no dialog exists; the call id alone
    // names the pending INVITE.
    ASSERT_EQ(sip_call_terminate(stack, cid, 0), 0);
    // Over UDP the unanswered INVITE may be repeated during this wait, so silence and another
    // INVITE are both accepted. Any other datagram fails the check.
    auto nothing = peer.receive(150);
    EXPECT_TRUE(!nothing || nothing->text.rfind("INVITE", 0) == 0) << "no CANCEL before a 1xx";

    peer.reply(response_to(inv->text, 180, "Ringing", "t2"));
    auto cancel = peer.receive_starting("CANCEL");
    ASSERT_TRUE(cancel);
    // A CANCEL is matched to its INVITE by the same Via branch and CSeq number. Its To stays
    // without a tag even though the 180 brought one, because it copies the INVITE's To.
    EXPECT_EQ(param(header(cancel->text, "Via"), "branch"), param(header(inv->text, "Via"), "branch"));
    EXPECT_EQ(cseq_number(cancel->text), cseq_number(inv->text));
    EXPECT_EQ(header(cancel->text, "To").find("tag="), std::string::npos);
    peer.reply(response_to(cancel->text, 200, "OK"));
    // The CANCEL and the INVITE are separate transactions with separate final answers: 200 ends
    // the first, 487 the second. Only the 487 makes the call fail.
    peer.reply(response_to(inv->text, 487, "Request Terminated", "t2"));
    auto ack = peer.receive_starting("ACK");
    ASSERT_TRUE(ack) << "the 487 is acknowledged";
    Event failed = wait_event(SIP_EVENT_CALL_REQUESTFAILURE);
    ASSERT_TRUE(failed);
    // An ASSERT, because the next line dereferences the response.
    ASSERT_NE(failed->response, nullptr);
    EXPECT_EQ(failed->response->status_code, 487);
}

// A hang-up cannot undo an answer already on its way. The 200 sets up a dialog, so the stack has
// to acknowledge it and then end it, and the test makes no call for either step.
TEST_F(Call, LateAnswerAfterHangUpIsAckedAndEnded)
{
    int cid = invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    peer.reply(response_to(inv->text, 180, "Ringing", "t3", contact()));
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_RINGING));
    ASSERT_EQ(sip_call_terminate(stack, cid, 0), 0);
    auto cancel = peer.receive_starting("CANCEL");
    ASSERT_TRUE(cancel);
    // The answer crossed the CANCEL.
    peer.reply(response_to(inv->text, 200, "OK", "t3", contact()));
    auto ack = peer.receive_starting("ACK");
    ASSERT_TRUE(ack);
    auto bye = peer.receive_starting("BYE");
    ASSERT_TRUE(bye);
    // The tag shows that the BYE belongs to the dialog the late 200 created.
    EXPECT_NE(header(bye->text, "To").find("tag=t3"), std::string::npos);
}

TEST_F(Call, ChallengedInviteIsResentWithCredentials)
{
    invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    peer.reply(response_to(inv->text, 407, "Proxy Authentication Required", "x1",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"zz\"\r\n"));
    // The ACK for a failure answer comes from the stack itself, unlike the ACK for a 200, which
    // the first test builds and sends through the API.
    auto ack = peer.receive_starting("ACK");
    ASSERT_TRUE(ack);
    Event challenge = wait_event(SIP_EVENT_CALL_REQUESTFAILURE);
    ASSERT_TRUE(challenge);
    sip_credentials creds{"1001", "", "pw", ""};
    // The challenge event is passed back as it came, since its response holds the realm and nonce
    // the credentials are computed for. The event must therefore stay alive until this call.
    ASSERT_EQ(sip_authenticate(stack, challenge.get(), &creds), 0);
    auto again = peer.receive_starting("INVITE");
    ASSERT_TRUE(again);
    // The second INVITE stays in the same call, with an equal Call-ID, but is a new transaction:
    // the CSeq number goes up by one and the Via branch changes.
    EXPECT_EQ(cseq_number(again->text), cseq_number(inv->text) + 1);
    EXPECT_EQ(header(again->text, "Call-ID"), header(inv->text, "Call-ID"));
    EXPECT_EQ(param(header(again->text, "Proxy-Authorization"), "username"), "1001");
    EXPECT_NE(param(header(again->text, "Via"), "branch"), param(header(inv->text, "Via"), "branch"));
    peer.reply(response_to(again->text, 180, "Ringing", "ok1"));
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_RINGING));
}

TEST_F(Call, AnAnswerTellsWhereItCameFrom)
{
    // The peer's answers, and one sent from another socket that matches the same INVITE:
    // only where the INVITE went answers it, the other is dropped.
    Peer other;
    invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    peer.reply(response_to(inv->text, 100, "Trying"));
    Event trying = wait_event(SIP_EVENT_CALL_PROCEEDING);
    ASSERT_TRUE(trying);
    EXPECT_EQ(trying->source_host, "127.0.0.1");
    EXPECT_EQ(trying->source_port, peer.port());
    // Host and port must both match. The three calls use the right pair, then a wrong port, then a
    // wrong host.
    EXPECT_TRUE(sip_stack_event_from(stack, trying.get(), "127.0.0.1", peer.port()));
    EXPECT_FALSE(sip_stack_event_from(stack, trying.get(), "127.0.0.1", other.port()));
    EXPECT_FALSE(sip_stack_event_from(stack, trying.get(), "127.0.0.2", peer.port()));

    other.send_wrapped(response_to(inv->text, 407, "Proxy Authentication Required", "o1",
                                   "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"o\"\r\n"),
                       inv->from_port);
    // The foreign 407 copies the INVITE's branch and goes to the port the INVITE was sent from, so
    // the source address is all that sets it apart. The 300 ms wait gives it time to be reported.
    EXPECT_FALSE(wait_event(SIP_EVENT_CALL_REQUESTFAILURE, 300)) << "another socket's answer was taken";
    // The peer's own 407 must still get through, which shows that the dropped one did not finish
    // the transaction.
    peer.reply(response_to(inv->text, 407, "Proxy Authentication Required", "p1",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"p\"\r\n"));
    Event challenge = wait_event(SIP_EVENT_CALL_REQUESTFAILURE);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->source_port, peer.port());
    EXPECT_TRUE(sip_stack_event_from(stack, challenge.get(), "127.0.0.1", peer.port()));
    EXPECT_FALSE(sip_stack_event_from(stack, challenge.get(), "127.0.0.1", other.port()));

    // A default event holds no response, so there is no source to compare and the result is false
    // even for the peer's address.
    sip_event none;
    EXPECT_FALSE(sip_stack_event_from(stack, &none, "127.0.0.1", peer.port())) << "no answer, no source";
}

// The peer stays silent on purpose. A time-out differs from a refusal in that the event carries no
// response, so code handling it must not expect a status code.
TEST_F(Call, UnansweredInviteTimesOut)
{
    int cid = invite();
    Event ev = wait_event(SIP_EVENT_CALL_NOANSWER, 5000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->cid, cid);
    EXPECT_EQ(ev->response, nullptr);
}

// Requests in both directions on one answered call: first each method from our side, then a BYE
// from the peer. The peer's tag d1 must appear in the To of everything we send.
TEST_F(Call, RequestsInsideTheDialog)
{
    int cid = invite();
    auto inv = peer.receive_starting("INVITE");
    ASSERT_TRUE(inv);
    peer.reply(response_to(inv->text, 200, "OK", "d1", contact()));
    Event answered = wait_event(SIP_EVENT_CALL_ANSWERED);
    ASSERT_TRUE(answered);
    for (const char* method : {"INFO", "MESSAGE", "REFER", "NOTIFY", "OPTIONS", "INVITE"}) {
        SCOPED_TRACE(method);
        osip_message_t* req = nullptr;
        ASSERT_EQ(sip_call_build_request(stack, answered->did, method, &req), 0);
        int tid = sip_call_send_request(stack, answered->did, req);
        ASSERT_GT(tid, 0);
        auto got = peer.receive_starting(method);
        ASSERT_TRUE(got);
        EXPECT_EQ(header(got->text, "Call-ID"), header(inv->text, "Call-ID"));
        EXPECT_NE(header(got->text, "To").find("tag=d1"), std::string::npos);
        peer.reply(response_to(got->text, 200, "OK", "d1", std::string(method) == "INVITE" ? contact() : ""));
        // A repeated INVITE reports the same answered event as the first one, while the other
        // methods share the message event. Only the INVITE's answer carries a Contact.
        Event ev = wait_event(std::string(method) == "INVITE" ? SIP_EVENT_CALL_ANSWERED
                                                              : SIP_EVENT_CALL_MESSAGE_ANSWERED);
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->cid, cid);
    }
    // The peer ends the call: answered 200 by the stack.
    std::string bye = "BYE sip:1001@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKbye1\r\n"
                      "From: " + header(inv->text, "To") + ";tag=d1\r\n"
                      "To: " + header(inv->text, "From") + "\r\n"
                      "Call-ID: " + header(inv->text, "Call-ID") + "\r\n"
                      "CSeq: 9 BYE\r\nReason: Q.850;cause=550;text=\"x\"\r\nContent-Length: 0\r\n\r\n";
    // The peer is now the sender, so From and To change places against the INVITE. The INVITE's To
    // had no tag, which is why d1 is added by hand, while our own tag comes along in the copied
    // From. CSeq 9 is fine because each side counts its own requests.
    peer.send_wrapped(bye, port);
    auto ok = peer.receive_starting("SIP/2.0 200");
    ASSERT_TRUE(ok);
    EXPECT_EQ(header(ok->text, "CSeq"), "9 BYE");
    Event closed = wait_event(SIP_EVENT_CALL_CLOSED);
    ASSERT_TRUE(closed);
    ASSERT_NE(closed->request, nullptr);
    EXPECT_EQ(closed->cid, cid);
}

// Writes a request as raw text, as a remote client would send it. The Call-ID is made from the
// branch, so z9hG4bKopt gives srv-z9hG4bKopt and requests with different branches belong to
// different calls. An empty to_tag leaves the tag out, which marks a request outside any dialog.
// The extra text must be whole header lines ending in CRLF.
std::string request(const std::string& method, int to_port, int from_port, const std::string& extra = "",
                    const std::string& branch = "z9hG4bKsrv1", const std::string& to_tag = "")
{
    return method + " sip:1001@127.0.0.1:" + std::to_string(to_port) + " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(from_port) + ";branch=" + branch + "\r\n"
           "From: <sip:peer@127.0.0.1>;tag=f1\r\n"
           "To: <sip:1001@127.0.0.1>" + (to_tag.empty() ? "" : ";tag=" + to_tag) + "\r\n"
           "Call-ID: srv-" + branch + "\r\nCSeq: 1 " + method + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

TEST_F(Call, ServerSideAnswers)
{
    // Unknown method: 501 by the stack itself.
    peer.send_plain(request("FROB", port, peer.port()), port);
    auto r501 = peer.receive_starting("SIP/2.0");
    ASSERT_TRUE(r501);
    EXPECT_EQ(r501->text.rfind("SIP/2.0 501", 0), 0u);
    // The request went out with send_plain, yet the answer is expected in wrapped form.
    EXPECT_TRUE(r501->wrapped);

    // OPTIONS outside a dialog: reported, answered by the caller.
    peer.send_plain(request("OPTIONS", port, peer.port(), "", "z9hG4bKopt"), port);
    Event opt = wait_event(SIP_EVENT_MESSAGE_NEW);
    ASSERT_TRUE(opt);
    osip_message_t* answer = nullptr;
    // Build, complete, then send: the Allow header has to be added between the two calls, on the
    // message the stack prepared for this transaction.
    ASSERT_EQ(sip_answer_build(stack, opt->tid, 200, &answer), 0);
    osip_message_set_allow(answer, "INVITE, ACK, BYE, CANCEL, OPTIONS, MESSAGE, SUBSCRIBE, NOTIFY, INFO");
    ASSERT_EQ(sip_answer_send(stack, opt->tid, 200, answer), 0);
    auto r200 = peer.receive_starting("SIP/2.0");
    ASSERT_TRUE(r200);
    EXPECT_EQ(r200->text.rfind("SIP/2.0 200", 0), 0u);
    EXPECT_FALSE(header(r200->text, "Allow").empty());

    // BYE for no dialog: 481.
    peer.send_plain(request("BYE", port, peer.port(), "", "z9hG4bKb2", "nosuch"), port);
    // The To tag "nosuch" makes the BYE look like part of a dialog the stack does not have, so it
    // answers without asking the application.
    auto r481 = peer.receive_starting("SIP/2.0");
    ASSERT_TRUE(r481);
    EXPECT_EQ(r481->text.rfind("SIP/2.0 481", 0), 0u);

    // Incoming INVITE cancelled: 200 for the CANCEL and 487 for the INVITE.
    peer.send_plain(request("INVITE", port, peer.port(), "", "z9hG4bKinv"), port);
    Event in = wait_event(SIP_EVENT_CALL_INVITE);
    ASSERT_TRUE(in);
    auto r101 = peer.receive_starting("SIP/2.0 101 Dialog Establishement");
    ASSERT_TRUE(r101) << "a new INVITE is answered 101 at once";
    // A null message leaves the building of the answer to the stack.
    ASSERT_EQ(sip_answer_send(stack, in->tid, 180, nullptr), 0);
    auto ringing = peer.receive_starting("SIP/2.0 180");
    ASSERT_TRUE(ringing);
    EXPECT_NE(header(ringing->text, "To").find("tag="), std::string::npos);
    // The whole To header is compared, so the tag given out with the 101 has to be reused by the
    // 180.
    EXPECT_EQ(header(ringing->text, "To"), header(r101->text, "To"));
    // The CANCEL is the INVITE's own text with the method changed in two places, which keeps
    // branch, Call-ID and From identical. The first replace covers the 6 letters of the start
    // line, the second the 14 characters of "CSeq: 1 INVITE".
    std::string cancel = request("INVITE", port, peer.port(), "", "z9hG4bKinv");
    cancel.replace(0, 6, "CANCEL");
    cancel.replace(cancel.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    peer.send_plain(cancel, port);
    // The two answers may come in either order, so both are collected first and only then checked.
    // Twelve characters are enough for "SIP/2.0 200" and the space after it.
    auto first = peer.receive_starting("SIP/2.0");
    auto second = peer.receive_starting("SIP/2.0");
    ASSERT_TRUE(first && second);
    std::string both = first->text.substr(0, 12) + "|" + second->text.substr(0, 12);
    EXPECT_NE(both.find("SIP/2.0 200"), std::string::npos);
    EXPECT_NE(both.find("SIP/2.0 487"), std::string::npos);
    const auto& r487 = first->text.rfind("SIP/2.0 487", 0) == 0 ? first : second;
    EXPECT_EQ(header(r487->text, "To"), header(ringing->text, "To")) << "one To tag for the whole dialog";
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_CANCELLED));
}

// An incoming call's CANCEL, ACK and requests carry nothing a stranger cannot copy: they are
// taken only from where its INVITE came (or the dialog's next hop). A stranger's copy is
// dropped unanswered and changes nothing; the caller's own still does.
TEST_F(Call, AnIncomingCallTakesItsRequestsOnlyFromWhereItsInviteCame)
{
    // A second socket on the same host, so the source port is what separates the stranger from the
    // caller.
    Peer stranger;
    const std::string branch = "z9hG4bKinv3";
    peer.send_plain(request("INVITE", port, peer.port(), "", branch), port);
    Event in = wait_event(SIP_EVENT_CALL_INVITE);
    ASSERT_TRUE(in);
    auto r101 = peer.receive_starting("SIP/2.0 101");
    ASSERT_TRUE(r101);
    // The tag the stack chose for its side. Requests inside the call must carry it in To, and the
    // 101 is the first place it can be read.
    const std::string tag = param(header(r101->text, "To"), "tag");
    ASSERT_FALSE(tag.empty());
    // A request inside the call: the INVITE's Call-ID, the caller's tag and ours.
    auto in_call = [&](const std::string& method, const std::string& b) {
        std::string r = request(method, port, peer.port(), "", b, tag);
        // request() has made the Call-ID from the new branch, so it is put back to the INVITE's.
        // For z9hG4bKack1, srv-z9hG4bKack1 becomes srv-z9hG4bKinv3. The search includes "srv-" so
        // that the branch in the Via, which comes earlier in the text, stays as it is.
        return r.replace(r.find("srv-" + b), 4 + b.size(), "srv-" + branch);
    };

    std::string cancel = request("INVITE", port, peer.port(), "", branch);
    cancel.replace(0, 6, "CANCEL");
    cancel.replace(cancel.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    // This is the exact text the caller itself could send; it differs only in the socket it leaves
    // from.
    stranger.send_plain(cancel, port);
    EXPECT_FALSE(wait_event(SIP_EVENT_CALL_CANCELLED, 200)) << "a stranger's CANCEL ended the call";
    EXPECT_FALSE(stranger.receive(50)) << "a stranger's CANCEL was answered";

    // Answering with 200 also proves that the call is still open after the stranger's CANCEL.
    ASSERT_EQ(sip_answer_send(stack, in->tid, 200, nullptr), 0);
    ASSERT_TRUE(peer.receive_starting("SIP/2.0 200"));
    stranger.send_plain(in_call("ACK", "z9hG4bKack1"), port);
    EXPECT_FALSE(wait_event(SIP_EVENT_CALL_ACK, 200)) << "a stranger's ACK was taken";
    // The same ACK apart from its branch, now from the caller's socket, must be reported. This
    // shows the previous one was refused for its source and not for its content.
    peer.send_plain(in_call("ACK", "z9hG4bKack2"), port);
    EXPECT_TRUE(wait_event(SIP_EVENT_CALL_ACK));

    for (const char* method : {"BYE", "INFO", "INVITE"})
        stranger.send_plain(in_call(method, std::string("z9hG4bKs") + method), port);
    EXPECT_FALSE(stranger.receive(200)) << "a stranger's request was answered";
    // Empties the event queue until 50 ms pass without an event. Whatever turns up here fails the
    // test, whichever type it is.
    for (Event e = next_event(50); e; e = next_event(50))
        ADD_FAILURE() << "a stranger's request was reported: event " << e->type;

    peer.send_plain(in_call("BYE", "z9hG4bKbye3"), port);
    auto ok = peer.receive_starting("SIP/2.0 200");
    // A 200 for the INVITE and one for the BYE begin alike, so the CSeq method tells them apart.
    // The loop also ends when nothing more arrives, and the check below then fails.
    while (ok && header(ok->text, "CSeq").find("BYE") == std::string::npos)
        ok = peer.receive_starting("SIP/2.0 200"); // the INVITE's 2xx, repeated before the ACK came
    ASSERT_TRUE(ok) << "the caller's BYE was not answered";
    EXPECT_TRUE(wait_event(SIP_EVENT_CALL_CLOSED));
}

TEST_F(Call, SubscribeIsAnsweredAndNotified)
{
    peer.send_plain(request("SUBSCRIBE", port, peer.port(), "Event: presence\r\nExpires: 600\r\nContact: <sip:peer@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n", "z9hG4bKsub"), port);
    Event sub = wait_event(SIP_EVENT_IN_SUBSCRIPTION_NEW);
    ASSERT_TRUE(sub);
    // For a subscription the result is a positive id that the NOTIFY calls need. Answers to an
    // INVITE or OPTIONS return 0 on success, as the tests above check.
    int nid = sip_answer_send(stack, sub->tid, 202, nullptr);
    ASSERT_GT(nid, 0);
    auto r202 = peer.receive_starting("SIP/2.0 202");
    ASSERT_TRUE(r202);
    osip_message_t* notify = nullptr;
    ASSERT_EQ(sip_notify_build(stack, nid, "active;expires=600", &notify), 0);
    ASSERT_GT(sip_notify_send(stack, nid, notify), 0);
    auto n = peer.receive_starting("NOTIFY");
    ASSERT_TRUE(n);
    // Event and Call-ID are not passed to sip_notify_build; the stack has to take them from the
    // SUBSCRIBE.
    EXPECT_EQ(header(n->text, "Event"), "presence");
    EXPECT_EQ(header(n->text, "Subscription-State"), "active;expires=600");
    EXPECT_EQ(header(n->text, "Call-ID"), "srv-z9hG4bKsub");
    peer.reply(response_to(n->text, 200, "OK"));
    ASSERT_TRUE(wait_event(SIP_EVENT_NOTIFICATION_ANSWERED));
}

} // namespace

namespace {

using namespace sip_test;

// Over UDP a 200 can be lost, so it is repeated until the caller's ACK arrives. This checks both
// halves: that the repetition happens and that it stops.
TEST_F(Call, OurAnswerToAnInviteIsRepeatedUntilAcked)
{
    const std::string invite = request("INVITE", port, peer.port(), "Contact: <sip:peer@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n", "z9hG4bKin2");
    peer.send_plain(invite, port);
    Event in = wait_event(SIP_EVENT_CALL_INVITE);
    ASSERT_TRUE(in);
    ASSERT_EQ(sip_answer_send(stack, in->tid, 200, nullptr), 0);
    auto first = peer.receive_starting("SIP/2.0 200");
    ASSERT_TRUE(first);
    EXPECT_FALSE(header(first->text, "Contact").empty());
    auto again = peer.receive_starting("SIP/2.0 200", 1000);
    ASSERT_TRUE(again) << "no ACK yet: the 2xx is repeated";
    EXPECT_EQ(header(again->text, "To"), header(first->text, "To"));

    // Written by hand because it needs its own branch together with the INVITE's Call-ID, and the
    // To as the stack answered it, including the stack's tag.
    std::string ack = "ACK sip:1001@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKack2\r\n"
                      "From: <sip:peer@127.0.0.1>;tag=f1\r\nTo: " + header(first->text, "To") + "\r\n"
                      "Call-ID: srv-z9hG4bKin2\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
    peer.send_plain(ack, port);
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_ACK));
    // Copies of the 200 sent before the ACK was handled may still be queued. They are read away
    // first, so that the 300 ms check sees only what is sent afterwards.
    while (peer.receive(50)) {
    }
    EXPECT_FALSE(peer.receive(300)) << "the ACK stops the repetition";
}

// A followed redirection with the product's T1 (a transaction times out after 32 s) and a
// short wait for its first answer.
class Redirect : public Call {
protected:
    void tune(sip_stack_options& o) override
    {
        // The time-out is 64 * T1, here 64 * 500 = 32000 ms. The 200 ms wait for the first answer
        // lies far below it, so the tests can tell which of the two limits ended the call.
        o.t1_ms = 500;
        o.redirect_answer_ms = 200;
    }
    // The call redirected once: the INVITE sent again to `target`, as the peer got it.
    std::optional<Datagram> redirect(int cid, const std::string& target)
    {
        // Each step that fails returns an empty optional, so the caller's ASSERT_TRUE on the
        // result covers the whole exchange.
        auto inv = peer.receive_starting("INVITE");
        if (!inv)
            return std::nullopt;
        peer.reply(response_to(inv->text, 302, "Moved Temporarily", "r1", "Contact: <" + target + ">\r\n"));
        // The test follows the redirection itself by naming the target. The event has to be seen
        // first; the short-circuit skips the resend when it does not come.
        if (!wait_event(SIP_EVENT_CALL_REDIRECTED) || sip_call_resend_invite(stack, cid, target.c_str(), {}) != 0)
            return std::nullopt;
        return peer.receive_starting("INVITE");
    }
};

TEST_F(Redirect, AFollowedRedirectionNothingAnswersIsGivenUpLongBeforeTheTransactionTimesOut)
{
    const int cid = invite();
    const std::string target = "sip:13900139000@127.0.0.1:" + std::to_string(peer.port());
    auto again = redirect(cid, target + "?Route=%3Csip:elsewhere%3E");
    ASSERT_TRUE(again);
    // The start line must hold the bare target followed directly by the version, so nothing from
    // the "?" onwards may reach it.
    EXPECT_EQ(again->text.rfind("INVITE " + target + " SIP/2.0", 0), 0u) << "the target's headers are not taken";
    // Bounded well below the transaction's 32 s.
    Event given_up = wait_event(SIP_EVENT_CALL_NOANSWER, 10000);
    ASSERT_TRUE(given_up);
    EXPECT_EQ(given_up->cid, cid);
    // With T1 at 500 ms the first repeat would be due half a second after sending, so listening
    // for 1200 ms covers that gap.
    EXPECT_FALSE(peer.receive_starting("INVITE", 1200)) << "the INVITE is not sent again once given up";
    // An answer that still comes is taken and ended.
    peer.reply(response_to(again->text, 200, "OK", "late", contact()));
    // The call has already been reported as unanswered, so the stack acknowledges and ends the
    // late dialog without any call from the test.
    EXPECT_TRUE(peer.receive_starting("ACK"));
    EXPECT_TRUE(peer.receive_starting("BYE"));
}

TEST_F(Redirect, AFollowedRedirectionTheProxyTookWaitsForItsAnswer)
{
    const int cid = invite();
    auto again = redirect(cid, "sip:13900139000@127.0.0.1:" + std::to_string(peer.port()));
    ASSERT_TRUE(again);
    // Even a 100 counts as a first answer. It shows that the next hop has the INVITE, and from
    // then on the short limit no longer applies.
    peer.reply(response_to(again->text, 100, "Trying"));
    ASSERT_TRUE(wait_event(SIP_EVENT_CALL_PROCEEDING));
    // 600 ms is three times the 200 ms limit, so a limit still running would have shown itself by
    // now.
    EXPECT_FALSE(wait_event(SIP_EVENT_CALL_NOANSWER, 600)) << "given up although the proxy took it";
    peer.reply(response_to(again->text, 180, "Ringing", "t9", contact()));
    EXPECT_TRUE(wait_event(SIP_EVENT_CALL_RINGING));
}

} // namespace
