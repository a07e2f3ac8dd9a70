// The reminder's time wheels follow a drag: on the sign records (reached by mouse from the More
// tab's check-in), the chooser's hour and minute wheels turn by the rows a drag up or down
// moves them. Esc puts the chooser away and leaves the records on screen.
#include "XClient.h"

#include "app/dialogs/QmDateChooseView.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

using namespace xclient;

namespace {

class TimeWheelsInput : public XClientTest {
protected:
    // The reminder's chooser on the sign records, reached by mouse from the More tab.
    QmDateChooseView* openChooser()
    {
        launchSignedIn();
        if (!selectTab(3))
            return nullptr;
        auto* sign = openMoreRow<SignViewController>(MoreMenuFlow::kCheckInRow);
        if (!sign || !click(sign->heartButton()))
            return nullptr;
        ui::Button* record = nullptr;
        if (!waitUntil([&] {
                record = dynamic_cast<ui::Button*>(sign->navigationItem().rightBarButtonItem());
                return sign->checkInOk() && record && record->isVisible();
            }, 8000)) {
            ADD_FAILURE() << "no check-in";
            return nullptr;
        }
        settle();
        if (!click(record) || !(records = waitForTop<SignRecordViewController>()))
            return nullptr;
        if (!waitUntil([&] { return !tabStack()->isTransitioning(); }) || !click(records->dateChooseBtn()))
            return nullptr;
        QmDateChooseView* chooser = nullptr;
        waitUntil([&] { return (chooser = shownChooser()) != nullptr; });
        settle();
        return chooser;
    }
    QmDateChooseView* shownChooser() const
    {
        for (QWidget* w : records->view()->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<QmDateChooseView*>(w); c && c->isVisible())
                return c;
        return nullptr;
    }
    SignRecordViewController* records = nullptr;
};

} // namespace

TEST_F(TimeWheelsInput, TheWheelsFollowADrag)
{
    QmDateChooseView* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    ui::DatePicker* picker = chooser->datePicker();
    ASSERT_EQ(picker->wheelCount(), 2);

    const double rowHeight = 36;
    for (int wheel : {0, 1}) {
        // Towards the wheel's middle by two rows, then back by one: each drag has room to turn.
        const int n = int(picker->wheelRows(wheel).size());
        const int towards = picker->selectedRow(wheel) < n / 2 ? 1 : -1;  // +1: later values
        for (int rows : {2 * towards, -towards}) {
            SCOPED_TRACE(QStringLiteral("wheel %1, %2 rows on").arg(wheel).arg(rows).toStdString());
            const int before = picker->selectedRow(wheel);
            const double x = picker->width() * (wheel == 0 ? 0.25 : 0.75);
            const QPointF from(picker->mapTo(static_cast<QWidget*>(&window()), QPoint(int(x), picker->height() / 2)));
            // Up turns the wheel on to later values.
            const double dy = -(rows * rowHeight + (rows > 0 ? 8 : -8));
            ASSERT_TRUE(drag(from, from + QPointF(0, dy), 400));
            settle();
            EXPECT_EQ(picker->selectedRow(wheel), before + rows) << "the wheel did not follow the drag";
            EXPECT_EQ(topOfTabStack(), records);
        }
    }
}

TEST_F(TimeWheelsInput, EscPutsTheChooserAwayAndLeavesTheRecords)
{
    QPointer<QmDateChooseView> chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(key(Qt::Key_Escape));
    run(300);
    settle();
    ASSERT_EQ(topOfTabStack(), records) << "Esc left the records";
    EXPECT_TRUE(waitUntil([&] { return !chooser || !chooser->isVisible(); })) << "the chooser stayed";
    // The next Esc goes back as ever.
    ASSERT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([&] { return topOfTabStack() != records && !tabStack()->isTransitioning(); }));
}
