// SDP writing and reading and the offer/answer rules, against the system's own offer
// (AMR 107, G729 18 "annexb=no", telephone-event 101 "0-11").
#include "engine/sip/offer_answer.h"
#include "engine/sip/sdp_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Lets a unique_ptr hold one reference to a description and drop it at the end of the scope, also
// when an ASSERT leaves the test early.
struct Unref {
    void operator()(SalMediaDescription* md) const { sal_media_description_unref(md); }
};
using Media = std::unique_ptr<SalMediaDescription, Unref>;

// The order of the payloads matters: it is the order of the numbers on the m= line and that of the
// unanswered payloads in a result.
Media local_offer(SalStreamDir dir = SalStreamSendRecv)
{
    Media md(sal_media_description_new());
    md->addr = "127.0.0.1";
    md->username = "1001";
    md->session_id = 42;
    md->session_ver = 42;
    md->nstreams = 1;
    SalStreamDescription& s = md->streams[0];
    s.rtp_addr = "127.0.0.1";
    s.rtp_port = 15004;
    s.dir = dir;
    s.payloads.append(sal_payload_new(107, "AMR", 8000, 1, nullptr));
    s.payloads.append(sal_payload_new(18, "G729", 8000, 1, "annexb=no"));
    s.payloads.append(sal_payload_new(101, "telephone-event", 8000, 1, "0-11"));
    return md;
}

Media parse_media(const std::string& text)
{
    Media md(sal_media_description_new());
    // On a refusal the half-filled description is released on return and the caller gets null,
    // which is why the tests assert the pointer before using it.
    if (sdp_parse_media(text.data(), text.size(), md.get()) != 0)
        return nullptr;
    return md;
}

// The media line is passed without its line end, but each attribute line has to bring its own. The
// address c goes into both the o= and the c= line.
std::string answer_sdp(const std::string& media_line, const std::string& attrs, const std::string& c = "10.0.0.9")
{
    return "v=0\r\no=peer 1 1 IN IP4 " + c + "\r\ns=-\r\nc=IN IP4 " + c + "\r\nt=0 0\r\n" + media_line + "\r\n" + attrs;
}

bool has_line(const std::string& sdp, const std::string& line)
{
    // Including the line end stops a match on a mere prefix: "a=rtpmap:97 L16/8000" isn't found in
    // "a=rtpmap:97 L16/8000/2". The start isn't anchored.
    return sdp.find(line + "\r\n") != std::string::npos;
}

TEST(Sdp, AnOfferIsWrittenWithItsSessionLinesOneAudioLineAndEachPayloadsMapAndFormat)
{
    Media md = local_offer();
    std::string sdp = sdp_print_media(md.get());
    for (const char* line : {"v=0", "o=1001 42 42 IN IP4 127.0.0.1", "s=Talk", "c=IN IP4 127.0.0.1", "t=0 0",
                             "m=audio 15004 RTP/AVP 107 18 101", "a=rtpmap:107 AMR/8000", "a=rtpmap:18 G729/8000",
                             "a=fmtp:18 annexb=no", "a=rtpmap:101 telephone-event/8000", "a=fmtp:101 0-11"})
        EXPECT_TRUE(has_line(sdp, line)) << line << "\n" << sdp;
    // Send-receive is the default direction in SDP, so it is left out.
    EXPECT_EQ(sdp.find("sendrecv"), std::string::npos);
    // The search starts at the m= line, so the session's own c= line isn't found.
    EXPECT_EQ(sdp.find("c=IN IP4 127.0.0.1", sdp.find("m=")), std::string::npos) << "no media-level c= line";

    Media round = parse_media(sdp);
    ASSERT_TRUE(round);
    ASSERT_EQ(round->nstreams, 1);
    EXPECT_EQ(round->addr, "127.0.0.1");
    ASSERT_EQ(round->streams[0].payloads.size(), 3u);
    EXPECT_STREQ(round->streams[0].payloads[1]->mime_type, "G729");
    // A format parameter read from SDP lands in recv_fmtp, which is also the field the printed
    // text came from.
    EXPECT_STREQ(round->streams[0].payloads[1]->recv_fmtp, "annexb=no");
    EXPECT_EQ(payload_type_get_number(round->streams[0].payloads[2]), 101);
}

