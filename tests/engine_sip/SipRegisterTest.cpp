// Registrations against a scripted registrar: digest answers, refresh at 90 % of the
// granted expiry, keep-alives, unregistration.
#include "SipStackFixture.h"

#include <openssl/evp.h>

namespace {

using namespace sip_test;

// The next request starting with `prefix` that is not a retransmission of `earlier`: on a
// slow machine (or a sanitizer build) the stack may resend a request before our answer
// reached it, and the copy waits in the socket ahead of what the test looks for.
std::optional<Datagram> next_new_request(Peer& peer, const std::string& prefix, const Datagram& earlier)
{
    for (int i = 0; i < 50; ++i) {
        auto d = peer.receive_starting(prefix);
        if (!d || d->text != earlier.text)
            return d;
    }
    return std::nullopt;
}

std::string md5(const std::string& s)
{
    unsigned char d[16];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

class Register : public StackFixture {
protected:
    int start(int expires = 3600)
    {
        osip_message_t* reg = nullptr;
        const std::string identity = "\"\"<sip:1001@" + std::string("127.0.0.1:") + std::to_string(peer.port()) + ">";
        int rid = sip_register_build_initial(stack, identity.c_str(), peer_uri().c_str(), nullptr, expires, &reg);
        EXPECT_GT(rid, 0);
        std::string route = "<" + peer_uri() + ";lr>";
        osip_message_set_route(reg, route.c_str());
        EXPECT_EQ(sip_register_send(stack, rid, reg), 0);
        return rid;
    }
    sip_credentials creds{"1001", "1001@127.0.0.1", "e10adc3949ba59abbe56e057f20f883e", "\"127.0.0.1\""};
};

TEST_F(Register, ChallengeIsAnsweredWithDigestNewBranchAndNextCSeq)
{
    struct Case {
        const char* name;
        int code;
        const char* header_name;
        const char* challenge;
        bool qop;
    };
    const Case cases[] = {
        {"401 qop=auth", 401, "WWW-Authenticate",
         "Digest realm=\"127.0.0.1\", nonce=\"abc123\", qop=\"auth\", opaque=\"op9\"", true},
        {"407 without qop", 407, "Proxy-Authenticate", "Digest realm=\"127.0.0.1\", nonce=\"n0nce\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rid = start();
        auto first = peer.receive_starting("REGISTER");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->text.rfind("REGISTER " + peer_uri() + " SIP/2.0", 0), 0u);
        EXPECT_EQ(header(first->text, "Expires"), "3600");
        EXPECT_NE(header(first->text, "Via").find(";rport"), std::string::npos);
        peer.reply(response_to(first->text, c.code, "Unauthorized", "",
                               std::string(c.header_name) + ": " + c.challenge + "\r\n"));
        Event ev = wait_event(SIP_EVENT_REGISTRATION_FAILURE);
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->rid, rid);
        ASSERT_EQ(sip_authenticate(stack, ev.get(), &creds), 0);

        auto second = next_new_request(peer, "REGISTER", *first);
        ASSERT_TRUE(second);
        EXPECT_EQ(cseq_number(second->text), cseq_number(first->text) + 1);
        EXPECT_EQ(header(second->text, "Call-ID"), header(first->text, "Call-ID"));
        EXPECT_NE(param(header(second->text, "Via"), "branch"), param(header(first->text, "Via"), "branch"));
        std::string auth = header(second->text, c.code == 401 ? "Authorization" : "Proxy-Authorization");
        ASSERT_FALSE(auth.empty());
        EXPECT_EQ(param(auth, "username"), "1001@127.0.0.1");
        EXPECT_EQ(param(auth, "realm"), "127.0.0.1");
        const std::string uri = param(auth, "uri");
        EXPECT_EQ(uri, peer_uri());
        const std::string ha1 = md5("1001@127.0.0.1:127.0.0.1:" + creds.password);
        const std::string ha2 = md5("REGISTER:" + uri);
        std::string expected;
        if (c.qop) {
            EXPECT_EQ(param(auth, "qop"), "auth");
            EXPECT_EQ(param(auth, "nc"), "00000001");
            EXPECT_EQ(param(auth, "opaque"), "op9");
            EXPECT_GE(param(auth, "cnonce").size(), 8u);
            expected = md5(ha1 + ":" + param(auth, "nonce") + ":00000001:" + param(auth, "cnonce") + ":auth:" + ha2);
        } else {
            EXPECT_EQ(param(auth, "qop"), "");
            expected = md5(ha1 + ":n0nce:" + ha2);
        }
        EXPECT_EQ(param(auth, "response"), expected);
        peer.reply(response_to(second->text, 200, "OK", "", "Expires: 3600\r\n"));
        Event ok = wait_event(SIP_EVENT_REGISTRATION_SUCCESS);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->rid, rid);
        sip_register_remove(stack, rid);
        // T1 is 20 ms of real time: on a busy machine the stack sent the answered REGISTER
        // again before our answer reached it. Those copies are all in the socket by now (the
        // answer ended their transaction), and the next case's REGISTER is none of them.
        while (auto again = peer.receive(0))
            EXPECT_EQ(again->text, second->text) << "after the answer";
    }
}

