// The call log over a real call-record database and contact engine: merged rows, relative
// times, regions, calling again, deleting, clearing, the detail button and the full call
// history.
#include "DialTabTestSupport.h"

#include "contact/PhoneOnwerShipEngine.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/NotificationCenter.h"
#include "screens/calling/contacts/CallDetailView.h"
#include "screens/calling/dialtab/CallListCell.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/contacts/ContactCallItemView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <thread>

using namespace dialtest;
using namespace ui;

namespace {

// Runs the log with the people of the imported card file and a clock that stands still, so that
// names, ids and the times shown come out the same on each run. Tests either add their records
// before they build DialTabs, which reads them, or post CallRecordRefresh afterwards.
class CallLog : public DialTabTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the import needs the address book and the contact
        // engine it prepares.
        DialTabTest::SetUp();
        importVCard();
        // Tuesday 10 March 2026, 12:00 in the handset's time zone.
        h.clock().setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()));
    }

    // A contactID of -999 is used here for a number that belongs to no contact. The date must have
    // the record format, with a colon between day and time, as in 2026-03-10:09:05:00.
    void addRecord(int contactID, const QString& number, const QString& date, int seconds = 30, int type = 1)
    {
        ContactRecordNode r;
        r.setContactID(contactID);
        r.setPhoneNum(number);
        r.setRecordDateString(date);
        r.setRecordTotalTime(seconds);
        r.setRecordType(type);
        // A failed ASSERT leaves only this helper; the test itself goes on and then fails at its
        // own checks.
        ASSERT_TRUE(contacts().myRecordEngine().insertOneRecord(&r));
    }

    // Gives null when the table has no cell for the row or the cell is of another class, so tests
    // that are unsure of the row check the pointer before they use it.
    CallListCell* cell(const DialTabs& t, int row)
    {
        return dynamic_cast<CallListCell*>(t.dial->myCallListController()->callListTable()->cellForRowAtIndexPath({0, row}));
    }
};

} // namespace

// Three forms by distance from the clock: the time for today, month and day for the same year, the
// year alone otherwise. A text that is not a real date in the record format gives an empty string.
TEST(CallLogTimes, ShowTodayByTheClockThisYearByTheDayAndEarlierByTheYear)
{
    pavo::test::UiHarness h;
    // One minute before midnight, so calls from the first minute of the day still count as today.
    // The seconds are cut off and not rounded: 00:00:59 is shown as 00:00.
    h.clock().setNow(QDateTime(QDate(2026, 3, 10), QTime(23, 59), QTimeZone::utc()));
    const struct {
        const char* date;
        const char* shown;
    } cases[] = {
        {"2026-03-10:09:05:00", "09:05"},
        {"2026-03-10:00:00:59", "00:00"},
        {"2026-03-03:08:00:00", "03月03日"},
        {"2026-12-31:08:00:00", "12月31日"},  // later this year (a clock set back)
        {"2013-06-01:10:00:00", "2013"},
        {"2027-01-01:10:00:00", "2027"},
        {"", ""},
        {"2026-03-10 09:05:00", ""},   // not the record format
        {"2026-13-10:09:05:00", ""},   // no such month
        {"2026-03-10:25:05:00", ""},
        {"yesterday", ""},
    };
    // The date is added to the message, since a failure would otherwise not tell which case it
    // was.
    for (const auto& c : cases)
        EXPECT_EQ(CallListViewController::callRecordTimeWithDateString(QString::fromUtf8(c.date)),
                  QString::fromUtf8(c.shown))
            << c.date;
}

