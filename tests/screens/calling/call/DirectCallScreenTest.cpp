// The call screen over the real bridge and engine, against a scripted registrar and proxy
// on loopback (a recording media engine stands for the voice engine): the registration
// step, the 0.2 s wait, the number as dialled, the keypad's DTMF and the mute reaching the
// media, the hang-up's BYE, a hang-up during the registration step, and every final
// failure answer to the INVITE ending the screen with a failure text.
#include "CallingTestSupport.h"

#include "localplatform/sip/SipTestPeer.h"
#include "call/CallManager.h"
#include "core/SettingKeys.h"
#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "ui/Button.h"
#include "ui/Label.h"

using namespace calling_test;
using sip_test::header;
using sip_test::response_to;

namespace {

RecordingMediaEngine* g_media = nullptr;

std::string answerSdp(int port)
{
    return "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio " + std::to_string(port) + " RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
           "a=rtpmap:101 telephone-event/8000\r\n";
}

class DirectCallScreenTest : public CallingTest {
protected:
    void SetUp() override
    {
        CallingTest::SetUp();
        CallManager& cm = CallManager::shareInstance();
        cm.setMediaEngineFactory([] { return g_media = new RecordingMediaEngine(); });
        LinphoneCoreOptions o;
        o.local_ip_probe = "127.0.0.1";
        linphonec_set_core_options(o);
        ASSERT_TRUE(cm.sp_start());
        settings::directCallVoip.setValue("127.0.0.1");
        seed(settings::directCallPort.key(), QString::number(peer.port()));
    }
    void TearDown() override
    {
        CallingTest::TearDown();
        // Each test registers with its own peer: the engine starts anew.
        CallManager::shareInstance().sp_destory();
        g_media = nullptr;
    }

    // The registrar takes the REGISTER; the bridge reports the registration.
    void acceptRegistration()
    {
        auto reg = peer.receive_starting("REGISTER");
        ASSERT_TRUE(reg);
        EXPECT_NE(reg->text.find("sip:1001@"), std::string::npos) << reg->text;
        peer.reply(response_to(reg->text, 200, "OK", "", "Contact: " + header(reg->text, "Contact") + ";expires=3600\r\n"));
        ASSERT_TRUE(until([] { return CallManager::shareInstance().sp_is_registered(); }));
    }

    // The next 0.2 s tick places the call: the proxy's INVITE.
    std::optional<sip_test::Datagram> placed()
    {
        h.advance(CallViewController::kDetectRegIntervalMs);
        auto invite = peer.receive_starting("INVITE");
        if (invite)
            peer.reply(response_to(invite->text, 100, "Trying"));
        return invite;
    }

    void answer(const sip_test::Datagram& invite)
    {
        const std::string contact = "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n";
        peer.reply(response_to(invite.text, 200, "OK", "pr", contact + "Content-Type: application/sdp\r\n",
                               answerSdp(peer.port() + 2)));
    }

    ui::Button* button(QWidget* board, int tag)
    {
        for (QWidget* w : ui::viewOf(board)->subviews())
            if (auto* b = dynamic_cast<ui::Button*>(w); b && b->tag() == tag)
                return b;
        return nullptr;
    }

    sip_test::Peer peer;
};

} // namespace

