// The QQ sign-in against the demo operator's provider on loopback: the page's side is
// played by a small browser of the test's own (it loads the asking page, follows the
// allow or deny link, and hands back the provider's redirect), so that what the client
// sends is checked by the provider's own code: the registered address, the PKCE pair, one
// use of each code, the token on the user information.
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoQQProvider.h"
#include "platform/QQSignIn.h"
#include "support/VirtualTime.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using localplatform::DemoQQProvider;

namespace {

// The id also forms the client's redirect scheme, "tencent" followed by these digits.
constexpr char kAppId[] = "100000001";

// The page as a subscriber's web view would show it: what it does is set before the
// sign-in opens it.
class TestPage final : public QQAuthorizationPage {
public:
    // Allow and Deny go through the provider over HTTP. Close and FailToLoad report an outcome
    // without any request, and Keep leaves the callback for the test to call when it chooses.
    enum class Act { Allow, Deny, Close, FailToLoad, Keep };
    Act act = Act::Allow;
    int opened = 0;
    // Raised when a handle is made and lowered when it is destroyed, so 0 means that the client
    // has let go of its page.
    int handles = 0;  // alive
    QUrl lastUrl;
    Finish finish;    // kept for Act::Keep

    class PageHandle final : public Handle {
    public:
        // The handle keeps a reference to the page, which must therefore outlive it.
        explicit PageHandle(TestPage& page) : page_(page) { ++page_.handles; }
        ~PageHandle() override { --page_.handles; }

    private:
        TestPage& page_;
    };

    // Notes what the client asked for before acting, so tests can read the address and scheme
    // whatever the outcome. The caller owns the returned handle, and destroying it is what closes
    // the page.
    std::unique_ptr<Handle> open(const QUrl& url, const QString& redirectScheme, QObject*, Finish f) override
    {
        ++opened;
        lastUrl = url;
        scheme = redirectScheme;
        switch (act) {
        case Act::Close:
            // Handed to the scheduler instead of called in place, because the client has no handle
            // yet while open is still running.
            Scheduler::shared().runOnMain([f] { f(Outcome::Closed, QUrl()); });
            break;
        case Act::FailToLoad:
            Scheduler::shared().runOnMain([f] { f(Outcome::LoadFailed, QUrl()); });
            break;
        case Act::Keep:
            finish = f;
            break;
        case Act::Allow:
        case Act::Deny:
            browse(url, act == Act::Allow ? "allow" : "deny", f);
            break;
        }
        return std::make_unique<PageHandle>(*this);
    }

    // Loads the asking page, finds the link by its id and follows it; the redirect to the
    // client's scheme is the page's report.
    void browse(const QUrl& url, const QString& linkId, Finish f)
    {
        QNetworkReply* page = net.get(QNetworkRequest(url));
        // The reply is the context object as well as the sender, so the connection ends with it.
        // The reply is released with deleteLater because its own signal is still being delivered
        // here.
        QObject::connect(page, &QNetworkReply::finished, page, [this, page, url, linkId, f] {
            page->deleteLater();
            const QString html = QString::fromUtf8(page->readAll());
            // For "allow" the pattern becomes id='allow' href='([^']+)', and the first group is
            // the link's address. It needs the id directly before the href and single quotes
            // around both; a page without such a link counts as not loaded.
            const QRegularExpression link(QStringLiteral("id='%1' href='([^']+)'").arg(linkId));
            const auto m = link.match(html);
            if (!m.hasMatch()) {
                f(Outcome::LoadFailed, QUrl());
                return;
            }
            // The link may be relative, so it is resolved against the address of the asking page.
            QNetworkRequest answer(url.resolved(QUrl(m.captured(1))));
            // The redirect leads to the client's own scheme, which the network manager cannot
            // fetch. It is left unfollowed and its Location header is read instead.
            answer.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* r = net.get(answer);
            QObject::connect(r, &QNetworkReply::finished, r, [r, f] {
                r->deleteLater();
                const QUrl to(QString::fromUtf8(r->rawHeader("Location")));
                // A denial is also reported as Redirected: the client has to tell it from consent
                // by the returned address. A reply without a Location gives an invalid address and
                // so LoadFailed.
                f(to.isValid() ? Outcome::Redirected : Outcome::LoadFailed, to);
            });
        });
    }