// The calls go in out of order, 1, 10 and then 2 March, so a log that took the last inserted call
// for the newest would show the wrong time.
TEST_F(CallLog, RowsMergeTheCallsOfOneContactNewestFirst)
{
    const int zhang = idOf(QStringLiteral("张三"));
    addRecord(zhang, QStringLiteral("13812345678"), QStringLiteral("2026-03-01:10:00:00"));
    addRecord(zhang, QStringLiteral("13812345678"), QStringLiteral("2026-03-10:09:05:00"));
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2013-05-05:10:00:00"));
    addRecord(zhang, QStringLiteral("13812345678"), QStringLiteral("2026-03-02:10:00:00"));
    // Built after the records are in, so the log finds them when it first reads the store.
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    // Four calls make two rows: three of 张三 and one of a number without a contact.
    ASSERT_EQ(log.callListData().size(), 2);
    CallListCell* first = cell(t, 0);
    ASSERT_TRUE(first);
    // The figure in brackets counts the calls merged into the row.
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("张三(3)"));
    EXPECT_EQ(first->phoneLabel()->text(), QStringLiteral("13812345678"));
    // The newest of the three calls is from 10 March, the day the test clock shows, so the row
    // gives its time of day.
    EXPECT_EQ(first->timeLabel()->text(), QStringLiteral("09:05"));
    EXPECT_EQ(first->attributionLabel()->text(), QStringLiteral("未知归属地"));  // no region data here
    EXPECT_EQ(first->accessoryType(), CellAccessory::DetailDisclosureButton);
    EXPECT_EQ(first->nameLabel()->frame(), QRectF(20, 5, 160, 20));
    EXPECT_EQ(first->attributionLabel()->frame(), QRectF(170, 24, 105, 20));
    CallListCell* second = cell(t, 1);
    ASSERT_TRUE(second);
    // Without a contact the number stands in the name's place, and the count is shown even for a
    // single call.
    EXPECT_EQ(second->nameLabel()->text(), QStringLiteral("95555(1)"));
    EXPECT_EQ(second->timeLabel()->text(), QStringLiteral("2013"));
    EXPECT_TRUE(log.tipsView()->isHidden());
    EXPECT_FALSE(log.callListTable()->isHidden());
}

TEST_F(CallLog, RowsShowTheRegionOfTheirNumberFromThePackagedRegionFile)
{
    // This engine is the one the contact engine shares with the other tests, which is why the data
    // loaded here is dropped again at the end.
    PhoneOnwerShipEngine& regions = contacts().myPhoneOwnerShipEngine();
    regions.loadDataWithFilePath(Resources::pathForResource(QStringLiteral("upbkAtt"), QStringLiteral("dat")));
    // The load does not finish within the call. Rows built before its end would show 未知归属地 for all
    // three numbers.
    regions.waitUntilLoaded();
    ASSERT_TRUE(regions.bLoadDataFinished()) << regions.lastError().toStdString();
    settings::currentCountryCode.setValue(QStringLiteral("+86"));
    // The hyphen must not get in the way: 010 is still recognised as the area code of Beijing.
    addRecord(idOf(QStringLiteral("李四")), QStringLiteral("010-87654321"), QStringLiteral("2026-03-10:09:00:00"));
    addRecord(-999, QStringLiteral("02155556666"), QStringLiteral("2026-03-10:08:00:00"));
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2026-03-10:07:00:00"));
    DialTabs t(h);
    ASSERT_EQ(t.dial->myCallListController()->callListData().size(), 3);
    QStringList shown;
    // The calls were made at 9, 8 and 7 o'clock, so newest first is also the order in which they
    // were added.
    for (int row = 0; row < 3; ++row)
        shown << cell(t, row)->attributionLabel()->text();
    // Beijing and Shanghai by their area codes; a service number has no region.
    EXPECT_EQ(shown, (QStringList{"北京市", "上海市", "未知归属地"}));
    regions.loadDataWithBytes(QByteArray());  // the next tests run without region data again
}

