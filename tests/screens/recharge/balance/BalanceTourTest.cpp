// The tour's balance steps (src/screens/recharge/balance/BalanceTourSteps.h) over the harness in the
// launched client, against the loopback API server answering as the demo operator does:
// the same code the tour of ./run runs; once as it runs there, once with a privacy code set.
#include "BalanceTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "platform/NotificationCenter.h"
#include "screens/more/secret/SecretPwdFlow.h"
#include "screens/recharge/balance/BalanceTourSteps.h"

#include <QDir>
#include <QImage>

using namespace balance_test;

namespace {

// Runs the tour's balance steps against a prepared client and checks which steps passed, in which
// order. The setup signs in and scripts the wallet through its base class, stores the address of
// the call costs page, launches, and then stores two ads with generated pictures. Only after that
// is the ad notification posted, so whoever listens finds complete data. Both tests expect the
// same list of steps and differ in whether a privacy code is set before the tour starts.
class BalanceTour : public BalanceScreenTest {
protected:
    void SetUp() override
    {
        BalanceScreenTest::SetUp();
        PublicFunction::setLocalDataString("http://127.0.0.1:9/calls?uid=%@&pwd=%@", "kAccountPayListWebURL");
        launch();
        // The demo operator's ads of the hub's slot, their pictures stored.
        QVariantList ads;
        for (int id = 1; id <= 2; ++id)
            ads << QVariantMap{{"adpid", "000201"}, {"adid", id}, {"name", QStringLiteral("广告%1").arg(id)},
                               {"img", QStringLiteral("http://127.0.0.1:9/%1.png").arg(id)},
                               {"url", "adspace://inline?param={\"page\":\"504\"}"}, {"adtype", "in"}};
        ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{"000201", ads}}));
        // Saving an image does not create missing folders, so the folder has to exist first.
        QDir().mkpath(AdListInfoCenter::adInfoFolder());
        for (int id = 1; id <= 2; ++id) {
            QImage image(QSize(640, 120), QImage::Format_RGB32);
            image.fill(id == 1 ? QColor(244, 128, 36) : QColor(48, 119, 205));
            // The key joins the slot and the ad's id, for example 000201_1, and serves as the file
            // name too.
            const QString key = QStringLiteral("000201_%1").arg(id);
            // The file name has no extension from which a format could be taken, so PNG is named
            // explicitly.
            ASSERT_TRUE(image.save(AdListInfoCenter::adInfoFolder() + "/" + key, "PNG"));
            AdListInfoCenter::recordImage(key, AdListInfoCenter::adInfoFolder() + "/" + key);
        }
        NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
        s.h.settle();
    }
    void TearDown() override
    {
        // The ads are removed before the base class tears the client down, so they do not carry
        // over into the next test.
        AdListInfoCenter::deleteAllAdInfo();
        BalanceScreenTest::TearDown();
    }
    QString pictures(const char* name)
    {
        // Without the environment variable the pictures go to the system's temporary folder.
        QString dir = qEnvironmentVariable("PAVO_TEST_ARTIFACTS");
        if (dir.isEmpty())
            dir = QDir::tempPath();
        // The name keeps the pictures of the two tests in separate folders.
        dir += QStringLiteral("/pavo-balance-tour-") + QLatin1String(name);
        QDir().mkpath(dir);
        return dir;
    }
};

// Compared as a whole with the steps that passed, so a missing, extra or reordered step fails the
// tests.
const QStringList kSteps{"balance-assistant",   "balance-balance",         "balance-packages",
                         "balance-coupons",     "balance-tariff",          "balance-call-costs",
                         "balance-account-details", "balance-back-from-pages", "balance-earn-credit",
                         "balance-earn-credit-esc", "balance-earn-credit-go-call"};

} // namespace

TEST_F(BalanceTour, TheStepsShowTheHubTheBalanceItsPagesAndTheEarnCreditList)
{
    pavo::test::HarnessTour tour(s.h, s.delegate->pavoTabBarController().get(), pictures("plain"));
    EXPECT_TRUE(balanceTourSteps(tour, QString())) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(tour.passed, kSteps) << tour.lines.join('\n').toStdString();
    // A lower bound, since the tour may bring the balance up more often than three times.
    EXPECT_GE(api.requestsTo("user/wallet"), 3) << "the balance asked at each of its appearances";
    EXPECT_FALSE(tour.lines.filter("balance-call-costs").join("").contains("privacy"));
    EXPECT_EQ(nav()->viewControllers().size(), 1u) << "back on the tabs";
}

TEST_F(BalanceTour, WithAPrivacyCodeTheCallCostsOpenAfterIt)
{
    // The code is stored for the uid that the wallet reply also names, and must be the same one
    // that is passed to the tour below.
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "2468"));
    pavo::test::HarnessTour tour(s.h, s.delegate->pavoTabBarController().get(), pictures("privacy"));
    EXPECT_TRUE(balanceTourSteps(tour, QStringLiteral("2468"))) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(tour.passed, kSteps) << tour.lines.join('\n').toStdString();
    EXPECT_TRUE(tour.lines.filter("balance-call-costs").join("").contains("after the privacy code"))
        << tour.lines.join('\n').toStdString();
}
