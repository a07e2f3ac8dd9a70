// The tour's steps for the notices and the strip (src/screens/calling/dialtab/StripTourSteps.cpp), run here
// on the harness with a driver of the same shape as the tour's, over the one dial screen of
// the process with a call in its log, as the tour leaves it.
#include "StripTestSupport.h"
#include "support/HarnessTour.h"

#include "screens/calling/dialtab/StripTourSteps.cpp"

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

    pavo::test::HarnessTour tour(h, tabs.get());
    stripTourSteps(tour);
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tour.passed, (QStringList{QStringLiteral("strip-notice"), QStringLiteral("strip-list"),
                                        QStringLiteral("strip-back")}));
    EXPECT_TRUE(dial->myCallListController()->callListData().isEmpty());
    EXPECT_TRUE(dial->notices()->isShown());
    EXPECT_EQ(nav->topViewController(), tabs.get());
}