TEST_F(CallLog, AnEmptyLogShowsItsPicture)
{
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    EXPECT_TRUE(log.callListData().isEmpty());
    EXPECT_FALSE(log.tipsView()->isHidden());
    EXPECT_TRUE(log.callListTable()->isHidden());
    EXPECT_TRUE(log.oparetorTable()->isHidden());
    // The picture is shown at half its pixel size, so a picture of 200 by 100 pixels would take
    // 100 by 50 points.
    const QSizeF half = Image::named(QStringLiteral("call_list_no_record_bg.png")).size() / 2;
    // Over the plate it stands whole in what the plate leaves of the log; the plate away, at
    // its size in the middle of the log.
    const QRectF plate = t.plate()->convertRect(t.plate()->bounds(), log.view());
    // The plate's bounds were converted into the log's coordinates above; without that the two
    // edges could not be compared.
    EXPECT_LE(log.tipsView()->frame().bottom(), plate.top());
    // The picture may shrink to fit above the plate, but not below this part of its half size.
    EXPECT_GE(log.tipsView()->frame().width(), half.width() * CallListViewController::kLeastEmptyPictureScale);
    t.dial->showDialPlate(false);
    h.finishAnimations();
    EXPECT_EQ(log.tipsView()->frame().size(), half);
    EXPECT_EQ(log.tipsView()->frame().center(), log.viewProps()->bounds().center());
}

// A call is held back while the QQ login flag and the bind tip are both set and no mobile number
// is stored. Storing a number is enough to let it through, with both flags still on.
TEST_F(CallLog, ATapCallsTheRowAgainUnlessAQQSubscriberMustBindANumber)
{
    addRecord(idOf(QStringLiteral("李四")), QStringLiteral("01087654321"), QStringLiteral("2026-03-10:08:00:00"));
    DialTabs t(h);
    settings::qqLoginFlag.setValue(true);
    settings::qqBindTipNeedShow.setValue(true);
    h.tap(cell(t, 0), QPointF(60, 25));
    EXPECT_TRUE(calls.isEmpty());
    // The tap is counted even though no call came of it.
    EXPECT_EQ(analytics->count(QStringLiteral("CallList_click_cell")), 1);

    settings::mobile.setValue(QStringLiteral("13900000000"));
    h.tap(cell(t, 0), QPointF(60, 25));
    // Exactly one call: the tap that was held back is not made up for later.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, QStringLiteral("01087654321"));
    // The record holds no name, so the name must come from the contact.
    EXPECT_EQ(calls[0].calleeName, fullName(QStringLiteral("李四")));
    EXPECT_EQ(calls[0].calleeRecordID, idOf(QStringLiteral("李四")));
    EXPECT_EQ(calls[0].calltype, 1);
}

TEST_F(CallLog, TheDetailButtonOpensTheContactOrTheNumber)
{
    QList<ContactDetailRequest> opened;
    // An empty screen takes the place of the contact detail and keeps each request, so the test
    // sees what the log asks for without building the real screen.
    ScreenCatalogue::offer(callingLinks::contactDetail, [&](const ContactDetailRequest& r) {
        opened << r;
        return std::make_shared<ViewController>();
    });
    // Anna's call is a day newer, which makes hers row 0 and 95555 row 1.
    addRecord(idOf(QStringLiteral("Anna Smith")), QStringLiteral("13600002222"), QStringLiteral("2026-03-10:08:00:00"));
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2026-03-09:08:00:00"));
    DialTabs t(h);
    TableView* table = t.dial->myCallListController()->callListTable();
    // The second detail is pushed over the first, so the stack ends with its bottom screen and two
    // more.
    for (int row : {0, 1})
        t.dial->myCallListController()->accessoryButtonTappedForRowWithIndexPath(table, {0, row});
    h.finishAnimations();
    ASSERT_EQ(opened.size(), 2);
    ASSERT_TRUE(opened[0].contact);
    EXPECT_EQ(opened[0].contact->contactID(), idOf(QStringLiteral("Anna Smith")));
    // A row with a contact asks for type 1, a row with only a number for type 2, and the second
    // request carries no contact.
    EXPECT_EQ(opened[0].detailType, 1);
    EXPECT_EQ(opened[0].callMegerRecord->phoneNumber(), QStringLiteral("13600002222"));
    EXPECT_FALSE(opened[0].isFromDial);
    EXPECT_FALSE(opened[1].contact);
    EXPECT_EQ(opened[1].detailType, 2);
    EXPECT_EQ(t.nav->viewControllers().size(), 3);  // pushed on the tab bar's stack
}