TEST_F(Register, RefreshesAtNinetyPercentAndSendsKeepAlives)
{
    int rid = start(100);
    auto first = peer.receive_starting("REGISTER");
    ASSERT_TRUE(first);
    peer.reply(response_to(first->text, 200, "OK", "",
                           "Contact: <sip:1001@127.0.0.1:" + std::to_string(port) + ">;expires=100\r\n"));
    ASSERT_TRUE(wait_event(SIP_EVENT_REGISTRATION_SUCCESS));

    advance(20000); // keep-alive period
    // A retransmission of the first REGISTER sent before our answer reached the stack (a
    // slow machine, a sanitizer build) may still wait in the socket ahead of the keep-alive.
    auto ka = peer.receive(2000);
    while (ka && ka->text == first->text)
        ka = peer.receive(2000);
    ASSERT_TRUE(ka);
    EXPECT_EQ(ka->bytes, (std::vector<unsigned char>{0x6A, 0x61, 0x4B, 0x00}));

    advance(69000); // 89 s after the answer: not yet (the keep-alives go on)
    auto early = peer.receive(300);
    while (early && ((!early->text.empty() && early->bytes.size() == 4) || early->text == first->text))
        early = peer.receive(300);
    EXPECT_FALSE(early) << "refresh before 90 % of the expiry";
    advance(1000);
    auto refresh = next_new_request(peer, "REGISTER", *first);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(cseq_number(refresh->text), cseq_number(first->text) + 1);
    EXPECT_EQ(header(refresh->text, "Expires"), "100");
    EXPECT_EQ(header(refresh->text, "Route"), header(first->text, "Route"));

    osip_message_t* unreg = nullptr;
    ASSERT_EQ(sip_register_build(stack, rid, 0, &unreg), 0);
    ASSERT_EQ(sip_register_send(stack, rid, unreg), 0);
    auto gone = next_new_request(peer, "REGISTER", *refresh);
    ASSERT_TRUE(gone);
    EXPECT_EQ(header(gone->text, "Expires"), "0");
}

TEST_F(Register, NoAnswerIsAFailureWithoutResponse)
{
    start();
    Event ev = wait_event(SIP_EVENT_REGISTRATION_FAILURE, 5000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->response, nullptr);
    ASSERT_NE(ev->request, nullptr);
}

TEST_F(Register, ApiRefusesBadArguments)
{
    osip_message_t* reg = nullptr;
    EXPECT_EQ(sip_register_build_initial(stack, nullptr, "sip:1.2.3.4", nullptr, 3600, &reg), -1);
    EXPECT_EQ(sip_register_build(stack, 999, 0, &reg), -1);
    EXPECT_EQ(sip_authenticate(stack, nullptr, &creds), -1);
    EXPECT_EQ(sip_register_remove(stack, 999), -1);
}

} // namespace
