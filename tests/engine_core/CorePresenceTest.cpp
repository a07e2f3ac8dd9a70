// What the core answers to what it never asked for: SUBSCRIBE, MESSAGE, an INFO DTMF,
// and the ENUM lookup of a dialled "sip:" number.
#include "CoreFixture.h"

namespace {

using namespace core_test;

// Requests are written out as raw text and sent from the fixture's peer to the core's SIP port.
// The core handles them when `expect` or `pump` ticks it, and its answers come back to the same
// peer.
class CorePresence : public CoreFixture {
protected:
    // `method` and `n` together form the branch and Call-ID, and `n` the From tag: SUBSCRIBE with
    // 1 gives Call-ID SUBSCRIBE-1 and tag t1. A new pair therefore starts a new transaction and
    // dialog, while a repeated pair reuses the old identifiers. `extra` must hold whole header
    // lines, each ending in CRLF, because Content-Length follows it directly.
    std::string request(const std::string& method, const std::string& from_user, int n, const std::string& extra,
                        const std::string& body_text = "")
    {
        std::string r = method + " sip:1001@127.0.0.1:" + std::to_string(linphone_core_get_sip_port(&lc))
            + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bK" + method
            + std::to_string(n) + "\r\nFrom: <sip:" + from_user + "@127.0.0.1>;tag=t" + std::to_string(n)
            + "\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: " + method + "-" + std::to_string(n) + "\r\nCSeq: 1 " + method
            + "\r\nContact: <sip:" + from_user + "@127.0.0.1:" + std::to_string(peer.port())
            + ">\r\nMax-Forwards: 70\r\n" + extra + "Content-Length: " + std::to_string(body_text.size())
            + "\r\n\r\n" + body_text;
        return r;
    }
    std::string send_and_answer(const std::string& text)
    {
        peer.send_wrapped(text, linphone_core_get_sip_port(&lc));
        auto d = expect("SIP/2.0");
        // The first 11 characters are the version and the code, as in "SIP/2.0 202". If no answer
        // comes in time the result is empty, so the caller's comparison fails.
        return d ? d->text.substr(0, 11) : std::string();
    }
};

TEST_F(CorePresence, SubscribersAreAcceptedUpToTheBound)
{
    for (size_t i = 0; i < LINPHONE_MAX_SUBSCRIBERS; ++i) {
        ASSERT_EQ(send_and_answer(request("SUBSCRIBE", "peer" + std::to_string(i), int(i),
                                          "Event: presence\r\nExpires: 600\r\n")),
                  "SIP/2.0 202")
            << i;
    }
    EXPECT_EQ(lc.subscribers.size(), LINPHONE_MAX_SUBSCRIBERS);
    // The number 999 stays clear of the loop's Call-IDs as long as the bound is below 1000.
    EXPECT_EQ(send_and_answer(request("SUBSCRIBE", "one-too-many", 999, "Event: presence\r\nExpires: 600\r\n")),
              "SIP/2.0 503");
    EXPECT_EQ(lc.subscribers.size(), LINPHONE_MAX_SUBSCRIBERS);
}

TEST_F(CorePresence, ASubscriptionThatEndsGetsATerminatingNotifyWithTheOfflineDocument)
{
    // Subscribed: answered 202 with our tag.
    peer.send_wrapped(request("SUBSCRIBE", "watcher", 1, "Event: presence\r\nExpires: 600\r\n"),
                      linphone_core_get_sip_port(&lc));
    auto accepted = expect("SIP/2.0 202");
    ASSERT_TRUE(accepted);
    ASSERT_EQ(lc.subscribers.size(), 1u);
    const std::string to = header(accepted->text, "To");
    ASSERT_NE(to.find("tag="), std::string::npos) << to;

    // The watcher ends it (Expires 0, inside the subscription's dialog).
    std::string bye = request("SUBSCRIBE", "watcher", 1, "Event: presence\r\nExpires: 0\r\n");
    // ASSERT_NE needs a function returning void, and its failure leaves only this lambda, not the
    // test.
    const auto change = [&bye](const std::string& from, const std::string& into) {
        const size_t at = bye.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bye.replace(at, from.size(), into);
    };
    // Call-ID and From tag stay the same, and the To tag from the 202 completes the dialog. The
    // higher CSeq and the new branch make this a new request, not a retransmission of the first.
    change("To: <sip:1001@127.0.0.1>", "To: " + to);
    change("CSeq: 1 SUBSCRIBE", "CSeq: 2 SUBSCRIBE");
    change("branch=z9hG4bKSUBSCRIBE1", "branch=z9hG4bKSUBSCRIBE1b");
    peer.send_wrapped(bye, linphone_core_get_sip_port(&lc));
    // A response arriving first is passed over, since `expect` drops what lacks the prefix.
    auto notify = expect("NOTIFY");
    ASSERT_TRUE(notify) << "no NOTIFY ends the subscription";
    EXPECT_EQ(header(notify->text, "Subscription-State").rfind("terminated", 0), 0u) << notify->text;
    EXPECT_EQ(header(notify->text, "Event"), "presence");
    EXPECT_EQ(header(notify->text, "Content-Type"), "application/pidf+xml");
    EXPECT_EQ(header(notify->text, "Call-ID"), "SUBSCRIBE-1") << "inside the subscription's dialog";
    EXPECT_NE(body(notify->text).find("<basic>closed</basic>"), std::string::npos) << body(notify->text);
    EXPECT_EQ(body(notify->text).find("rpid:"), std::string::npos) << "offline: no activity";
    peer.reply(response_to(notify->text, 200, "OK"));
    pump(50);
    EXPECT_TRUE(lc.subscribers.empty());

    // One still subscribed when the core shuts down hears the same.
    peer.send_wrapped(request("SUBSCRIBE", "other", 2, "Event: presence\r\nExpires: 600\r\n"),
                      linphone_core_get_sip_port(&lc));
    ASSERT_TRUE(expect("SIP/2.0 202"));
    linphone_core_uninit(&lc);
    // Read straight from the peer, because `expect` would tick a core that is already shut down.
    auto last = peer.receive_starting("NOTIFY", 1000);
    ASSERT_TRUE(last) << "no NOTIFY at shutdown";
    EXPECT_EQ(header(last->text, "Subscription-State").rfind("terminated", 0), 0u);
    EXPECT_NE(body(last->text).find("<basic>closed</basic>"), std::string::npos);
}

TEST_F(CorePresence, MessagesAreAnsweredAndChatRoomsStayBounded)
{
    // Static, so the callback reaches it without a capture; cleared because it outlives a single
    // run of the test.
    static std::vector<std::string> texts;
    texts.clear();
    lc.vtable.on_text_message = [](LinphoneCore*, LinphoneChatRoom*, const char*, const char* text) {
        texts.push_back(text);
    };
    const std::string ct = "Content-Type: text/plain\r\n";
    EXPECT_EQ(send_and_answer(request("MESSAGE", "alice", 1, ct, "hello")), "SIP/2.0 200");
    EXPECT_EQ(send_and_answer(request("MESSAGE", "alice", 2, ct, "again")), "SIP/2.0 200");
    EXPECT_EQ(lc.chatrooms.size(), 1u) << "one room per sender";
    // Numbers start at 10 to stay clear of alice's 1 and 2. With alice, six more senders than the
    // bound write in, and each still gets its 200.
    for (int i = 0; i < int(LINPHONE_MAX_CHAT_ROOMS) + 5; ++i)
        ASSERT_EQ(send_and_answer(request("MESSAGE", "sender" + std::to_string(i), 10 + i, ct, "x")), "SIP/2.0 200");
    EXPECT_EQ(lc.chatrooms.size(), LINPHONE_MAX_CHAT_ROOMS);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "hello");
    EXPECT_EQ(send_and_answer(request("FOO", "bob", 500, "")), "SIP/2.0 501");
}