// Deletes row by row. While a row is left the table stays in editing; when the last one goes, the
// log has to leave editing by itself and tell the header.
TEST_F(CallLog, DeletingTheLastRowShowsTheEmptyPictureAndLeavesEditing)
{
    const int zhang = idOf(QStringLiteral("张三"));
    addRecord(zhang, QStringLiteral("13812345678"), QStringLiteral("2026-03-10:09:00:00"));
    addRecord(zhang, QStringLiteral("13812345678"), QStringLiteral("2026-03-09:09:00:00"));
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2026-03-08:09:00:00"));
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    h.tap(t.dial->editBtn());
    EXPECT_TRUE(log.callListTable()->isEditing());
    EXPECT_EQ(t.dial->editBtn()->titleForState(StateNormal), QStringLiteral("完成"));
    EXPECT_FALSE(t.dial->emptyBtn()->isHidden());
    EXPECT_EQ(analytics->count(QStringLiteral("CallList_click_editButton")), 1);

    // The table's delegate method is called directly, as the table would when a row is deleted.
    log.commitEditingStyle(log.callListTable(), CellEditingStyle::Delete, {0, 0});
    h.finishAnimations();
    ASSERT_EQ(log.callListData().size(), 1);
    EXPECT_EQ(contacts().myRecordEngine().allRecord().size(), 1);  // both calls of the row went
    EXPECT_TRUE(log.callListTable()->isEditing());

    // After the first deletion the row of 95555 has moved up, so the same index path now deletes
    // that one.
    log.commitEditingStyle(log.callListTable(), CellEditingStyle::Delete, {0, 0});
    h.finishAnimations();
    EXPECT_TRUE(log.callListData().isEmpty());
    EXPECT_TRUE(contacts().myRecordEngine().allRecord().isEmpty());
    EXPECT_FALSE(log.tipsView()->isHidden());
    EXPECT_TRUE(log.callListTable()->isHidden());
    EXPECT_FALSE(log.callListTable()->isEditing());
    // The header follows: "编辑" again, no clear button, and the next tap enters editing.
    EXPECT_EQ(t.dial->editBtn()->titleForState(StateNormal), QStringLiteral("编辑"));
    EXPECT_TRUE(t.dial->emptyBtn()->isHidden());
    // If the header still believed it was editing, this tap would switch editing off instead of
    // on.
    h.tap(t.dial->editBtn());
    EXPECT_TRUE(log.callListTable()->isEditing());
    EXPECT_EQ(t.dial->editStatus(), 1);
}