TEST_F(DirectCallScreenTest, RegistersWaitsPlacesTheCallAndHangsUp)
{
    auto screen = call("13800138000", QStringLiteral("张三"), 7);
    ASSERT_TRUE(screen);
    acceptRegistration();
    // The account as stored: the id and the MD5 of the password.
    EXPECT_EQ(CallManager::shareInstance().userId(), QStringLiteral("1001"));
    EXPECT_EQ(CallManager::shareInstance().userPwd(), QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
    EXPECT_EQ(CallManager::shareInstance().server_addr(), QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    ASSERT_TRUE(until([&] { return screen->hasRunningTimers(); }));

    auto invite = placed();
    ASSERT_TRUE(invite);
    // An 11-digit mobile number is dialled with "0" in front.
    EXPECT_EQ(invite->text.rfind("INVITE sip:013800138000@", 0), 0u) << invite->text;
    EXPECT_EQ(CallManager::shareInstance().callNumber(), QStringLiteral("013800138000"));
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫..."));

    answer(*invite);
    ASSERT_TRUE(until([&] { return screen->callStateLbl()->text() == QStringLiteral("通话中"); }));
    h.advance(2000);
    EXPECT_EQ(screen->callTimeLbl()->text(), QStringLiteral("00:02"));

    // The keypad: 1, 2 and # reach the name label and the call as DTMF.
    h.tap(button(screen->functionBoardView(), 3));
    h.finishAnimations();
    for (int tag : {1, 2, 12})
        h.tap(button(screen->numberBoardView(), tag));
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("12#"));
    ASSERT_TRUE(until([] { return g_media->count("SendDtmf") == 3; }));
    std::string keys;
    for (const auto& c : g_media->calls())
        if (c.op == "SendDtmf")
            keys += char(c.value);
    EXPECT_EQ(keys, "12#");
    h.tap(screen->hideKeyBoardBtn());
    h.finishAnimations();

    // Mute reaches the media.
    const int mutes = g_media->count("SetMute");
    h.tap(button(screen->functionBoardView(), 1));
    ASSERT_TRUE(until([&] { return g_media->count("SetMute") > mutes; }));
    EXPECT_EQ(g_media->calls().back().value, 1);

    h.tap(screen->bigHangUpBtn());
    EXPECT_TRUE(screen->isClosed());
    auto bye = peer.receive_starting("BYE");
    ASSERT_TRUE(bye);
    peer.reply(response_to(bye->text, 200, "OK"));
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(ContactManager::shareInstance().myRecordEngine().allRecord().first()->recordTotalTime(), 2);
}

TEST_F(DirectCallScreenTest, ARefreshThatFailsWhileTheCallRingsLeavesTheCallToItsAnswer)
{
    Posted registerFailed(QStringLiteral("callRegisterFailed"));
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    // The registrar grants two seconds: the binding is refreshed while the far end rings.
    auto reg = peer.receive_starting("REGISTER");
    ASSERT_TRUE(reg);
    peer.reply(response_to(reg->text, 200, "OK", "", "Contact: " + header(reg->text, "Contact") + ";expires=2\r\n"));
    ASSERT_TRUE(until([] { return CallManager::shareInstance().sp_is_registered(); }));
    ASSERT_TRUE(until([&] { return screen->hasRunningTimers(); }));
    auto invite = placed();
    ASSERT_TRUE(invite);
    auto refresh = peer.receive_starting("REGISTER", 5000);
    ASSERT_TRUE(refresh) << "no refresh of the two-second binding";
    peer.reply(response_to(refresh->text, 503, "Service Unavailable"));
    ASSERT_TRUE(until([] { return linphonec_get_register_state() == ENGINE_REGISTER_FAILED; }));
    // The binding held: its failed refresh reaches nobody, and nothing registers again.
    h.advance(2000);
    EXPECT_EQ(registerFailed.count(), 0);
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫...")) << "the call waits for its answer";
    EXPECT_FALSE(screen->beginEndCall());
    answer(*invite);
    ASSERT_TRUE(until([&] { return screen->callStateLbl()->text() == QStringLiteral("通话中"); }));
    h.tap(screen->bigHangUpBtn());
    auto bye = peer.receive_starting("BYE");
    ASSERT_TRUE(bye);
    peer.reply(response_to(bye->text, 200, "OK"));
}

TEST_F(DirectCallScreenTest, HangingUpDuringTheRegistrationStepPlacesNoCall)
{
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    auto reg = peer.receive_starting("REGISTER");
    ASSERT_TRUE(reg);
    // The subscriber gives up while the registrar has not answered.
    h.tap(screen->bigHangUpBtn());
    EXPECT_TRUE(screen->isClosed());
    peer.reply(response_to(reg->text, 200, "OK", "", "Contact: " + header(reg->text, "Contact") + ";expires=3600\r\n"));
    ASSERT_TRUE(until([] { return CallManager::shareInstance().sp_is_registered(); }));
    h.advance(2000);
    EXPECT_TRUE(CallManager::shareInstance().callNumber().isEmpty());
    EXPECT_FALSE(peer.receive_starting("INVITE", 500)) << "no INVITE after the hang-up";
}

TEST_F(DirectCallScreenTest, AnEmptyNumberFailsAsTheBridgeReportsIt)
{
    settings::isChinaAccount.setValue(false);
    auto screen = call("--", QStringLiteral("nobody"));
    ASSERT_TRUE(screen);
    acceptRegistration();
    ASSERT_TRUE(until([&] { return screen->hasRunningTimers(); }));
    h.advance(CallViewController::kDetectRegIntervalMs);
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("号码格式错误"));
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
}