TEST(Sdp, HoldUsesTheNullAddressAndDirection)
{
    Media md = local_offer(SalStreamSendOnly);
    std::string sdp = sdp_print_media(md.get());
    // The null address appears only in the text for a send-only stream. The description keeps its
    // own address, which is printed again once the direction changes below.
    EXPECT_TRUE(has_line(sdp, "c=IN IP4 0.0.0.0")) << sdp;
    EXPECT_TRUE(has_line(sdp, "a=sendonly")) << sdp;
    md->streams[0].dir = SalStreamRecvOnly;
    sdp = sdp_print_media(md.get());
    EXPECT_TRUE(has_line(sdp, "c=IN IP4 127.0.0.1"));
    EXPECT_TRUE(has_line(sdp, "a=recvonly"));
}

TEST(Sdp, ReadingDirectionsAndHold)
{
    struct Row {
        const char* attrs;
        const char* c;
        SalStreamDir read;
        bool send_only;
    };
    // With two direction attributes the first one wins. A null address leaves the direction as
    // send-receive, yet the description still counts as send-only, and so does an inactive stream.
    const Row rows[] = {
        {"a=recvonly\r\n", "10.0.0.9", SalStreamRecvOnly, false},
        {"a=sendonly\r\na=recvonly\r\n", "10.0.0.9", SalStreamSendOnly, true},
        {"", "0.0.0.0", SalStreamSendRecv, true}, // the older form of hold
        {"a=inactive\r\n", "10.0.0.9", SalStreamInactive, true},
        {"", "10.0.0.9", SalStreamSendRecv, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.attrs) + r.c);
        Media md = parse_media(
            answer_sdp("m=audio 12000 RTP/AVP 18", "a=rtpmap:18 G729/8000\r\n" + std::string(r.attrs), r.c));
        ASSERT_TRUE(md);
        EXPECT_EQ(md->streams[0].dir, r.read);
        EXPECT_EQ(sal_media_description_has_dir(md.get(), SalStreamSendOnly), r.send_only);
    }
}

TEST(Sdp, AnswerWithG729AndTelephoneEvent)
{
    Media local = local_offer();
    Media remote = parse_media(answer_sdp(
        "m=audio 12000 RTP/AVP 18 101", "a=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n"));
    ASSERT_TRUE(remote);
    Media result(sal_media_description_new());
    // Takes our offer, then the peer's answer, and fills the result with what the call uses: the
    // peer's address and port, and the payloads both sides share.
    offer_answer_initiate_outgoing(local.get(), remote.get(), result.get());
    ASSERT_EQ(result->nstreams, 1);
    const SalStreamDescription& s = result->streams[0];
    EXPECT_EQ(s.rtp_port, 12000);
    EXPECT_EQ(result->addr, "10.0.0.9");
    // The two answered payloads come first, in the answer's order. AMR was offered but not
    // answered, so it follows as receive-only.
    ASSERT_EQ(s.payloads.size(), 3u);
    EXPECT_STREQ(s.payloads[0]->mime_type, "G729");
    EXPECT_EQ(payload_type_get_number(s.payloads[0]), 18);
    EXPECT_TRUE(s.payloads[0]->flags & PAYLOAD_TYPE_FLAG_CAN_SEND);
    EXPECT_STREQ(s.payloads[1]->mime_type, "telephone-event");
    EXPECT_STREQ(s.payloads[1]->send_fmtp, "0-15") << "the remote fmtp is what we send with";
    EXPECT_STREQ(s.payloads[2]->mime_type, "AMR");
    EXPECT_EQ(payload_type_get_number(s.payloads[2]), 107);
    EXPECT_TRUE(s.payloads[2]->flags & PAYLOAD_TYPE_FLAG_CAN_RECV);
    EXPECT_FALSE(s.payloads[2]->flags & PAYLOAD_TYPE_FLAG_CAN_SEND) << "receive-only, for compatibility";
}

