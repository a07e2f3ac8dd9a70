// The tour's steps for the notices and the strip (src/screens/calling/dialtab/StripTourSteps.h), run here
// on the harness with a driver of the same shape as the tour's, over the one dial screen of
// the process with a call in its log, as the tour leaves it, and the demo operator's default
// configuration received as the client receives it.
#include "StripTestSupport.h"
#include "support/HarnessTour.h"

#include "core/NetPhoneServerController.h"
#include "core/WebServerController.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"

#include "screens/calling/dialtab/StripTourSteps.h"

using namespace dialtest;
using namespace striptest;

namespace {

class StripTour : public StripTest {};

} // namespace

TEST_F(StripTour, TheStepsShowTheNoticeAndTheStripThenTheListAndBack)
{
    ContactRecordNode record;
    record.setContactID(-999);
    record.setPhoneNum(QStringLiteral("95555"));
    record.setRecordDateString(QStringLiteral("2026-12-01:09:30:00"));
    record.setRecordTotalTime(30);
    record.setRecordType(1);
    ASSERT_TRUE(contacts().myRecordEngine().insertOneRecord(&record));

    auto dial = DialViewController::sharedPointer();
    auto tabs = std::make_shared<PavoTabBarController>();
    QList<std::shared_ptr<ui::ViewController>> screens{dial};
    for (int i = 1; i < 4; ++i)
        screens << std::make_shared<ui::ViewController>();
    tabs->setViewControllers(screens);
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    h.window().setRootViewController(nav);
    tabs->customTabBar();
    h.settle();
    h.finishAnimations();
    ASSERT_FALSE(dial->myCallListController()->callListData().isEmpty());

    // The demo operator's configuration: its notices for a new account.
    const QVariantMap config = NetPhoneServerController::parseReply(QByteArray::fromStdString(
        localplatform::read_file(localplatform::demo_fixtures() + "/config/app.json")));
    ASSERT_FALSE(config.isEmpty());
    WebServerController::sharedInstance().requestFinish(config, 23);
    h.settle();
    ASSERT_EQ(DialExplainObj::assistantNotices().size(), 3);

    pavo::test::HarnessTour tour(h, tabs.get());
    stripTourSteps(tour);
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tour.passed, (QStringList{QStringLiteral("strip-notice"), QStringLiteral("strip-list"),
                                        QStringLiteral("strip-back")}));
    EXPECT_TRUE(dial->myCallListController()->callListData().isEmpty());
    EXPECT_TRUE(dial->notices()->isShown());
    EXPECT_EQ(nav->topViewController(), tabs.get());
}