    QString scheme;
    QNetworkAccessManager net;
};

// Turns each callback into a word in one list, so a single comparison checks which answers came,
// how many, and in what order.
class Heard final : public QQSignInDelegate {
public:
    void qqSignInDidLogin() override { answers << "login"; }
    void qqSignInDidNotLogin(bool cancelled) override { answers << (cancelled ? "cancelled" : "failed"); }
    void qqSignInDidNotNetWork() override { answers << "no network"; }
    void qqSignInGetUserInfoResponse(const QQUserInfoResponse& r) override
    {
        infos << r;
        answers << QStringLiteral("user info %1").arg(r.retCode);
    }
    QStringList answers;
    QList<QQUserInfoResponse> infos;
};

class QQSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QQSignIn::setAuthorizationPage(page);
        ASSERT_TRUE(provider.start());
    }
    void TearDown() override
    {
        provider.stop();
        QQSignIn::setAuthorizationPage(nullptr);
    }

    QQSignInConfig config() const
    {
        // The addresses are read from the provider at each call, and the result is a copy in which
        // a test can change one address without touching the others.
        return {kAppId, QUrl(QString::fromStdString(provider.authorizeUrl())),
                QUrl(QString::fromStdString(provider.tokenUrl())), QUrl(QString::fromStdString(provider.userInfoUrl()))};
    }

    // Runs the client's events and main-thread work until `done`, with a real-time limit.
    bool until(const std::function<bool()>& done, int ms = 5000)
    {
        // Main-thread work queued on the virtual scheduler has to be run by hand between events.
        // The limit is in real time, while virtual time moves only when a test calls advance.
        return pavo::test::pumpEventsUntil(done, [this] { scheduler->runPending(); }, ms);
    }
    // A little longer, for what must not come.
    void settle(int ms = 200)
    {
        // The condition never holds, so the pump runs for the whole time and a surplus answer has
        // the chance to show up.
        pavo::test::pumpEventsUntil([] { return false; }, [this] { scheduler->runPending(); }, ms);
    }

    // Must stay ahead of the two references below, which bind to its members.
    pavo::test::VirtualTime time;
    const std::shared_ptr<ManualClock>& clock = time.clock;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    std::shared_ptr<TestPage> page = std::make_shared<TestPage>();
    DemoQQProvider provider{kAppId, "Pavo电话"};
    Heard heard;
};

} // namespace

TEST_F(QQSignInTest, AnAllowedSignInGivesTheTokenOpenIdAndExpiryAndTheNickname)
{
    QQSignIn qq(config(), &heard);
    ASSERT_TRUE(qq.authorize({"get_simple_userinfo", "get_vip_info", "add_share"}));
    ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
    EXPECT_EQ(heard.answers, QStringList{"login"});
    EXPECT_FALSE(qq.accessToken().isEmpty());
    EXPECT_EQ(qq.openId().toStdString(), provider.openId());
    // 7776000 seconds are 90 days. The comparison can be exact because the virtual clock has not
    // moved since the token arrived.
    EXPECT_EQ(qq.expirationDate(), clock->now().addSecs(7776000));
    EXPECT_TRUE(provider.tokenIsValid(qq.openId().toStdString(), qq.accessToken().toStdString()));
    EXPECT_EQ(page->handles, 0) << "the page closes once it has answered";

    const auto asked = provider.lastAuthorize();
    EXPECT_EQ(asked.at("client_id"), kAppId);
    EXPECT_EQ(asked.at("redirect_uri"), "tencent100000001://auth");
    // The three scopes given as a list travel as one value joined by commas.
    EXPECT_EQ(asked.at("scope"), "get_simple_userinfo,get_vip_info,add_share");
    EXPECT_EQ(asked.at("code_challenge_method"), "S256");
    EXPECT_EQ(page->scheme, "tencent100000001");

    // The return value only tells that the request was started; the answer comes later through the
    // delegate.
    ASSERT_TRUE(qq.getUserInfo());
    ASSERT_TRUE(until([&] { return heard.infos.size() == 1; }));
    EXPECT_EQ(heard.infos[0].retCode, 0);
    EXPECT_EQ(heard.infos[0].jsonResponse.value("nickname").toString(), QStringLiteral("小鹏"));
}