// The same button is used twice: first the sheet is cancelled and nothing may change, then it is
// confirmed and both the store and the list must be empty.
TEST_F(CallLog, ClearingAsksFirstAndThenDeletesEveryRecord)
{
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2026-03-08:09:00:00"));
    addRecord(-999, QStringLiteral("10086"), QStringLiteral("2026-03-07:09:00:00"));
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    h.tap(t.dial->editBtn());
    h.tap(t.dial->emptyBtn());
    // The sheet is not handed out by the screen, so it is looked up by its type among the views of
    // the window.
    auto sheets = viewsOf<ActionSheet>(&h.window());
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(sheets[0]->destructiveButtonIndex()), QStringLiteral("清空通话记录"));
    sheets[0]->clickButtonAtIndex(sheets[0]->cancelButtonIndex());
    h.finishAnimations();
    // The list and the store are checked apart, since a log cleared only on screen would still
    // have its records.
    EXPECT_EQ(log.callListData().size(), 2);
    EXPECT_EQ(contacts().myRecordEngine().allRecord().size(), 2);

    h.tap(t.dial->emptyBtn());
    sheets = viewsOf<ActionSheet>(&h.window());
    // Again exactly one sheet, which also shows that the cancelled one has left the window.
    ASSERT_EQ(sheets.size(), 1);
    sheets[0]->clickButtonAtIndex(sheets[0]->destructiveButtonIndex());
    h.finishAnimations();
    EXPECT_TRUE(contacts().myRecordEngine().allRecord().isEmpty());
    EXPECT_TRUE(log.callListData().isEmpty());
    EXPECT_FALSE(log.tipsView()->isHidden());
    EXPECT_FALSE(log.callListTable()->isEditing());
    EXPECT_EQ(t.dial->editBtn()->titleForState(StateNormal), QStringLiteral("编辑"));
    // Both taps count, the cancelled one included.
    EXPECT_EQ(analytics->count(QStringLiteral("CallList_click_clearButton")), 2);
}

TEST_F(CallLog, AFailedDeleteChangesNothing)
{
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2026-03-08:09:00:00"));
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    // Done after the log has read its rows, so that the row is on screen while the deletion behind
    // it cannot succeed.
    FMDataBaseManager::shareInstance().setUserDatabaseHandle(nullptr);  // the store is gone
    log.commitEditingStyle(log.callListTable(), CellEditingStyle::Delete, {0, 0});
    // The row goes only when its records are gone from the store; otherwise the list would show
    // less than the store holds.
    EXPECT_EQ(log.callListData().size(), 1);
    EXPECT_FALSE(log.callListTable()->isHidden());
    // A row that is no longer there is ignored.
    log.commitEditingStyle(log.callListTable(), CellEditingStyle::Delete, {0, 5});
    // The log has a single row, so row 5 must neither be read nor start a call.
    log.didSelectRowAtIndexPath(log.callListTable(), {0, 5});
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CallLog, ReloadsWhenACallIsRecordedOnAnotherThread)
{
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    EXPECT_TRUE(log.callListData().isEmpty());
    // The record and the notification both come from a second thread, while the views belong to
    // the thread of the test.
    std::thread writer([this] {
        addRecord(-999, QStringLiteral("10010"), QStringLiteral("2026-03-10:11:00:00"));
        NotificationCenter::defaultCenter().post(QStringLiteral("CallRecordRefresh"));
    });
    // Joined first, so that the insert and the post are complete; settle then lets the log take up
    // the change on the test's own thread.
    writer.join();
    h.settle();
    ASSERT_EQ(log.callListData().size(), 1);
    EXPECT_EQ(cell(t, 0)->timeLabel()->text(), QStringLiteral("11:00"));
    EXPECT_TRUE(log.tipsView()->isHidden());
}

// The picture is held only while the log is empty. It is dropped when calls arrive and must be set
// again, and not just unhidden, once the last call is deleted.
TEST_F(CallLog, TheEmptyPictureIsLetGoOnceTheLogHasCallsAndReadAgainWhenItEmpties)
{
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    // No copy is kept here: a copy would hold the picture itself.
    auto loaded = [] { return Image::named(QStringLiteral("call_list_no_record_bg.png")).isLoaded(); };
    log.tipsView()->grab();  // drawn: its pixels are read
    ASSERT_TRUE(loaded());
    addRecord(-999, QStringLiteral("10010"), QStringLiteral("2026-03-10:11:00:00"));
    // The insert is followed by the notification that makes the log read its records again.
    NotificationCenter::defaultCenter().post(QStringLiteral("CallRecordRefresh"));
    h.settle();
    ASSERT_EQ(log.callListData().size(), 1);
    EXPECT_TRUE(log.tipsView()->isHidden());
    EXPECT_FALSE(loaded());  // 1.4 MB that no view shows
    log.commitEditingStyle(log.callListTable(), CellEditingStyle::Delete, {0, 0});
    h.finishAnimations();
    EXPECT_FALSE(log.tipsView()->isHidden());
    // Shows that the view has got its picture back; a view that was only unhidden would be blank.
    EXPECT_EQ(log.tipsView()->image(), Image::named(QStringLiteral("call_list_no_record_bg.png")));
}