TEST(Sdp, AnswerCasesTable)
{
    // A row without payloads is a stream that can't be used: the expected port is 0 and the
    // payloads aren't looked at.
    struct Row {
        const char* name;
        std::string sdp;
        int port;
        std::vector<std::pair<std::string, int>> payloads;
    };
    // Telephone-event alone doesn't make a call, as it needs a codec beside it. When the peer
    // renumbers AMR to 96, its number comes first and our 107 stays in the list too. G729A matches
    // our G729 and keeps the name G729.
    const Row rows[] = {
        {"PCMA only: nothing in common", answer_sdp("m=audio 12000 RTP/AVP 8", "a=rtpmap:8 PCMA/8000\r\n"), 0, {}},
        {"telephone-event only", answer_sdp("m=audio 12000 RTP/AVP 101", "a=rtpmap:101 telephone-event/8000\r\n"), 0, {}},
        {"AMR renumbered to 96", answer_sdp("m=audio 12000 RTP/AVP 96", "a=rtpmap:96 AMR/8000\r\n"), 12000,
         {{"AMR", 96}, {"AMR", 107}, {"G729", 18}, {"telephone-event", 101}}},
        {"G729A answers our G729", answer_sdp("m=audio 12000 RTP/AVP 18", "a=rtpmap:18 G729A/8000\r\n"), 12000,
         {{"G729", 18}, {"AMR", 107}, {"telephone-event", 101}}},
        {"refused stream (port 0)", answer_sdp("m=audio 0 RTP/AVP 18", "a=rtpmap:18 G729/8000\r\n"), 0, {}},
    };
    Media local = local_offer();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Media remote = parse_media(r.sdp);
        ASSERT_TRUE(remote);
        Media result(sal_media_description_new());
        offer_answer_initiate_outgoing(local.get(), remote.get(), result.get());
        ASSERT_EQ(result->nstreams, 1);
        EXPECT_EQ(result->streams[0].rtp_port, r.port);
        if (r.payloads.empty())
            continue;
        ASSERT_EQ(result->streams[0].payloads.size(), r.payloads.size());
        for (size_t i = 0; i < r.payloads.size(); ++i) {
            EXPECT_EQ(result->streams[0].payloads[i]->mime_type, r.payloads[i].first);
            EXPECT_EQ(payload_type_get_number(result->streams[0].payloads[i]), r.payloads[i].second);
        }
    }
    // A description whose only stream has port 0 counts as empty. The temporary lives until the
    // end of the statement, so the raw pointer is valid during the call.
    EXPECT_TRUE(sal_media_description_empty(parse_media(answer_sdp("m=audio 0 RTP/AVP 18", "")).get()));
}

TEST(Sdp, AnsweringAnOfferKeepsOneCodec)
{
    Media local = local_offer();
    // The offer lists 18 before 107 and our own list has them the other way round. The result
    // below is G729, so the offer's order decides.
    Media remote = parse_media(answer_sdp("m=audio 30000 RTP/AVP 18 107 101",
                                          "a=rtpmap:18 G729/8000\r\na=rtpmap:107 AMR/8000\r\n"
                                          "a=rtpmap:101 telephone-event/8000\r\na=sendonly\r\n"));
    ASSERT_TRUE(remote);
    Media result(sal_media_description_new());
    // In this direction the result is the answer we send, so it carries our own port, address and
    // user name, unlike the result of the outgoing call.
    offer_answer_initiate_incoming(local.get(), remote.get(), result.get(), true);
    ASSERT_EQ(result->nstreams, 1);
    const SalStreamDescription& s = result->streams[0];
    EXPECT_EQ(s.rtp_port, 15004);
    EXPECT_EQ(s.rtp_addr, "127.0.0.1");
    EXPECT_EQ(s.dir, SalStreamRecvOnly) << "answer to a send-only offer";
    ASSERT_EQ(s.payloads.size(), 2u);
    EXPECT_STREQ(s.payloads[0]->mime_type, "G729");
    EXPECT_STREQ(s.payloads[1]->mime_type, "telephone-event");
    EXPECT_EQ(result->username, "1001");

    // A transport we don't know still parses, but the stream is refused with port 0 and made
    // inactive. The same result object is filled again, so these checks also show that the earlier
    // port and direction are replaced.
    Media odd = parse_media(answer_sdp("m=audio 30000 UDP/TLA 18", "a=rtpmap:18 G729/8000\r\n"));
    ASSERT_TRUE(odd);
    offer_answer_initiate_incoming(local.get(), odd.get(), result.get(), true);
    EXPECT_EQ(result->streams[0].rtp_port, 0);
    EXPECT_EQ(result->streams[0].dir, SalStreamInactive);
}