TEST_F(QQSignInTest, EachWayOfEndingGivesExactlyOneAnswer)
{
    struct Case {
        TestPage::Act act;
        bool emptyToken;
        const char* answer;
    } cases[] = {
        {TestPage::Act::Allow, false, "login"},
        {TestPage::Act::Allow, true, "login"},  // an empty token: the caller's "登录失败！"
        {TestPage::Act::Deny, false, "cancelled"},
        {TestPage::Act::Close, false, "cancelled"},
        {TestPage::Act::FailToLoad, false, "no network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        heard.answers.clear();
        page->act = c.act;
        provider.setEmptyToken(c.emptyToken);
        // Each case gets its own sign-in, so no token is left over from the case before.
        QQSignIn qq(config(), &heard);
        qq.authorize({"get_simple_userinfo", "get_vip_info"});
        ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
        // Waiting on after the first answer is what proves that there is exactly one.
        settle();
        EXPECT_EQ(heard.answers, QStringList{c.answer});
        // The token must be empty unless the case is a login with a real token. The second case
        // gives true through emptyToken, the denied one through its answer, and only the first
        // gives false. QLatin1String makes this compare the text and not the pointers.
        EXPECT_EQ(qq.accessToken().isEmpty(), c.emptyToken || QLatin1String(c.answer) != QLatin1String("login"));
        EXPECT_EQ(page->handles, 0);
    }
}

TEST_F(QQSignInTest, AProviderThatCannotBeReachedIsNoNetworkAndOneThatNeverAnswersToo)
{
    // The token address refuses connections: the page worked, the exchange did not.
    QQSignInConfig refused = config();
    // Only the token address is changed, so the page still obtains a code from the real provider.
    refused.tokenURL = QUrl(QStringLiteral("http://127.0.0.1:1/oauth2.0/token"));
    {
        QQSignIn qq(refused, &heard);
        qq.authorize({"get_simple_userinfo"});
        ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
        EXPECT_EQ(heard.answers, QStringList{"no network"});
    }
    // A token address that holds the request: the deadline ends it.
    localplatform::ApiServer stall(localplatform::ApiServer::testKeys());
    ASSERT_TRUE(stall.start());
    stall.setMode("/oauth2.0/token", localplatform::ApiServer::Mode::Stall);
    QQSignInConfig stalled = config();
    stalled.tokenURL = QUrl(QString::fromStdString(stall.baseUrl() + "/oauth2.0/token"));
    heard.answers.clear();
    QQSignIn qq(stalled, &heard);
    qq.authorize({"get_simple_userinfo"});
    // Virtual time is moved only once the server has counted the request, so the deadline is tried
    // against an exchange that is under way.
    ASSERT_TRUE(until([&] { return stall.countFor("/oauth2.0/token") == 1; }));
    // Stops one millisecond short of the deadline, where no answer may have come; the single
    // millisecond added below must then bring it.
    scheduler->advance(QQSignIn::kRequestTimeoutMs - 1);
    settle(50);
    EXPECT_TRUE(heard.answers.isEmpty());
    scheduler->advance(1);
    // Checked without pumping, so the answer has to come from within advance itself.
    EXPECT_EQ(heard.answers, QStringList{"no network"});
    stall.releaseStalled();
    settle();
    EXPECT_EQ(heard.answers, QStringList{"no network"}) << "the late answer is dropped";
    stall.stop();
}

TEST_F(QQSignInTest, ANewAttemptOrTheEndOfTheSignInSilencesTheOldOne)
{
    page->act = TestPage::Act::Keep;
    auto qq = std::make_unique<QQSignIn>(config(), &heard);
    qq->authorize({"get_simple_userinfo"});
    // Copied because the second authorize overwrites the page's stored callback.
    const TestPage::Finish first = page->finish;
    qq->authorize({"get_simple_userinfo"});
    EXPECT_EQ(page->handles, 1) << "the first page is closed";
    // The replaced attempt's callback can still be called after its page is gone, so it has to
    // recognise that it is out of date.
    first(QQAuthorizationPage::Outcome::Closed, QUrl());
    settle(50);
    EXPECT_TRUE(heard.answers.isEmpty()) << "the replaced attempt answers nothing";
    page->finish(QQAuthorizationPage::Outcome::Closed, QUrl());
    page->finish(QQAuthorizationPage::Outcome::Closed, QUrl());
    EXPECT_EQ(heard.answers, QStringList{"cancelled"}) << "a page reporting twice is answered once";

    // The sign-in goes (its screen was popped) while its page is up: nothing reaches anyone.
    heard.answers.clear();
    qq->authorize({"get_simple_userinfo"});
    const TestPage::Finish orphan = page->finish;
    // Destroying the sign-in also releases its page handle. The copied callback outlives both and
    // must not reach the destroyed object or its delegate.
    qq.reset();
    EXPECT_EQ(page->handles, 0);
    orphan(QQAuthorizationPage::Outcome::LoadFailed, QUrl());
    settle(50);
    EXPECT_TRUE(heard.answers.isEmpty());
}

TEST_F(QQSignInTest, AReturnIsTakenOnlyWithItsAttemptsStateAndItsCodeOnlyWithTheVerifier)
{
    page->act = TestPage::Act::Keep;
    QQSignIn qq(config(), &heard);
    qq.authorize({"get_simple_userinfo"});
    const QString state = QUrlQuery(page->lastUrl).queryItemValue("state");
    ASSERT_EQ(state.size(), 64);
    // The first address is right but has a forged state; the second has the right state but the
    // wrong scheme. Both are turned down and leave the attempt waiting, as the accepted return
    // further down shows.
    EXPECT_FALSE(QQSignIn::handleOpenURL(QUrl("tencent100000001://auth?code=x&state=forged")));
    EXPECT_FALSE(QQSignIn::handleOpenURL(QUrl("pavo://auth?code=x&state=" + state)));
    settle(50);
    EXPECT_TRUE(heard.answers.isEmpty());

    // The provider's code reaches the client by the desktop's URL callback, with the state.
    TestPage browser;
    QUrl redirect;
    // A second page follows the very address the client produced, so the code is bound to the
    // client's own challenge while its own page stays silent.
    browser.browse(page->lastUrl, "allow", [&](QQAuthorizationPage::Outcome, const QUrl& to) { redirect = to; });
    ASSERT_TRUE(until([&] { return redirect.isValid(); }));
    // Someone else trying the code first without the verifier spends it.
    const QString code = QUrlQuery(redirect).queryItemValue("code");
    ASSERT_FALSE(code.isEmpty());
    QNetworkAccessManager net;
    QNetworkRequest thief(QUrl(QString::fromStdString(provider.tokenUrl())));
    thief.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The verifier is 64 letters, a permitted length, so it fails because it does not match the
    // challenge and not because of its form.
    QNetworkReply* stolen = net.post(thief, ("grant_type=authorization_code&client_id=100000001&redirect_uri=tencent100000001%3A%2F%2Fauth"
                                             "&code_verifier=" + QByteArray(64, 'a') + "&code=" + code.toLatin1()));
    ASSERT_TRUE(until([&] { return stolen->isFinished(); }));
    EXPECT_EQ(stolen->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    stolen->deleteLater();

    // True means that the return belonged to the waiting attempt, not that the sign-in worked. The
    // exchange still follows and fails on the spent code.
    EXPECT_TRUE(QQSignIn::handleOpenURL(redirect));
    ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
    EXPECT_EQ(heard.answers, QStringList{"failed"}) << "a spent code signs nobody in";
    EXPECT_TRUE(qq.accessToken().isEmpty());
}

TEST_F(QQSignInTest, TheUserInformationIsAnsweredOnceAlsoWhenItFails)
{
    QQSignIn qq(config(), &heard);
    qq.authorize({"get_simple_userinfo"});
    ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
    // Set only after the login, so the token is good and the user information alone fails.
    provider.setUserInfoFails(true);
    qq.getUserInfo();
    ASSERT_TRUE(until([&] { return heard.infos.size() == 1; }));
    settle();
    EXPECT_EQ(heard.infos.size(), 1);
    EXPECT_NE(heard.infos[0].retCode, 0);
    EXPECT_FALSE(heard.infos[0].jsonResponse.contains("nickname"));

    // Without a token nothing is asked, and the answer still comes.
    QQSignIn fresh(config(), &heard);
    // False tells that no request was made, yet the delegate still hears a result. Both sign-ins
    // share one listener, so this is its second entry.
    EXPECT_FALSE(fresh.getUserInfo());
    ASSERT_TRUE(until([&] { return heard.infos.size() == 2; }));
    EXPECT_EQ(heard.infos[1].retCode, -1);
}

TEST_F(QQSignInTest, AnIncompleteConfigurationFailsWithoutAPage)
{
    QQSignInConfig none = config();
    // One missing address is enough to refuse the attempt before a page opens, but the failure
    // still goes to the delegate.
    none.tokenURL = QUrl();
    QQSignIn qq(none, &heard);
    EXPECT_FALSE(qq.authorize({"get_simple_userinfo"}));
    ASSERT_TRUE(until([&] { return !heard.answers.isEmpty(); }));
    EXPECT_EQ(heard.answers, QStringList{"failed"});
    EXPECT_EQ(page->opened, 0);
    // Checks the S256 computation against a known pair, apart from the provider's own check.
    EXPECT_EQ(QQSignIn::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM")
        << "RFC 7636's example";
}