TEST_F(CallLog, DraggingTheLogPutsThePlateAway)
{
    addRecord(-999, QStringLiteral("10010"), QStringLiteral("2026-03-10:11:00:00"));
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    // Reports the end of a drag with no movement to follow, so the plate must go on the drag
    // alone.
    log.scrollViewDidEndDragging(log.callListTable(), false);
    h.finishAnimations();
    EXPECT_FALSE(t.dial->isDialPlateShown());
    EXPECT_TRUE(t.plate()->isHidden());
}

// The log asks for the carousel when it is built, together with a function that tells whether it
// can show. The footer comes and goes with that answer, while the carousel itself is kept.
TEST_F(CallLog, TheAdCarouselIsTheFooterOfTheAdTableWhenItCanShow)
{
    settings::showHiddenFunction.setValue(true);
    bool canShow = false;
    std::function<void()> changed;
    QWidget* carousel = nullptr;
    // Offered before DialTabs is built, because the factory runs during that construction; the
    // check on carousel right after it depends on this.
    ScreenCatalogue::offer(callingLinks::adCarousel, [&](const QString& type, const QRectF& frame, int showType,
                                                std::function<void()> onChange) {
        EXPECT_EQ(type, QStringLiteral("000001"));
        EXPECT_EQ(frame, QRectF(0, 0, 320, 60));
        EXPECT_EQ(showType, 2);
        changed = onChange;
        carousel = new View(frame);
        // canShow is captured by reference, so the test can change the answer later just by
        // setting the variable.
        return callingLinks::AdCarousel{carousel, [&] { return canShow; }};
    });
    DialTabs t(h);
    CallListViewController& log = *t.dial->myCallListController();
    ASSERT_TRUE(carousel);
    // The carousel has been made but cannot show yet, so the ad table has no footer.
    EXPECT_FALSE(log.oparetorTable()->tableFooterView());
    canShow = true;
    // Setting the variable alone tells the log nothing; this callback makes it ask again.
    changed();
    ASSERT_TRUE(log.oparetorTable()->tableFooterView());
    // The carousel sits inside the footer view and is not the footer itself.
    EXPECT_TRUE(carousel->parentWidget() == log.oparetorTable()->tableFooterView());
    canShow = false;
    // This time no callback is made. Leaving the tab and coming back has to be enough for the log
    // to ask again and take the footer away.
    t.tabs->selectTabBarIndex(1);
    t.tabs->selectTabBarIndex(0);
    h.finishAnimations();
    EXPECT_FALSE(log.oparetorTable()->tableFooterView());
    ASSERT_TRUE(carousel);  // kept by the log for later
    canShow = true;
    changed();
    EXPECT_TRUE(log.oparetorTable()->tableFooterView());
}

// ---- the full call history of one row ----

