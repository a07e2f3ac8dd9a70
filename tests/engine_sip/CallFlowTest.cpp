/*
 * Checks the text trace of a SIP call: a bounded ladder of short entries, and the one-line flow
 * records made from parsed messages. The sip_trace_ladder_entry and sip_trace_flow_line functions
 * return text, while sip_trace_received and sip_trace_sent also add to the ladder. The ladder is
 * shared by the whole process, so each test that uses it resets it before and after.
 */
#include "engine/sip/call_flow.h"
#include "engine/sip/sip_trace.h"

#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Returns a message that the caller must free with osip_message_free, or null if the text doesn't
// parse.
osip_message_t* parse(const std::string& text)
{
    // The static makes parser_init run once, before the first message is parsed.
    static bool ready = (parser_init(), true);
    (void)ready;
    osip_message_t* m = nullptr;
    osip_message_init(&m);
    if (osip_message_parse(m, text.data(), text.size()) != 0) {
        osip_message_free(m);
        return nullptr;
    }
    return m;
}

TEST(CallFlow, EntryThatWouldReach2995IsWrittenAtTheStart)
{
    call_flow_reset();
    std::string a(2990, 'a');
    call_flow_append(a.c_str());
    call_flow_append("(S)BYE->"); // 2990 + 8 >= 2995
    std::string text = call_flow_text();
    EXPECT_EQ(text.substr(0, 8), "(S)BYE->");
    // The new entry overwrote the first 8 of the 2990 bytes and left the other 2982, so the length
    // is unchanged.
    EXPECT_EQ(text.size(), 2990u) << "older bytes after the new entry remain";
    call_flow_reset();
    EXPECT_EQ(call_flow_text(), "");
}

TEST(CallFlow, EntryEndingJustBelowTheLimitStaysInPlace)
{
    call_flow_reset();
    std::string a(2990, 'a');
    call_flow_append(a.c_str());
    call_flow_append("1234"); // 2994 < 2995
    EXPECT_EQ(call_flow_text().size(), 2994u);
    call_flow_reset();
}

const std::string kSdp =
    "v=0\r\no=a 1 1 IN IP4 10.0.0.2\r\ns=Talk\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\nm=audio 15004 RTP/AVP 18\r\n";
// Must stay below kSdp: globals in one file are initialized in order, and this one uses kSdp's
// size and text.
const std::string kInvite =
    "INVITE sip:13800138000@10.0.0.1:5060 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.2:4000;branch=z9hG4bK1\r\n"
    "From: <sip:100@10.0.0.1:5060>;tag=1\r\n"
    "To: <sip:13800138000@10.0.0.1:5060>\r\n"
    "Call-ID: abc\r\nCSeq: 1 INVITE\r\n"
    "Contact: <sip:100@10.0.0.2:4000>\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: " + std::to_string(kSdp.size()) + "\r\n\r\n" + kSdp;

TEST(CallFlow, LadderEntriesAndFlowLines)
{
    osip_message_t* invite = parse(kInvite);
    ASSERT_NE(invite, nullptr);
    // A sent INVITE shows the request URI, while a received one shows the peer's contact and the
    // audio address from its SDP.
    EXPECT_EQ(sip_trace_ladder_entry(invite, true), "(S)INVITE[RURI:13800138000@10.0.0.1:5060]->");
    EXPECT_EQ(sip_trace_ladder_entry(invite, false),
              "(R)INVITE[contact:100@10.0.0.2:4000][audio 10.0.0.2:15004]->");
    // The addresses come from the From and To headers, not from Contact or Via, so the direction
    // doesn't swap them. A SEND line has a space before the newline and a RECV line has none.
    EXPECT_EQ(sip_trace_flow_line(invite, true),
              "FLOW | SEND INVITE | from: 10.0.0.1:5060 to: 10.0.0.1:5060 \n");
    EXPECT_EQ(sip_trace_flow_line(invite, false),
              "FLOW | RECV INVITE | from: 10.0.0.1:5060 to: 10.0.0.1:5060\n");
    osip_message_t* ok = parse(std::string("SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 10.0.0.2:4000;branch=z9hG4bK1\r\n"
                                           "From: <sip:100@10.0.0.1:5060>;tag=1\r\nTo: <sip:1@10.0.0.1>;tag=2\r\n"
                                           "Call-ID: abc\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(sip_trace_ladder_entry(ok, false), "(R)180 Ringing->");
    EXPECT_EQ(sip_trace_ladder_entry(ok, true), "(S)180 Ringing->");
    // The To header has no port here, so nothing follows the colon.
    EXPECT_EQ(sip_trace_flow_line(ok, true), "FLOW | SEND 180 Ringing | from: 10.0.0.1:5060 to: 10.0.0.1: \n");
    osip_message_free(invite);
    osip_message_free(ok);
}

TEST(CallFlow, ReceivedInviteClearsTheLadderFirst)
{
    call_flow_reset();
    call_flow_append("(S)REGISTER->(R)200 OK->");
    osip_message_t* invite = parse(kInvite);
    ASSERT_NE(invite, nullptr);
    // A received INVITE starts a new ladder, so the REGISTER entries vanish. Sending the INVITE
    // afterwards appends to what is there.
    sip_trace_received(invite);
    EXPECT_EQ(call_flow_text(), "(R)INVITE[contact:100@10.0.0.2:4000][audio 10.0.0.2:15004]->");
    sip_trace_sent(invite);
    EXPECT_EQ(call_flow_text(),
              "(R)INVITE[contact:100@10.0.0.2:4000][audio 10.0.0.2:15004]->(S)INVITE[RURI:13800138000@10.0.0.1:5060]->");
    osip_message_free(invite);
    call_flow_reset();
}

} // namespace