TEST(Sdp, ManyPayloadsOmitStaticRtpmapsAndUnknownNumbersAreSkipped)
{
    Media md = local_offer();
    SalStreamDescription& s = md->streams[0];
    s.payloads.append(sal_payload_new(0, "PCMU", 8000, 1, nullptr));
    s.payloads.append(sal_payload_new(8, "PCMA", 8000, 1, nullptr));
    s.payloads.append(sal_payload_new(97, "L16", 8000, 2, nullptr));
    std::string sdp = sdp_print_media(md.get());
    // Numbers 0 and 8 have fixed meanings in RTP, so their maps can be left out of this longer
    // list. 97 is dynamic and always needs its map.
    EXPECT_FALSE(has_line(sdp, "a=rtpmap:0 PCMU/8000")) << sdp;
    EXPECT_FALSE(has_line(sdp, "a=rtpmap:8 PCMA/8000"));
    // The channel count is written here because it is 2; the mono payloads end at the clock rate.
    EXPECT_TRUE(has_line(sdp, "a=rtpmap:97 L16/8000/2"));

    // 99 is a dynamic number without a map, so nothing says which codec it is. It is dropped and
    // the rest of the line is kept.
    Media unknown = parse_media(answer_sdp("m=audio 12000 RTP/AVP 99 18", "a=rtpmap:18 G729/8000\r\n"));
    ASSERT_TRUE(unknown);
    ASSERT_EQ(unknown->streams[0].payloads.size(), 1u);
    EXPECT_EQ(payload_type_get_number(unknown->streams[0].payloads[0]), 18);
}

TEST(Sdp, HostileTextIsRefused)
{
    // In order: empty text, no SDP at all, a control character, an embedded NUL, and a line ahead
    // of v=0. The NUL case passes its length, because a std::string built from the bare literal
    // would end at the NUL and lose the part being tested.
    const std::string bad[] = {"", "hello", "v=0\r\nm=audio 1 RTP/AVP 18\x01\r\n", std::string("v=0\r\n\0o=x", 10),
                               "x\r\nv=0\r\n"};
    for (const std::string& t : bad) {
        Media md(sal_media_description_new());
        EXPECT_EQ(sdp_parse_media(t.data(), t.size(), md.get()), -1);
    }
}

} // namespace

namespace {

TEST(Sdp, FinalMediaOfAnAnswerPointsAtThePeer)
{
    Media local = local_offer();
    Media remote = parse_media(answer_sdp("m=audio 30000 RTP/AVP 18 101",
                                          "a=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\na=ptime:20\r\n",
                                          "10.0.0.7"));
    ASSERT_TRUE(remote);
    Media final_md(sal_media_description_new());
    std::string answer;
    // The third argument tells whether we made the offer; it is false here, so we answer. The
    // answer text holds our own address and port, while final_md holds the peer's, where the media
    // is sent, with the peer's packet time.
    offer_answer_final_media(local.get(), remote.get(), false, true, final_md.get(), &answer);
    EXPECT_NE(answer.find("m=audio 15004 RTP/AVP 18 101"), std::string::npos) << answer;
    EXPECT_NE(answer.find("c=IN IP4 127.0.0.1"), std::string::npos);
    EXPECT_EQ(final_md->addr, "10.0.0.7");
    EXPECT_EQ(final_md->streams[0].rtp_port, 30000);
    EXPECT_EQ(final_md->streams[0].ptime, 20);

    Media offered(sal_media_description_new());
    // Now we made the offer, so there is no answer to write and the text pointer may be null.
    offer_answer_final_media(local.get(), remote.get(), true, true, offered.get(), nullptr);
    EXPECT_EQ(offered->streams[0].rtp_port, 30000);
    EXPECT_EQ(offered->streams[0].payloads.size(), 3u) << "AMR kept receive-only";
}

} // namespace

