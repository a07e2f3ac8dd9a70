// The tour's router walk (tools/pavo-tour/walk/ReachTourSteps.h) over the harness, as the tour runs
// it on the real client: the application delegate with every screen group, signed in with
// the demo account on the demo operator, whose configuration, ads, goods and messages arrive
// through the client's own requests; the QQ provider's page is played by a small browser of
// the test's. The walk waits for ads to turn as a person does, minutes in all: it is walked in
// parts side by side, each on a client and demo operator of its own. Every page code of the
// packaged table that opens a screen through the router has its step in the walk. Then the
// packaged pages on a client that never had a tariff page.
#include "screens/more/MoreScreensTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "platform/QQSignIn.h"
#include "platform/Resources.h"
#include "screens/account/QQTestPage.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "tools/pavo-tour/walk/ReachTourSteps.h"

#include <QMap>
#include <QStringList>
#include <QRegularExpression>

using namespace more_test;

namespace {

struct Context {
    std::function<QString()> demoNumber, demoPassword;
    std::function<void(bool)> publishTariffPage, showHiddenFunctions;
    std::function<void()> releaseQQBindings;
    std::function<bool(QString*)> relaunch;
};

// The walk's steps (the harness's tour with the test's context).
QStringList walkSteps() { return reachWalkStepNames<pavo::test::HarnessTour, Context>(); }

class ReachTour : public MoreScreenTest {
protected:
    void SetUp() override
    {
        MoreScreenTest::SetUp();
        localplatform::DemoOperator::Options options;
        options.sip = false;
        options.qqAppId = account_test::kQQAppId;
        ASSERT_EQ(demo.start(options), "");
        QQSignInFlow::setAppId(QString::fromLatin1(account_test::kQQAppId));
        page = std::make_shared<account_test::BrowsingPage>();
        QQSignIn::setAuthorizationPage(page);
        settings::mainServerAddress.setValue(QString::fromStdString(demo.apiUrl()));
        const auto& account = localplatform::demo_account();
        settings::accountId.setValue(QString::fromStdString(account.uid));
        settings::accountPassword.setValue(QString::fromStdString(account.password));
        settings::mobile.setValue(QString::fromStdString(account.mobile));
        settings::isRechargedAccount.setValue(true);
        demo.payments().credit(5000);  // the demo account has recharged, as in the tour
        // The client again, its requests now going out for real.
        s.services.request = [](int method, int type, const QVariantMap& info) {
            WebServerController::sharedInstance().requestHttpServer(method, type, info);
        };
        relaunch();
    }
    void TearDown() override
    {
        QQSignIn::setAuthorizationPage(nullptr);
        MoreScreenTest::TearDown();
        demo.stop();
    }
    // The launch, and what it asks the platform for 3 s later all arrived: the configuration,
    // the ads with their pictures, the goods.
    bool relaunch()
    {
        s.end();
        app = &s.launch();
        s.h.finishAnimations();
        s.h.advance(3100);
        auto pictures = [](const char* slot) {
            const auto ads = AdListInfoCenter::adInfoListWithType(QString::fromLatin1(slot));
            return ads ? ads->imgPath.size() : 0;
        };
        return pumpUntil([&] {
            return pictures("000001") == 5 && pictures("100001") == 4 && pictures("300001") == 5 &&
                   pictures("301001") == 5 && pictures("000201") == 4 && pictures("200001") == 6 &&
                   !settings::feeUrl.value().isEmpty();
        }, 20000);
    }
    Context context()
    {
        return Context{
            [this] { return QString::fromStdString(demo.accountChanges().demoMobile()); },
            [this] { return QString::fromStdString(demo.accountChanges().demoPassword()); },
            [this](bool on) { demo.configuration().setPublishesTariffPage(on); },
            [this](bool on) { demo.configuration().setShowsHiddenFunctions(on); },
            [this] { demo.qqAccounts()->releaseOtherBindings(); },
            [this](QString* why) {
                if (!relaunch()) {
                    *why = QStringLiteral("the client's requests were not all answered after its start");
                    return false;
                }
                if (harness)
                    harness->setTabs(app->pavoTabBarController().get());
                return true;
            },
        };
    }