TEST(CallDetail, TextsOfOneCall)
{
    // 3725 seconds are 3600 + 120 + 5, so 1 hour, 2 minutes and 5 seconds. Leading units of zero
    // are left out, but those after the first one shown stay, as 3600 shows. Zero and negative
    // lengths give no text.
    EXPECT_EQ(CallDetailView::durationText(3725), QStringLiteral("1小时2分5秒"));
    EXPECT_EQ(CallDetailView::durationText(3600), QStringLiteral("1小时0分0秒"));
    EXPECT_EQ(CallDetailView::durationText(60), QStringLiteral("1分0秒"));
    EXPECT_EQ(CallDetailView::durationText(59), QStringLiteral("59秒"));
    EXPECT_EQ(CallDetailView::durationText(0), QString());
    EXPECT_EQ(CallDetailView::durationText(-5), QString());
    // Only the day is taken from the record's date; a date too short to hold one gives an empty
    // text.
    EXPECT_EQ(CallDetailView::dayText(QStringLiteral("2014-05-06:09:07:30")), QStringLiteral("2014年05月06日"));
    EXPECT_EQ(CallDetailView::dayText(QStringLiteral("2014-05")), QString());
    EXPECT_EQ(CallDetailView::dayText(QString()), QString());
    // 0 is a call back and 1 a direct call; the value 3 has no text and gives an empty string.
    EXPECT_EQ(CallDetailView::callTypeText(0), QStringLiteral("回拨"));
    EXPECT_EQ(CallDetailView::callTypeText(1), QStringLiteral("直拨"));
    EXPECT_EQ(CallDetailView::callTypeText(3), QString());
}

namespace {
// Writes each request as number:id, so one comparison of strings checks the number, the contact
// and how many calls were asked for.
class RecordingCallDetailDelegate : public CallDetailViewDelegate {
public:
    QStringList calls;
    void callDetailViewCallWithNumber(const QString& number, int id) override
    {
        calls << QStringLiteral("%1:%2").arg(number).arg(id);
    }
};
} // namespace

TEST(CallDetail, RowsShowEachCallAndATapCallsItsNumber)
{
    pavo::test::UiHarness h;
    // All records share one date, so the rows differ only in number, length, type and contact.
    auto record = [](const QString& number, int seconds, int type, int id) {
        auto r = std::make_shared<ContactRecordNode>();
        r->setPhoneNum(number);
        r->setRecordTotalTime(seconds);
        r->setRecordType(type);
        r->setRecordDateString(QStringLiteral("2014-05-06:09:07:30"));
        r->setContactID(id);
        return r;
    };
    auto* view = new CallDetailView(QRectF(0, 0, 320, 300), {record("13812345678", 3725, 1, 4), record("", 10, 0, 4)});
    h.window().addSubview(view);
    h.settle();
    RecordingCallDetailDelegate delegate;
    view->setCallDelegate(&delegate);
    auto* row = dynamic_cast<CallDetailCell*>(view->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(view->table()->rowHeight(), 55);
    // The labels' names mislead: callHoldingLabel shows the day, holdingTimeLabel the time of day
    // and callTimeLabel the length of the call.
    EXPECT_EQ(row->callHoldingLabel()->text(), QStringLiteral("2014年05月06日"));
    EXPECT_EQ(row->phoneNumberLabel()->text(), QStringLiteral("13812345678"));
    EXPECT_EQ(row->callItemView()->holdingTimeLabel()->text(), QStringLiteral("09:07"));
    EXPECT_EQ(row->callItemView()->callTimeLabel()->text(), QStringLiteral("1小时2分5秒"));
    EXPECT_EQ(row->callItemView()->callTypeLabel()->text(), QStringLiteral("直拨"));
    h.tap(row, QPointF(40, 40));
    h.tap(view->table()->cellForRowAtIndexPath({0, 1}), QPointF(40, 40));  // no number: nothing
    // Two rows were tapped but only one call was asked for, with the contact id taken from the
    // record.
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("13812345678:4")});

    // The new list replaces the old one and is not added to it, so one row is left of two.
    view->reloadCallDetailDataWithList({record("10086", 0, 3, -999)});
    // The cell is fetched anew, as the pointer from before the reload need not be the cell now
    // shown.
    row = dynamic_cast<CallDetailCell*>(view->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(view->table()->numberOfRowsInSection(0), 1);
    // A length of 0 and the type 3 both have no text, so the labels must be emptied and not keep
    // what the earlier row showed.
    EXPECT_TRUE(row->callItemView()->callTimeLabel()->text().isEmpty());
    EXPECT_TRUE(row->callItemView()->callTypeLabel()->text().isEmpty());
}