std::string& fixture_target()
{
    static std::string t;
    return t;
}

// Knows one number only: 1234, its digits reversed and dotted. Anything else, such as 99, counts
// as unresolved.
bool fake_enum(const char* domain, std::string* out)
{
    if (std::string(domain) != "4.3.2.1.e164.arpa")
        return false;
    *out = fixture_target();
    return true;
}

TEST_F(CorePresence, DialledSipDigitsRunTheEnumLookup)
{
    register_ok();
    fixture_target() = "sip:enum-user@127.0.0.1:" + std::to_string(peer.port());
    linphone_core_set_enum_resolver(fake_enum);
    statuses.clear();
    EXPECT_NE(linphone_core_place_call(&lc, "sip:1234"), nullptr);
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->text.rfind("INVITE " + fixture_target() + " SIP/2.0", 0), 0u) << invite->text.substr(0, 80);
    EXPECT_TRUE(has_status("Looking for telephone number destination...", 0));
    linphone_core_hangup_all(&lc);

    statuses.clear();
    // Nothing ticks the core before the next check, so the failed lookup must be reported within
    // the call itself.
    EXPECT_EQ(linphone_core_place_call(&lc, "sip:99"), nullptr);
    EXPECT_TRUE(has_status("Could not resolve this number.", 0));
    // The plus and the spaces drop out, leaving 86101234, which is then reversed digit by digit.
    EXPECT_EQ(linphone_enum_domain("+86 10 1234"), "4.3.2.1.0.1.6.8.e164.arpa");
    // The setter takes no core, so the fake is removed here rather than left for later tests.
    linphone_core_set_enum_resolver(nullptr);
}

} // namespace