    // The page codes of the packaged table that open a screen through the router now: each
    // routed from the tab bar, as a link of the platform is, and what it brought (a screen,
    // the share panel, an alert) put away again.
    QList<int> pageCodesOpeningAScreen()
    {
        const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
        QMap<int, QString> keys;  // a key of each code
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            keys.insert(it.value().toList().value(0).toInt(), it.key());
        auto putAway = [&] {
            for (ui::AlertView* a : ui::AlertView::visibleAlerts())
                a->dismissWithClickedButtonIndex(0, false);
            if (nav()->presentedViewController())
                nav()->dismissViewController(false);
            nav()->popToRootViewControllerAnimated(false);
            s.h.finishAnimations();
        };
        QList<int> codes;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            putAway();
            app->router().localPageJumpWithUrl(it.value(), 0);
            s.h.finishAnimations();
            SharePanelView* panel = PavoShareManager::shareInstance().openPanel();
            const bool sharePanel = panel && panel->isVisible();
            if (nav()->viewControllers().size() > 1 || nav()->presentedViewController() || sharePanel)
                codes << it.key();
            if (sharePanel) {
                panel->cancelButton()->click();
                s.h.finishAnimations();
            }
        }
        putAway();
        return codes;
    }

    localplatform::DemoOperator demo{localplatform::ApiServer::testKeys()};
    std::shared_ptr<account_test::BrowsingPage> page;
    pavo::test::HarnessTour* harness = nullptr;
};

// The walk in thirds, each then signing in with the demo account again as the whole walk ends.
constexpr std::size_t kParts = 3;
class ReachTourPart : public ReachTour, public ::testing::WithParamInterface<std::size_t> {};

} // namespace

TEST_P(ReachTourPart, EveryRowOfThePartReachesItsScreenFromTheDemosData)
{
    ASSERT_TRUE(app->userIsLogined());
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get(), qEnvironmentVariable("PAVO_REACH_PICTURES"));
    harness = &tour;
    const reach_tour::RowShare share{GetParam(), kParts};
    reachTourSteps(tour, context(), share);
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    QStringList expected;
    const QStringList steps = walkSteps();
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (share.holds(std::size_t(i), std::size_t(steps.size())))
            expected << steps[i];
    expected << QStringLiteral("reach-signed-in-again");
    EXPECT_EQ(tour.passed, expected) << tour.lines.join('\n').toStdString();
    EXPECT_FALSE(demo.configuration().publishesTariffPage()) << "for the fresh start that follows";
}

INSTANTIATE_TEST_SUITE_P(Thirds, ReachTourPart, ::testing::Range<std::size_t>(0, kParts));

// A client that never had a tariff page (a fresh start on this operator, as after the walk).
TEST_F(ReachTour, ThePackagedPagesOnAClientNeverToldOfATariffPage)
{
    ASSERT_TRUE(app->userIsLogined());
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get(), qEnvironmentVariable("PAVO_REACH_PICTURES"));
    harness = &tour;
    demo.configuration().setPublishesTariffPage(false);
    settings::tariffWebUrl.setValue(QString());
    reachPackagedTourSteps(tour, context());
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed, QStringList({QStringLiteral("reach-512-packaged"), QStringLiteral("reach-513-packaged")}))
        << tour.lines.join('\n').toStdString();
    EXPECT_TRUE(demo.configuration().showsHiddenFunctions()) << "the operator's switch back";
}

// The router's table on a client just started (routing every code leaves screens and refreshes
// behind that a walk must not meet): every page code that opens a screen has its step in the
// walk, and every step of a page code is one of them.
TEST_F(ReachTour, EveryPageCodeThatOpensAScreenHasItsStepInTheWalk)
{
    ASSERT_TRUE(app->userIsLogined());
    QList<int> stepped;
    static const QRegularExpression pageStep(QStringLiteral("^reach-(\\d+)$"));
    for (const QString& name : walkSteps())
        if (const QRegularExpressionMatch m = pageStep.match(name); m.hasMatch())
            stepped << m.captured(1).toInt();
    const QList<int> opening = pageCodesOpeningAScreen();
    EXPECT_FALSE(opening.isEmpty());
    for (int code : opening)
        EXPECT_TRUE(stepped.contains(code)) << "page " << code << " opens a screen but has no step";
    for (int code : stepped)
        EXPECT_TRUE(opening.contains(code)) << "page " << code << " has a step but opens no screen through the router";
}
