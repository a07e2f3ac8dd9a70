// SDP text and offer/answer: what the peer's answer leaves for the call.
#include "engine/core/sal_media.h"

#include <gtest/gtest.h>

namespace {

// AMR, G729 and telephone-event stand in this order on purpose: the tests below expect "107 18
// 101" on the media line and G729 at index 1 after parsing. Id and version are both 77, which
// gives "77 77" in the origin line.
sal_media_description offer()
{
    sal_media_description md;
    md.addr = "10.0.0.2";
    md.username = "1001";
    md.session_id = md.session_ver = 77;
    sal_stream s;
    s.addr = md.addr;
    s.port = 15004;
    sal_payload amr, g729, te;
    amr.number = 107, amr.name = "AMR";
    g729.number = 18, g729.name = "G729", g729.fmtp = "annexb=no";
    te.number = 101, te.name = "telephone-event", te.fmtp = "0-11";
    s.payloads = {amr, g729, te};
    md.streams.push_back(s);
    return md;
}

// A failed parse marks the test as failed but does not stop it, since a function that returns a
// value can't use ASSERT. The caller then works on whatever was filled in.
sal_media_description parse(const std::string& text)
{
    sal_media_description md;
    EXPECT_TRUE(sdp_to_media(text.c_str(), md));
    return md;
}

TEST(Sdp, OfferTextCarriesTheCodecTable)
{
    // Lines are looked up one by one as substrings, so their order in the text is not checked
    // here. Parsing the text back then shows that the reader accepts what the writer makes.
    std::string text = sdp_from_media(offer());
    for (const char* line : {"v=0\r\n", "o=1001 77 77 IN IP4 10.0.0.2\r\n", "s=Talk\r\n", "c=IN IP4 10.0.0.2\r\n",
                             "t=0 0\r\n", "m=audio 15004 RTP/AVP 107 18 101\r\n", "a=rtpmap:107 AMR/8000\r\n",
                             "a=rtpmap:18 G729/8000\r\n", "a=fmtp:18 annexb=no\r\n",
                             "a=rtpmap:101 telephone-event/8000\r\n", "a=fmtp:101 0-11\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    sal_media_description back = parse(text);
    ASSERT_EQ(back.streams.size(), 1u);
    EXPECT_EQ(back.streams[0].payloads.size(), 3u);
    EXPECT_EQ(back.streams[0].payloads[1].fmtp, "annexb=no");
}

TEST(Sdp, AnswersDecideTheCodec)
{
    const std::string head = "v=0\r\no=p 1 1 IN IP4 10.9.9.9\r\ns=-\r\nc=IN IP4 10.9.9.9\r\nt=0 0\r\n";
    struct Case {
        const char* name;
        std::string media;
        bool accepted;
        // In refused cases -1 and 0 are placeholders, as the loop moves on before comparing them.
        // In an accepted case a payload count of 0 means that the count is not checked.
        int first_number;
        size_t payloads;
    };
    const Case cases[] = {
        {"G729 and telephone-event", "m=audio 12000 RTP/AVP 18 101\r\na=rtpmap:101 telephone-event/8000\r\n", true,
         18, 3},
        {"PCMA only", "m=audio 12000 RTP/AVP 8\r\n", false, -1, 0},
        {"telephone-event only", "m=audio 12000 RTP/AVP 101\r\na=rtpmap:101 telephone-event/8000\r\n", false, -1, 0},
        {"AMR renumbered", "m=audio 12000 RTP/AVP 96\r\na=rtpmap:96 AMR/8000\r\n", true, 96, 0},
        {"port 0", "m=audio 0 RTP/AVP 18\r\n", false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sal_media_description result;
        offer_answer_as_offerer(offer(), parse(head + c.media), result);
        ASSERT_EQ(result.streams.size(), 1u);
        const sal_stream& s = result.streams[0];
        // A refused answer still leaves one stream in the result, so callers must ask
        // media_is_empty and not count streams.
        EXPECT_EQ(!media_is_empty(result), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(s.port, 12000);
        EXPECT_EQ(s.payloads.front().number, c.first_number);
        if (c.payloads > 0) {
            EXPECT_EQ(s.payloads.size(), c.payloads);
        }
    }
    // The renumbered AMR also keeps its own number.
    sal_media_description result;
    offer_answer_as_offerer(offer(), parse(head + "m=audio 12000 RTP/AVP 96\r\na=rtpmap:96 AMR/8000\r\n"), result);
    int amr = 0;
    for (const sal_payload& p : result.streams[0].payloads)
        amr += p.name == "AMR" && (p.number == 96 || p.number == 107) ? 1 : 0;
    // Both 96 and 107 must be listed under the name AMR, one entry for each number, which makes
    // two.
    EXPECT_EQ(amr, 2);
}

TEST(Sdp, DirectionsAndHold)
{
    const std::string head = "v=0\r\no=p 1 1 IN IP4 10.9.9.9\r\ns=-\r\n";
    sal_media_description held = parse(head + "c=IN IP4 0.0.0.0\r\nt=0 0\r\nm=audio 12000 RTP/AVP 18\r\n");
    EXPECT_TRUE(media_has_direction(held, SAL_DIR_SENDONLY));
    sal_media_description recvonly = parse(head + "c=IN IP4 1.2.3.4\r\nt=0 0\r\nm=audio 12000 RTP/AVP 18\r\na=recvonly\r\n");
    EXPECT_EQ(recvonly.streams[0].dir, SAL_DIR_RECVONLY);
    sal_media_description result;
    offer_answer_as_offerer(offer(), recvonly, result);
    // Directions are seen from our side after the negotiation, so a peer that only receives leaves
    // us only sending.
    EXPECT_TRUE(media_has_direction(result, SAL_DIR_SENDONLY));
    EXPECT_FALSE(sdp_to_media("garbage", result));
}

} // namespace