TEST(Sdp, ComfortNoiseAndAmrFormAreNegotiatedBesideTheCodec)
{
    // An offer with comfort noise (13); answers and offers of real peers.
    Media local = local_offer();
    // A reference into local, so clearing and refilling it changes the offer that is printed and
    // negotiated below.
    SalPayloadList& payloads = local->streams[0].payloads;
    payloads.clear();
    payloads.append(sal_payload_new(107, "AMR", 8000, 1, nullptr));
    payloads.append(sal_payload_new(18, "G729", 8000, 1, "annexb=no"));
    payloads.append(sal_payload_new(13, "CN", 8000, 1, nullptr));
    payloads.append(sal_payload_new(101, "telephone-event", 8000, 1, "0-11"));
    EXPECT_TRUE(has_line(sdp_print_media(local.get()), "m=audio 15004 RTP/AVP 107 18 13 101"));

    // In the first row the peer prefers 0, which our list lacks, so 18 is the first codec in
    // common. In the octet-aligned row the answer uses the peer's number 96 and repeats its
    // octet-align=1, although our own AMR entry is 107 without parameters.
    struct Row {
        const char* what;
        const char* offer_media;
        const char* offer_attrs;
        std::vector<std::string> answered;  // payload names in the answer, in order
        const char* answer_line;            // a line the printed answer holds ("" none)
        const char* absent_line;            // a line it must not hold ("" none)
    } rows[] = {
        {"comfort noise kept beside the one codec", "m=audio 30000 RTP/AVP 0 18 13 101",
         "a=rtpmap:18 G729/8000\r\na=rtpmap:13 CN/8000\r\na=rtpmap:101 telephone-event/8000\r\n",
         {"G729", "CN", "telephone-event"}, "m=audio 15004 RTP/AVP 18 13 101", ""},
        {"no comfort noise offered, none answered", "m=audio 30000 RTP/AVP 18 101",
         "a=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n", {"G729", "telephone-event"},
         "m=audio 15004 RTP/AVP 18 101", ""},
        {"octet-aligned AMR is answered octet-aligned", "m=audio 30000 RTP/AVP 96 101",
         "a=rtpmap:96 AMR/8000\r\na=fmtp:96 octet-align=1\r\na=rtpmap:101 telephone-event/8000\r\n",
         {"AMR", "telephone-event"}, "a=fmtp:96 octet-align=1", ""},
        {"bandwidth-efficient AMR is answered without octet-align", "m=audio 30000 RTP/AVP 107",
         "a=rtpmap:107 AMR/8000\r\n", {"AMR"}, "m=audio 15004 RTP/AVP 107", "a=fmtp:107"},
    };
    for (const Row& r : rows) {
        Media remote = parse_media(answer_sdp(r.offer_media, r.offer_attrs));
        ASSERT_TRUE(remote) << r.what;
        Media result(sal_media_description_new());
        offer_answer_initiate_incoming(local.get(), remote.get(), result.get(), true);
        const SalStreamDescription& s = result->streams[0];
        // The sizes have to match before the loop, which indexes the payloads by the expected
        // list.
        ASSERT_EQ(s.payloads.size(), r.answered.size()) << r.what;
        for (size_t i = 0; i < r.answered.size(); ++i)
            EXPECT_STREQ(s.payloads[i]->mime_type, r.answered[i].c_str()) << r.what;
        const std::string sdp = sdp_print_media(result.get());
        // An empty string switches the check off. Without this test the absent line would fail,
        // since an empty string is found in any text.
        if (*r.answer_line) {
            EXPECT_TRUE(has_line(sdp, r.answer_line)) << r.what << "\n" << sdp;
        }
        if (*r.absent_line) {
            EXPECT_EQ(sdp.find(r.absent_line), std::string::npos) << r.what << "\n" << sdp;
        }
    }

    // A peer that answers our offer without comfort noise: 13 stays receive-only, so it
    // is not sent.
    Media answer = parse_media(answer_sdp("m=audio 12000 RTP/AVP 18 101",
                                          "a=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n"));
    Media result(sal_media_description_new());
    offer_answer_initiate_outgoing(local.get(), answer.get(), result.get());
    // The loop checks comfort noise only if the result lists it, so a result without it passes as
    // well.
    for (PayloadType* p : result->streams[0].payloads)
        if (strcasecmp(p->mime_type, "CN") == 0) {
            EXPECT_EQ(p->flags & PAYLOAD_TYPE_FLAG_CAN_SEND, 0);
        }
}

