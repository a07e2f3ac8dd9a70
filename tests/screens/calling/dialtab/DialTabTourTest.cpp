// The dial tab's steps of the client's tour, run here on the test window through a driver
// with the tour driver's calls, over the process's one dial screen: the steps' own checks
// (import, plate, searches, the rows with no hit, the call log) must all pass.
#include "DialTabTestSupport.h"

#include "platform/NotificationCenter.h"
#include "screens/calling/dialtab/CallListViewController.h"

#include "screens/calling/dialtab/DialTabTourSteps.h"

using namespace dialtest;

namespace {

// The calls the steps file may count on, over the test harness; each step's picture goes
// to the test artifacts when PAVO_DIALTAB_PICTURES is set.
class HarnessTourDriver {
public:
    HarnessTourDriver(pavo::test::UiHarness& h, PavoTabBarController* tabs) : h_(h), tabs_(tabs) {}

    bool step(const QString& name, const std::function<bool(QString* why)>& body)
    {
        QString why;
        const bool ok = body(&why);
        h_.settle();
        if (qEnvironmentVariableIsSet("PAVO_DIALTAB_PICTURES"))
            h_.savePng(QStringLiteral("dialtab-tour-") + name);
        steps << name;
        if (!ok)
            failures << name + QStringLiteral(": ") + why;
        return ok;
    }
    void tap(QWidget* view) { h_.tap(view); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { h_.key(key, modifiers); }
    void type(const QString& text) { h_.type(text); }
    void settle() { h_.settle(); }
    void finishAnimations() { h_.finishAnimations(); }
    PavoTabBarController* tabs() { return tabs_; }
    // The client's time is the test's virtual clock here: it runs in steps of 100 ms.
    bool waitUntil(const std::function<bool()>& done, int ms)
    {
        for (int waited = 0;; waited += 100) {
            ContactManager::shareInstance().waitUntilIdle();
            h_.settle();
            if (done())
                return true;
            if (waited >= ms)
                return false;
            h_.advance(100);
        }
    }

    QStringList steps, failures;

private:
    pavo::test::UiHarness& h_;
    PavoTabBarController* tabs_;
};

class DialTabTour : public DialTabTest {};

} // namespace

TEST_F(DialTabTour, TheStepsPassOnTheDialTab)
{
    const auto dial = DialViewController::sharedPointer();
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

    // The tour's call has written its record by the time the dial tab's steps run.
    const QString called = QStringLiteral("13800138000");
    ContactRecordNode record;
    record.setContactID(-999);
    record.setPhoneNum(called);
    record.setRecordDateString(QStringLiteral("2026-03-10:09:05:00"));
    record.setRecordTotalTime(12);
    ASSERT_TRUE(contacts().myRecordEngine().insertOneRecord(&record));

    HarnessTourDriver tour(h, tabs.get());
    dialTabTourSteps(tour, vcardPath(), called);
    EXPECT_EQ(tour.steps, (QStringList{"dial-import", "dial-plate", "dial-search-pinyin", "dial-search-latin",
                                       "dial-search-number", "dial-no-hit", "dial-call-log"}));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join(QStringLiteral("; ")).toStdString();

    // The one dial screen lives on in this process: it stops listening and leaves this
    // test's window, so that later tests meet neither.
    NotificationCenter::defaultCenter().removeObserver(dial.get());
    NotificationCenter::defaultCenter().removeObserver(dial->myCallListController().get());
    dial->view()->setParent(nullptr);
}
