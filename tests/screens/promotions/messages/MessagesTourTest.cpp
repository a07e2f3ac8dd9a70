// The tour's message-centre steps (src/screens/promotions/messages/MessagesTourSteps.h) over the harness in
// the launched client, with a marked-up message, ads and their pictures served as the demo
// operator serves them: the same code the tour of ./run runs.
#include "MessagesTestSupport.h"
#include "core/SettingKeys.h"

#include "screens/promotions/messages/MessagesTourSteps.h"

#include "support/HarnessTour.h"

#include <QDir>

using namespace messages_test;

// Stocks the server with a gift picture and three banners, stores three ads, one marked-up message
// and the offers text, then launches the client and runs the shared tour steps over the harness.
// All the content is stored before launch(), so the client starts with it in place. The steps must
// pass in the listed order and leave the navigation stack at its root.
TEST_F(MessagesTest, TheTourStepsShowTheCentreItsAdsAndTheOffers)
{
    server.serveFile("/gift.png", pngOf(QSize(96, 96), QColor(236, 64, 90)).toStdString());
    QVariantList ads;
    for (int i = 1; i <= 3; ++i) {
        const std::string path = "/ad" + std::to_string(i) + ".jpg";
        server.serveFile(path, pngOf(QSize(640, 120), QColor(60 * i, 120, 200)).toStdString());
        ads << QVariantMap{{"adpid", "301001"}, {"adid", i}, {"name", QStringLiteral("广告%1").arg(i)},
                           {"img", url(QString::fromStdString(path))}, {"adtype", "in"},
                           {"url", i == 2 ? R"(adspace://inline?param={"page":"504"})" : "x"}};
    }
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{"301001", ads}}));
    store(message(9003, "2026-03-02 10:00:00",
                  QStringLiteral("<font color='red'>充100元送100分钟</font>，活动截止到本月底。"
                                 "<img src='%1' width='48' height='48' type='url'>\n活动详情：%2")
                      .arg(url("/gift.png"), url("/pages/help.html")),
                  QStringLiteral("充值送分钟"), 0, QStringLiteral("515"), QStringLiteral("查看优惠")));
    settings::favourableInfo.setValue(QStringLiteral("<font color='red'>本月充值优惠</font>\n详情：") + url("/pages/help.html"));
    launch();

    // When the variable is unset or empty, the pictures go under the temporary directory.
    QString pictures = qEnvironmentVariable("PAVO_TEST_ARTIFACTS");
    if (pictures.isEmpty())
        pictures = QDir::tempPath();
    pictures += "/pavo-messages-tour";
    QDir().mkpath(pictures);
    pavo::test::HarnessTour tour(h, app->pavoTabBarController().get(), pictures);
    EXPECT_TRUE(messagesTourSteps(tour)) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(tour.passed, (QStringList{"messages-centre", "messages-carousel", "messages-ad-tapped", "messages-button",
                                        "messages-offers-tip", "messages-offers"}))
        << tour.lines.join('\n').toStdString();
    EXPECT_EQ(nav()->viewControllers().size(), 1u) << "back on the dial tab";
    // Exactly one request is allowed over the whole tour, so showing the message again must not
    // fetch its picture again.
    EXPECT_EQ(server.fileHits("/gift.png"), 1);
}