TEST_F(DirectCallScreenTest, EveryFinalFailureAnswerEndsTheScreenWithAFailureText)
{
    struct Row {
        int status;
        const char* phrase;
        std::string extra;
        QString shown;  // the failure text of the code the engine passes on
    };
    const std::string wwwChallenge = "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n1\"\r\n";
    const std::string proxyChallenge = "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n2\"\r\n";
    const QString other = QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。");
    const QString account = QStringLiteral("您的账户或密码错误，请查证之后再拨。");
    const QString later = QStringLiteral("您拨的号码暂时未能接通，请稍后重新拨打。");
    // Each final answer of the failure mapping; the proxy's 407 and a 422 are answered again
    // at every INVITE, until the engine gives the call up. A 401 to the INVITE is a far end's
    // challenge, never met: the call ends with it at once.
    const Row rows[] = {
        {400, "Bad Request", "", other},
        {401, "Unauthorized", wwwChallenge, other},
        {407, "Proxy Authentication Required", proxyChallenge, account},
        {403, "Forbidden", "Reason: Q.850;text=\"balance is not enough\"\r\n", QStringLiteral("您当前账户余额不足.")},
        {403, "Forbidden", "", account},
        {403, "Nope", "", account},
        {404, "Not Found", "", QStringLiteral("请检查被叫号码，请稍后重新拨打。")},
        {415, "Unsupported Media Type", "", other},
        {422, "Session Interval Too Small", "Min-SE: 1800\r\n", other},
        {440, "Max-Breadth Exceeded", "", other},
        {503, "Service Unavailable", "", other},
        {480, "Temporarily Unavailable", "", later},
        {486, "Busy Here", "", QStringLiteral("您拨打的用户正忙，请稍后重新拨打。")},
        {487, "User Invalid", "", other},
        {487, "Request Terminated", "", QStringLiteral("您已经取消了呼叫。")},
        {488, "User Freeze", "", QStringLiteral("您的账户已被冻结，请联系客服。")},
        {499, "Client Closed", "", other},
        {488, "Not Acceptable Here", "", other},
        {600, "Busy Everywhere", "", other},
        {603, "Decline", "", later},
        {500, "Server Internal Error", "", other},
        {504, "Server Time-out", "", other},
        {606, "Not Acceptable", "", other},
    };
    bool registered = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " " + row.phrase);
        auto screen = call("13800138000");
        ASSERT_TRUE(screen);
        if (!registered) {
            acceptRegistration();
            registered = true;
        }
        ASSERT_TRUE(until([&] { return screen->hasRunningTimers(); }));
        auto invite = placed();
        ASSERT_TRUE(invite);
        EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫..."));
        // The answer, and the same again to each INVITE sent anew (at most a few).
        peer.reply(response_to(invite->text, row.status, row.phrase, "pr", row.extra));
        for (int again = 0; again < 5 && !until([&] { return screen->beginEndCall(); }, 300); ++again) {
            auto next = peer.receive_starting("INVITE", 300);
            if (next)
                peer.reply(response_to(next->text, row.status, row.phrase, "pr" + std::to_string(again), row.extra));
        }
        ASSERT_TRUE(until([&] { return screen->beginEndCall(); })) << "the screen still says "
                                                                  << screen->callStateLbl()->text().toStdString();
        EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
        EXPECT_EQ(screen->callFailedDesLbl()->text(), row.shown);
        EXPECT_FALSE(CallManager::shareInstance().ringPlaying()) << "the ring stops";
        // The screen ends within a second.
        h.advance(CallViewController::kFailurePauseMs);
        EXPECT_TRUE(screen->isClosed());
        h.settle();
    }
}