TEST(Sdp, AmrOfferedInBothFormsTakesTheFormTheAnswerChose)
{
    // An offer of AMR bandwidth-efficient (107) and octet-aligned (108), G.729, events.
    Media local = local_offer();
    SalPayloadList& payloads = local->streams[0].payloads;
    payloads.clear();
    // The two AMR entries share a name and differ in number and parameter, so matching by name
    // alone can't tell them apart.
    payloads.append(sal_payload_new(107, "AMR", 8000, 1, nullptr));
    payloads.append(sal_payload_new(108, "AMR", 8000, 1, "octet-align=1"));
    payloads.append(sal_payload_new(18, "G729", 8000, 1, "annexb=no"));
    payloads.append(sal_payload_new(101, "telephone-event", 8000, 1, "0-11"));
    const std::string offer = sdp_print_media(local.get());
    EXPECT_TRUE(has_line(offer, "m=audio 15004 RTP/AVP 107 108 18 101")) << offer;
    EXPECT_TRUE(has_line(offer, "a=fmtp:108 octet-align=1")) << offer;

    struct Row {
        const char* what;
        const char* media;
        const char* attrs;
        int number;         // the payload the call sends and receives
        bool octet_aligned; // the form it sends
        // The answered payloads come first in the answer's order, then our unanswered ones. When
        // the peer uses 97 for octet-aligned AMR, our own octet-aligned 108 comes ahead of 107,
        // although 107 was offered first.
        std::vector<int> numbers;  // every payload of the result, in order
    } rows[] = {
        {"an octet-aligned peer takes 108", "m=audio 30000 RTP/AVP 108 101",
         "a=rtpmap:108 AMR/8000\r\na=fmtp:108 octet-align=1\r\na=rtpmap:101 telephone-event/8000\r\n", 108, true,
         {108, 101, 107, 18}},
        {"a bandwidth-efficient peer takes 107", "m=audio 30000 RTP/AVP 107 101",
         "a=rtpmap:107 AMR/8000\r\na=rtpmap:101 telephone-event/8000\r\n", 107, false, {107, 101, 108, 18}},
        {"octet-align=0 is the bandwidth-efficient form", "m=audio 30000 RTP/AVP 107",
         "a=rtpmap:107 AMR/8000\r\na=fmtp:107 octet-align=0; mode-change-capability=2\r\n", 107, false,
         {107, 108, 18, 101}},
        {"an octet-aligned answer under a number of its own", "m=audio 30000 RTP/AVP 97",
         "a=rtpmap:97 AMR/8000\r\na=fmtp:97 octet-align=1\r\n", 97, true, {97, 108, 107, 18, 101}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Media remote = parse_media(answer_sdp(r.media, r.attrs));
        ASSERT_TRUE(remote);
        Media result(sal_media_description_new());
        offer_answer_initiate_outgoing(local.get(), remote.get(), result.get());
        const SalStreamDescription& s = result->streams[0];
        EXPECT_EQ(s.rtp_port, 30000);
        ASSERT_EQ(s.payloads.size(), r.numbers.size());
        for (size_t i = 0; i < r.numbers.size(); ++i)
            EXPECT_EQ(payload_type_get_number(s.payloads[i]), r.numbers[i]) << i;
        // The first payload is the one the peer chose, so it must be AMR and allowed for sending,
        // whatever receive-only entries follow it.
        const PayloadType* first = s.payloads[0];
        EXPECT_STREQ(first->mime_type, "AMR");
        EXPECT_TRUE(first->flags & PAYLOAD_TYPE_FLAG_CAN_SEND);
        char v[8] = {0};
        // The null test has to come first, as an answer without an fmtp line may leave no string
        // to search. A missing octet-align and octet-align=0 both end up as false, the
        // bandwidth-efficient form.
        const bool octet = first->send_fmtp != nullptr && fmtp_get_value(first->send_fmtp, "octet-align", v, sizeof v)
                           && std::string(v) == "1";
        EXPECT_EQ(octet, r.octet_aligned);
    }
}
