// The contact detail screen: number rows, formatting, the call summary, calls, the common
// mark, following the engine, the full history, messages and the shortcut icon.
#include "ContactScreensTestSupport.h"

#include "app/navigation/CustomNavigationController.h"
#include "contact/DeskContactEngine.h"
#include "core/SettingKeys.h"
#include "core/pavo_base64.h"
#include "platform/Resources.h"
#include "platform/XdgApplications.h"
#include "screens/addressbookui/PersonViewController.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactCallItemView.h"
#include "screens/calling/contacts/ContactCallView.h"
#include "screens/calling/contacts/ContactDetailCell.h"
#include "screens/calling/contacts/ContactDetailFoortView.h"
#include "screens/calling/contacts/ContactDetailHeadView.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "support/LooksAlike.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/MessageComposeViewController.h"
#include "ui/ProgressHUD.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace cstest;

// Grouping counts characters, not digits: the first three stand alone, then come groups of up to
// four. So "13812345678" splits 3-4-4, while "+8613812345678" spends its first group on "+86" and
// ends in a group of three. "123" shows that a number that fills just the first group gets no
// trailing dash, and an empty one stays empty.
TEST(ContactDetailFormat, NumbersAreGroupedByDashes)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {"13812345678", "138-1234-5678"},
        {"1234567", "123-4567"},
        {"+8613812345678", "+86-1381-2345-678"},
        {"", ""},
        {"123", "123"},
        {"1234", "123-4"},
        {"10086", "100-86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ContactDetailViewController::phoneNumberAfterDeal(c.in), c.out);
    }
}

// The day is taken from a "yyyy-MM-dd" start and whatever follows it is dropped, so a full record
// date and a bare day both work. Text without all three parts ("2014-05", "yesterday", empty)
// gives an empty string, not a partial date.
TEST(ContactDetailFormat, RecordDatesBecomeChineseDays)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {"2014-05-06:09:07:30", "2014年05月06日"},
        {"2014-12-31", "2014年12月31日"},
        {"2014-05", ""},
        {"", ""},
        {"yesterday", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ContactDetailViewController::dateStringAfterDeal(c.in), c.out);
    }
}

// Zero seconds yield an empty string, so an unanswered call shows no duration. Above that the
// largest non-zero unit leads and the smaller ones follow even when they are zero: 3600 is
// "1小时0分0秒", and 3725 = 3600 + 2 × 60 + 5 is "1小时2分5秒".
TEST(ContactDetailFormat, CallDurations)
{
    EXPECT_EQ(ContactDetailViewController::callDurationText(0), QString());
    EXPECT_EQ(ContactDetailViewController::callDurationText(59), QString("59秒"));
    EXPECT_EQ(ContactDetailViewController::callDurationText(61), QString("1分1秒"));
    EXPECT_EQ(ContactDetailViewController::callDurationText(3600), QString("1小时0分0秒"));
    EXPECT_EQ(ContactDetailViewController::callDurationText(3725), QString("1小时2分5秒"));
}

namespace {

// Builds one call record. The date must have the form "yyyy-MM-dd:HH:mm:ss", from which the screen
// takes both the day and the time; the default contact of -999 stands for a number that belongs to
// no contact.
ContactRecordNodePtr record(int id, const QString& number, const QString& date, int seconds, int type = 1, int contact = -999)
{
    auto r = std::make_shared<ContactRecordNode>();
    r->setRecordID(id);
    r->setPhoneNum(number);
    r->setRecordDateString(date);
    r->setRecordTotalTime(seconds);
    r->setRecordType(type);
    r->setContactID(contact);
    return r;
}

// Builds the merged history of one number. Records go in newest first: the last date is copied
// from the first of them, and the summary takes its day from the top of the list.
RecordMegerNodePtr merged(const QString& number, int contact, const QList<ContactRecordNodePtr>& records)
{
    auto m = std::make_shared<RecordMegerNode>();
    m->setPhoneNumber(number);
    m->setContactID(contact);
    m->setLastRecordList(records);
    // first() needs a non-empty list, and some tests pass no records at all; the last date is then
    // left unset.
    if (!records.isEmpty())
        m->setLastDateString(records.first()->recordDateString());
    return m;
}

} // namespace

// Puts the detail screen on a navigation stack above an empty root screen, over the base fixture's
// address book and engine. Calls the screen starts are caught in a list instead of opening a
// calling screen, so tests can check who would have been called and how often.
class ContactDetail : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        // The handler captures this fixture, so TearDown must withdraw it before the fixture goes;
        // otherwise a later call would append to a destroyed list.
        ScreenCatalogue::offer(callingLinks::startCall, [this](const CallRequest& r) { calls.append(r); });
        // The region table is loaded when the engine does not have it yet, and the wait makes sure
        // it is complete before a test opens a screen. Without it the rows could show "未知归属地" for
        // a number whose region is known.
        auto& regions = engine().myPhoneOwnerShipEngine();
        if (!regions.bLoadDataFinished()) {
            regions.loadDataWithFilePath(Resources::pathForResource("upbkAtt", "dat"));
            regions.waitUntilLoaded();
        }
    }
    void TearDown() override
    {
        // The call handler goes first, then the screen and its navigation controller, and the base
        // fixture is torn down last, when this class no longer holds either of them.
        ScreenCatalogue::withdraw(callingLinks::startCall);
        detail.reset();
        nav.reset();
        ContactScreenTest::TearDown();
    }

    // Replaces whatever was open with a new stack and a new detail screen. Pointers to views of an
    // earlier screen must not be used after a second open(). A null contact goes with NumberCalls
    // and a merged record, which then supplies the number.
    void open(const ContactNodePtr& contact, int type = 0, const RecordMegerNodePtr& rec = nullptr, bool fromCalling = false)
    {
        // The root below the detail makes the stack's size meaningful: two controllers while the
        // detail is open, one after it has closed itself.
        root = std::make_shared<ui::ViewController>();
        nav = showInStack<CustomNavigationController>(root);
        detail = std::make_shared<ContactDetailViewController>();
        // Contact, type, record and origin are all in place before the push, so the screen loads
        // its view with its final state.
        detail->setContactInfo(contact);
        detail->setDetailType(type);
        detail->setCallMegerRecord(rec);
        detail->setIsFromCalling(fromCalling);
        nav->pushViewController(detail, false);
        h->finishAnimations();
    }
    // Gives the cell of row i in the table's one tested section, or null if the cell there is of
    // another class.
    ContactDetailCell* row(int i)
    {
        return dynamic_cast<ContactDetailCell*>(detail->detailTable()->cellForRowAtIndexPath({0, i}));
    }
    // The summary as the table shows it now.
    ContactCallView* summary()
    {
        // The summary is made along with the table's content, so a reload is forced and settled
        // before the view is fetched. Otherwise a test could read texts from before the last
        // change.
        detail->detailTable()->reloadData();
        h->settle();
        return detail->callView();
    }
    // Searches the widgets of the whole window, since the sheet need not be a child of the
    // detail's view. Gives null when no sheet is up, and the last one found if there are several.
    ui::ActionSheet* sheet()
    {
        ui::ActionSheet* found = nullptr;
        for (QWidget* w : h->window().findChildren<QWidget*>())
            if (auto* s = dynamic_cast<ui::ActionSheet*>(w))
                found = s;
        return found;
    }

    // The requested calls in the order they were made; a test that expects no call checks that
    // this stays empty.
    QList<CallRequest> calls;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<CustomNavigationController> nav;
    std::shared_ptr<ContactDetailViewController> detail;
};

TEST_F(ContactDetail, RowsShowTheFormattedNumbersTheirRegionsAndLabels)
{
    const int id = add({person("三", "张", {mobile("+8613800138000"), {AddressBookLabel::kWork, "99999"}})})[0];
    open(engine().getOneContactByID(id));
    ASSERT_EQ(detail->detailTable()->numberOfRowsInSection(0), 2);
    // The country prefix is removed before the grouping. Had it stayed, phoneNumberAfterDeal would
    // give "+86-1380-0138-000".
    EXPECT_EQ(row(0)->phoneNumLab()->text(), QString("138-0013-8000"));
    EXPECT_EQ(row(0)->describeLab()->text(), QString("手机"));
    EXPECT_FALSE(row(0)->attributionLab()->text().isEmpty());
    EXPECT_NE(row(0)->attributionLab()->text(), QString("未知归属地"));
    // "99999" matches no region in the loaded table, so this row covers the fallback text, while
    // the row above must show a real region.
    EXPECT_EQ(row(1)->phoneNumLab()->text(), QString("999-99"));
    EXPECT_EQ(row(1)->describeLab()->text(), QString("工作"));
    EXPECT_EQ(row(1)->attributionLab()->text(), QString("未知归属地"));
    // person() takes the first name before the last name; the full name puts the last name first,
    // with a space between.
    EXPECT_EQ(detail->headView()->nameLab()->text(), QString("张 三"));
    EXPECT_TRUE(detail->headView()->addButton()->isHidden());
    EXPECT_FALSE(detail->headView()->commonButton()->isHidden());
    EXPECT_TRUE(detail->headView()->commonButton()->isSelected());  // not common
    auto* title = dynamic_cast<ui::Label*>(detail->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), Resources::localizedString("contact_detail_title"));
    EXPECT_TRUE(detail->footView()->shortcutbutton()->isEnabled());
}

// The number of phones decides the path: a single number is called straight away, while several
// open a sheet and the call waits for a choice. Both paths end in the same start-call request, so
// the two calls land in the same list.
TEST_F(ContactDetail, OneNumberIsCalledAtOnceSeveralAreOffered)
{
    const QList<int> ids = add({person("Anna", "", {mobile("10086")}),
                                person("Bob", "", {mobile("10010"), mobile("10000"), mobile("95555")})});
    open(engine().getOneContactByID(ids[0]));
    detail->makeCallForContact();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, QString("10086"));
    EXPECT_EQ(calls[0].calleeName, QString("Anna"));
    EXPECT_EQ(calls[0].calleeRecordID, ids[0]);
    EXPECT_EQ(analytics->events().last(), QString("ContactDetail_click_callButton"));

    open(engine().getOneContactByID(ids[1]));
    detail->makeCallForContact();
    h->finishAnimations();
    ui::ActionSheet* s = sheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tag(), ContactDetailViewController::kChooseNumberSheetTag);
    // Three numbers and the cancel button make four. The numbers keep the contact's order from
    // index 0, so cancel has index 3 and a button's index is also the index of its number.
    ASSERT_EQ(s->numberOfButtons(), 4);
    EXPECT_EQ(s->buttonTitleAtIndex(0), QString("10010"));
    EXPECT_EQ(s->buttonTitleAtIndex(2), QString("95555"));
    EXPECT_EQ(s->cancelButtonIndex(), 3);
    EXPECT_EQ(s->buttonTitleAtIndex(3), QString("取消"));
    // Index 1 is the second number, which shows that the choice reaches the request and not merely
    // the first number.
    s->clickButtonAtIndex(1);
    h->finishAnimations();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].calleePhone, QString("10000"));
}

// A contact without a name gets its first number as its full name. Passing that name on would
// label a call to the second number with the first one, so the request carries the dialled number
// as the name instead.
TEST_F(ContactDetail, ANamelessContactShowsTheNumberCalledAsTheName)
{
    const int id = add({person("", "", {mobile("10010"), mobile("10000")})})[0];
    const ContactNodePtr c = engine().getOneContactByID(id);
    // The fallback name must be the first number here, or the check below could not tell it from
    // the number dialled.
    ASSERT_EQ(c->getContactFullName(), QString("10010"));
    open(c);
    // Row 1 is picked because row 0 would give the same name with and without the special case.
    detail->didSelectRowAtIndexPath(detail->detailTable(), {0, 1});
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, QString("10000"));
    EXPECT_EQ(calls[0].calleeName, QString("10000"));
}

// The summary takes the day of the newest record and lists that day's calls. With two calls on 6
// May and one on 5 May, two lines are filled, the third stays empty and the button to the full
// history appears.
TEST_F(ContactDetail, TheSummaryShowsTheLatestDaysCallsOnly)
{
    const auto twoDays = merged("13812345678", -999,
                                {record(3, "13812345678", "2014-05-06:09:07:30", 61, 1),
                                 record(2, "13812345678", "2014-05-06:08:00:00", 0, 0),
                                 record(1, "13812345678", "2014-05-05:20:00:00", 3600, 1)});
    open(nullptr, ContactDetailViewController::NumberCalls, twoDays);
    ContactCallView* view = summary();
    ASSERT_TRUE(view);
    // The summary groups the number by dashes, while the head of the screen shows it as it was
    // stored.
    EXPECT_EQ(view->phoneLabel()->text(), QString("138-1234-5678"));
    EXPECT_EQ(view->dateLabel()->text(), QString("2014年05月06日"));
    // The label names are easy to mix up: holdingTimeLabel carries the time of day, cut to hours
    // and minutes, and callTimeLabel carries the duration.
    EXPECT_EQ(view->callLabelOne()->holdingTimeLabel()->text(), QString("09:07"));
    EXPECT_EQ(view->callLabelOne()->callTimeLabel()->text(), QString("1分1秒"));
    // This call lasted zero seconds, for which callDurationText gives an empty text; its time of
    // day is still shown.
    EXPECT_EQ(view->callLabelTwo()->callTimeLabel()->text(), QString());
    EXPECT_EQ(view->callLabelTwo()->holdingTimeLabel()->text(), QString("08:00"));
    EXPECT_TRUE(view->callLabelThree()->holdingTimeLabel()->text().isEmpty());
    EXPECT_FALSE(view->callDetailButton()->isHidden());
    EXPECT_FALSE(detail->headView()->addButton()->isHidden());
    EXPECT_EQ(detail->headView()->nameLab()->text(), QString("13812345678"));
    EXPECT_EQ(row(0)->describeLab()->text(), QString("电话"));

    // Both records fall on the same day and fit in the summary, so there is nothing more to open
    // and the history button is hidden.
    const auto oneDay = merged("10086", -999,
                               {record(5, "10086", "2014-05-06:10:00:00", 5), record(4, "10086", "2014-05-06:09:00:00", 7)});
    open(nullptr, ContactDetailViewController::NumberCalls, oneDay);
    view = summary();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->callLabelTwo()->callTimeLabel()->text(), QString("7秒"));
    EXPECT_TRUE(view->callDetailButton()->isHidden());
}

// The screen listens for "CallRecordRefresh" and must tell its own calls from others, as the
// notification is not addressed to a particular screen. A match is added to the merged record
// itself, which the test shares by pointer and can therefore inspect.
TEST_F(ContactDetail, ANewCallJoinsTheSummaryOnlyWhenItIsTheContacts)
{
    const QList<int> ids = add({person("Anna", "", {mobile("10086")}), person("Bob", "", {mobile("10010")})});
    const auto rec = merged("10086", ids[0], {record(1, "10086", "2014-05-06:09:00:00", 5, 1, ids[0])});
    open(engine().getOneContactByID(ids[0]), ContactDetailViewController::ContactCalls, rec);
    // The record travels as a shared pointer inside a QVariant under the key "Record"; the screen
    // finds it by that key.
    auto post = [](const ContactRecordNodePtr& r) {
        NotificationCenter::defaultCenter().post("CallRecordRefresh", nullptr,
                                                 {{"Record", QVariant::fromValue(r)}});
    };
    // Bob's call differs in both number and contact, so it must leave Anna's list at one entry.
    post(record(2, "10010", "2014-05-06:10:00:00", 9, 1, ids[1]));
    h->settle();
    EXPECT_EQ(rec->lastRecordList().size(), 1);
    post(record(3, "10086", "2014-05-06:11:00:00", 9, 1, ids[0]));
    h->settle();
    ASSERT_EQ(rec->lastRecordList().size(), 2);
    // The new call took the first line, ahead of the one at 09:00: records are joined at the
    // front, which keeps the list newest first.
    EXPECT_EQ(summary()->callLabelOne()->holdingTimeLabel()->text(), QString("11:00"));
}

// The same method marks and unmarks. The button's selected state runs against intuition: selected
// means not common, so it turns unselected once the contact has been marked.
TEST_F(ContactDetail, MarkingAsCommonWaitsForTheEnginesConfirmation)
{
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    open(engine().getOneContactByID(id));
    ui::Button* common = detail->headView()->commonButton();
    EXPECT_TRUE(common->isSelected());
    detail->addToCommonContact();
    h->settle();
    // Once the engine has confirmed, the pending flag must be cleared and the button enabled
    // again, or the contact could not be unmarked afterwards.
    EXPECT_FALSE(detail->isAddingCommon());
    EXPECT_TRUE(detail->isCommonContact());
    EXPECT_FALSE(common->isSelected());
    EXPECT_TRUE(common->isEnabled());
    // The box is attached to the navigation controller's view, so looking it up on the detail's
    // own view would not be the same search.
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(nav->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), ui::HUDMode::Success);
    EXPECT_EQ(hud->labelText(), QString("已添加为常用联系人"));
    EXPECT_EQ(analytics->events().last(), QString("ContactDetail_click_mark"));
    // Lets the time of the first message pass before the second tap, which takes the mark away
    // again.
    h->advance(1500);

    detail->addToCommonContact();
    h->settle();
    EXPECT_FALSE(detail->isCommonContact());
    EXPECT_TRUE(common->isSelected());
}

// The two kinds of detail react differently when their contact disappears. A contact's own page
// has nothing left to show and pops itself; a call detail still has its history, so it stays but
// loses its number rows and its shortcut button.
TEST_F(ContactDetail, ADeletedContactClosesTheContactDetailButNotTheCallDetail)
{
    const QList<int> ids = add({person("Anna", "", {mobile("10086")}), person("Bob", "", {mobile("10010")})});
    open(engine().getOneContactByID(ids[0]));
    auto book = AddressBook::create();
    ASSERT_TRUE(book->removeRecord(ids[0]));
    ASSERT_TRUE(book->save());
    // Saving changes the address book; load() then has the engine read it again, and the open
    // screen follows the engine.
    load();
    h->finishAnimations();
    // Just the empty root is left.
    EXPECT_EQ(nav->viewControllers().size(), 1);

    const auto rec = merged("99999", ids[1], {record(1, "99999", "2014-05-06:09:00:00", 5, 1, ids[1])});
    open(engine().getOneContactByID(ids[1]), ContactDetailViewController::ContactCalls, rec);
    ASSERT_TRUE(book->removeRecord(ids[1]));
    ASSERT_TRUE(book->save());
    load();
    h->finishAnimations();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_FALSE(detail->footView()->shortcutbutton()->isEnabled());
    EXPECT_EQ(detail->detailTable()->numberOfRowsInSection(0), 0);
}

// The open screen is not told directly about the new contact: it recognises its own number when
// the engine has taken up the change. It then switches its type, adopts the contact's ID and
// writes that ID into the merged record in place of -999, so that the record and the screen agree.
TEST_F(ContactDetail, SavingTheNumberAsAContactTurnsTheNumberDetailIntoACallDetail)
{
    const auto rec = merged("13812345678", -999, {record(1, "13812345678", "2014-05-06:09:00:00", 5)});
    open(nullptr, ContactDetailViewController::NumberCalls, rec);
    const int id = add({person("New", "", {mobile("13812345678")})})[0];
    EXPECT_EQ(detail->detailType(), ContactDetailViewController::ContactCalls);
    EXPECT_EQ(detail->contactID(), id);
    EXPECT_EQ(rec->contactID(), id);
    EXPECT_TRUE(detail->headView()->addButton()->isHidden());
    EXPECT_FALSE(detail->headView()->commonButton()->isHidden());
    EXPECT_EQ(detail->headView()->nameLab()->text(), QString("New"));
}

TEST_F(ContactDetail, TheHeadsButtonStandsWithinTheScreen)
{
    // "添加联系人" on a number's details, "收藏联系人" on a contact's: the button, its picture and
    // its title lie inside the window's 320 points.
    const auto rec = merged("13812345678", -999, {record(1, "13812345678", "2014-05-06:09:00:00", 5)});
    open(nullptr, ContactDetailViewController::NumberCalls, rec);
    // Anna's number is not the one on the open screen, so adding her does not turn that number
    // detail into a call detail and its add button stays visible for the first round.
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    for (int round = 0; round < 2; ++round) {
        ui::Button* button = round == 0 ? detail->headView()->addButton() : detail->headView()->commonButton();
        SCOPED_TRACE(button->currentTitle().toStdString());
        ASSERT_FALSE(button->isHidden());
        // Frames are relative to the parent view, so the button's bounds are converted to window
        // coordinates before they are compared with the window's width.
        const QRectF inWindow = button->convertRect(button->bounds(), nullptr);
        // Leaves a margin of four points: the button must end at 316 or before.
        EXPECT_LE(inWindow.right(), 320 - 4) << "it runs off the right edge";
        const QFontMetricsF fm(button->titleFont());
        // The title starts after its left inset, which makes room for the picture; inset and text
        // width together must not exceed the button's width.
        EXPECT_LE(button->titleEdgeInsets().left + fm.horizontalAdvance(button->currentTitle()), inWindow.width())
            << "its title does not fit";
        if (round == 0)
            open(engine().getOneContactByID(id));
    }
}

// With the from-calling flag set, the screen is for looking up a number only: a tap on a row must
// not start a second call, and the invitation and its bar are hidden.
TEST_F(ContactDetail, DuringACallNumbersAreNotCalledAndTheBarIsHidden)
{
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    open(engine().getOneContactByID(id), 0, nullptr, true);
    EXPECT_TRUE(detail->inviteView()->isHidden());
    EXPECT_TRUE(detail->footView()->inviteButton()->isHidden());
    detail->didSelectRowAtIndexPath(detail->detailTable(), {0, 0});
    EXPECT_TRUE(calls.isEmpty());
}

// The full history covers the table within the same controller; it is not pushed. The screen
// therefore has to turn the ordinary way back into closing the history. Two ways are tried, the
// drag and backToExit(), and each must leave the stack at two controllers and the screenshot list
// as it was.
TEST_F(ContactDetail, TheFullHistoryTurnsBackOnADragBack)
{
    const QList<int> ids = add({person("Anna", "", {mobile("10086")})});
    QList<ContactRecordNodePtr> records;
    // Five calls on five days, 6 May down to 2 May, newest first. The summary would show just the
    // first, while the full list must hold all five.
    for (int i = 0; i < 5; ++i)
        records << record(10 - i, "10086", QString("2014-05-0%1:09:00:00").arg(6 - i), 5, 1, ids[0]);
    open(engine().getOneContactByID(ids[0]), ContactDetailViewController::ContactCalls, merged("10086", ids[0], records));
    // Kept as a baseline: opening the history adds one screenshot for the drag to reveal, and
    // closing it must take that one away again. A leftover would put the list out of step with the
    // stack.
    const int shots = nav->screenShotsList().size();
    detail->showCallDetail();
    h->finishAnimations();
    EXPECT_TRUE(detail->isShowingCallDetail());
    EXPECT_TRUE(detail->detailTable()->isHidden());
    ASSERT_TRUE(detail->fullCallDetailView());
    EXPECT_EQ(detail->fullCallDetailView()->dataList().size(), 5);
    // While this flag is set, a drag back must not pop the controller, since the history has to
    // close first.
    EXPECT_TRUE(nav->isNotBack());
    EXPECT_EQ(nav->screenShotsList().size(), shots + 1);
    EXPECT_TRUE(detail->navigationItem().rightBarButtonItem());

    // The drag-back that the navigation controller did not turn into a pop.
    nav->setIsNotBack(false);
    // The notification is what tells the screen about the drag; it answers by closing the history
    // and bringing the table back.
    NotificationCenter::defaultCenter().post(CustomNavigationController::kNavigationControllerBack);
    h->settle();
    EXPECT_FALSE(detail->isShowingCallDetail());
    EXPECT_FALSE(detail->detailTable()->isHidden());
    EXPECT_FALSE(detail->navigationItem().rightBarButtonItem());
    EXPECT_EQ(nav->screenShotsList().size(), shots);
    EXPECT_EQ(nav->viewControllers().size(), 2);

    detail->showCallDetail();
    h->finishAnimations();
    // On this path nobody has cleared the flag beforehand, so backToExit() must do it, or the
    // screen could no longer be dragged away.
    detail->backToExit();
    h->finishAnimations();
    EXPECT_FALSE(detail->isShowingCallDetail());
    EXPECT_FALSE(nav->isNotBack());
    EXPECT_EQ(nav->screenShotsList().size(), shots);
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

// Both message buttons open the system composer with the contact's numbers and the configured
// invitation text. Recipients lose the "+86" prefix. A contact without numbers still gets a
// composer, with no recipients, and a bare number is taken from the merged record.
TEST_F(ContactDetail, MessagesGoToTheContactsNumbersWithTheInvitationText)
{
    settings::shareTextSms.setValue("来用Pavo打电话");
    const QList<int> ids = add({person("Anna", "", {mobile("+8610086"), mobile("10010")}), person("Nobody", "", {})});
    open(engine().getOneContactByID(ids[0]));
    detail->sendMessageForContact();
    h->finishAnimations();
    // This local hides the fixture member of the same name, which the next test uses to switch
    // text messages off.
    auto* composer = dynamic_cast<ui::MessageComposeViewController*>(detail->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->recipients(), (QStringList{"10086", "10010"}));
    EXPECT_EQ(composer->body(), QString("来用Pavo打电话"));
    EXPECT_EQ(analytics->events().last(), QString("ContactDetail_click_sendMessage"));
    composer->cancel();
    h->finishAnimations();
    EXPECT_FALSE(detail->presentedViewController());

    open(engine().getOneContactByID(ids[1]));
    detail->displayInviteView();
    h->finishAnimations();
    composer = dynamic_cast<ui::MessageComposeViewController*>(detail->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->recipients().isEmpty());
    composer->cancel();
    h->finishAnimations();

    // There is no contact and the record list is empty, so the number can come only from the
    // merged record's phone number. The analytics event is also the call detail's one.
    open(nullptr, ContactDetailViewController::NumberCalls, merged("95555", -999, {}));
    detail->displayInviteView();
    h->finishAnimations();
    composer = dynamic_cast<ui::MessageComposeViewController*>(detail->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->recipients(), QStringList{"95555"});
    EXPECT_EQ(analytics->events().last(), QString("CallDetail_click_invite"));
    composer->cancel();
    h->finishAnimations();
}

// Each button has its own wording for the same condition, "发短信" and "发送短信", so the two messages
// are checked separately and no composer may open.
TEST_F(ContactDetail, WithoutTextMessagesBothButtonsSaySo)
{
    composer->setCanSendText(false);
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    open(engine().getOneContactByID(id));
    detail->sendMessageForContact();
    h->finishAnimations();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), QString("您的设备不支持发短信"));
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QString("确定"));
    // The first alert has to be gone before the second button is tried, because the count below
    // expects exactly one.
    alerts[0]->clickButtonAtIndex(0);
    h->finishAnimations();
    detail->displayInviteView();
    h->finishAnimations();
    alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), QString("您的设备不支持发送短信"));
    EXPECT_FALSE(detail->presentedViewController());
}

TEST_F(ContactDetail, WithTheInvitationSwitchedOffTheComposerOpensWithAnEmptyBody)
{
    // A package of its own: the packaged one but for the invitation's switch.
    const QString packaged = Resources::rootPath();
    QTemporaryDir package;
    ASSERT_TRUE(package.isValid());
    // Links the packaged entries into the temporary directory instead of copying them, and leaves
    // out the one file that is written anew below.
    for (const QFileInfo& entry : QDir(packaged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != "OEMConfigure.plist") {
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), package.filePath(entry.fileName())));
        }
    }
    QFile in(packaged + "/OEMConfigure.plist");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString plist = QString::fromUtf8(in.readAll());
    // Group 1 runs up to the opening string tag and group 2 is the closing one, with the single
    // "1" between them. The pattern expects ios_function_open to be the first key of its
    // dictionary.
    const QRegularExpression on(R"((<key>ios_reward_invite</key>\s*<dict>\s*<key>ios_function_open</key>\s*<string>)1(</string>))");
    const QRegularExpressionMatch m = on.match(plist);
    // Stops the test if the plist's layout no longer fits the pattern; otherwise it would run with
    // the invitation still switched on.
    ASSERT_TRUE(m.hasMatch());
    // Joins the text up to the end of group 1, a "0", and the text from group 2 on, so that one
    // character changes and the rest stays as packaged.
    plist = plist.left(m.capturedEnd(1)) + "0" + plist.mid(m.capturedStart(2));
    QFile out(package.filePath("OEMConfigure.plist"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(plist.toUtf8());
    // Closing flushes the text to disk before the resources are read from the new root.
    out.close();

    settings::shareTextSms.setValue("来用Pavo打电话");
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    Resources::setRootPath(package.path());
    // Resets the root path on every way out, including an early return from a failed assertion. It
    // is declared after the temporary directory and so is destroyed before it: the root never
    // points at a directory already removed.
    struct Restore {
        ~Restore() { Resources::setRootPath(QString()); }
    } restore;
    open(engine().getOneContactByID(id));
    for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(button);
        if (button == 0)
            detail->sendMessageForContact();
        else
            detail->displayInviteView();
        h->finishAnimations();
        auto* composer = dynamic_cast<ui::MessageComposeViewController*>(detail->presentedViewController());
        // A missing composer is recorded and the loop left before the pointer is used.
        EXPECT_TRUE(composer);
        if (!composer)
            break;
        EXPECT_EQ(composer->recipients(), QStringList{"10086"});
        EXPECT_TRUE(composer->body().isEmpty()) << composer->body().toStdString();
        composer->cancel();
        h->finishAnimations();
    }
}

// The icon is the logo scaled to 114 × 114 with a 30 × 30 badge drawn over it. The badge's top is
// at 114 - 30 = 84, its left edge at 0.
TEST_F(ContactDetail, TheShortcutIconCarriesTheBadgeInItsLowerLeftCorner)
{
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    open(engine().getOneContactByID(id));
    const QImage icon = detail->createContactDeskHeadImage();
    ASSERT_EQ(icon.size(), QSize(114, 114));
    const QImage base = ui::Image::named("vetsu_logo.png").pixmap().toImage().scaled(114, 114, Qt::IgnoreAspectRatio,
                                                                                     Qt::SmoothTransformation);
    const QImage badge = ui::Image::named("contact_shortcuts_default.png").pixmap().toImage().scaled(
        30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Each scaled on its own, not through the icon's painter: a probe, not a likeness.
    auto near = [](QRgb a, QRgb b) { return pavo::test::looksAlike(QColor::fromRgba(a), QColor::fromRgba(b), 23); };
    // Inside (0, 84, 30, 30) the badge; outside it the logo.
    EXPECT_TRUE(near(icon.pixel(15, 99), badge.pixel(15, 15)));
    // Icon pixel (15, 99) is badge pixel (15, 99 - 84). It must also differ from the logo there,
    // or the match above could come from the logo alone.
    EXPECT_FALSE(near(icon.pixel(15, 99), base.pixel(15, 99)));
    // These probes lie outside the badge: above its top at 84, right of its edge at 30, and near
    // the middle of the icon.
    EXPECT_TRUE(near(icon.pixel(15, 80), base.pixel(15, 80)));
    EXPECT_TRUE(near(icon.pixel(34, 99), base.pixel(34, 99)));
    EXPECT_TRUE(near(icon.pixel(60, 60), base.pixel(60, 60)));

    // The head data is the icon as PNG in base64 text. PNG is lossless, so decoding it must give
    // back the same picture.
    const QByteArray png = pavo_base64::decrypt_Base64Data(detail->createContactDeskHeadData().toLatin1());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(114, 114));
    EXPECT_TRUE(pavo::test::looksTheSame(decoded, icon));
}

// Follows the whole path from the number's sheet through the contact chooser to the edit screen,
// once cancelled and once saved.
TEST_F(ContactDetail, AddingTheNumberToAContactKeepsItsNumbersAndCancelChangesNothing)
{
    const int anna = add({person("Anna", "", {mobile("10086"), {AddressBookLabel::kWork, "10010"}})})[0];
    const auto rec = merged("13700000000", -999, {record(1, "13700000000", "2014-05-06:09:00:00", 5)});
    open(nullptr, ContactDetailViewController::NumberCalls, rec);
    // Cancel comes first on purpose: it must leave Anna with two numbers, so the saving round
    // starts from the same state and ends with three. A cancel that stored the number would show
    // up in the first round.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        detail->addContact();
        h->finishAnimations();
        ui::ActionSheet* s = sheet();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->tag(), ContactDetailViewController::kAddContactSheetTag);
        EXPECT_EQ(s->buttonTitleAtIndex(1), QString("添加到已有联系人"));
        s->clickButtonAtIndex(1);
        h->finishAnimations();
        auto* chooser = dynamic_cast<ContactListViewController*>(nav->topViewController());
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->myListType(), ContactListViewController::ChooseOne);
        // Anna is the sole contact, so she is row 0.
        chooser->didSelectRowAtIndexPath(chooser->contactListTable(), {0, 0});
        h->finishAnimations();
        auto* edit = dynamic_cast<PersonViewController*>(nav->topViewController());
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->isEditing());
        // The edit screen opens with the new number already appended after the stored ones; their
        // order and labels must not change.
        const QList<AddressBookPerson::LabeledValue> shown = edit->displayedPerson().phones;
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0], (AddressBookPerson::LabeledValue{"手机", "10086"}));
        EXPECT_EQ(shown[1], (AddressBookPerson::LabeledValue{"工作", "10010"}));
        EXPECT_EQ(shown[2], (AddressBookPerson::LabeledValue{AddressBookLabel::kMobile, "13700000000"}));
        // "完成" on the right saves and "取消" on the left discards; the title check makes sure that
        // the intended one was found.
        auto* button = dynamic_cast<ui::Button*>(save ? edit->navigationItem().rightBarButtonItem()
                                                      : edit->navigationItem().leftBarButtonItem());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->titleForState(ui::StateNormal), save ? QString("完成") : QString("取消"));
        button->sendActions(ui::ControlEvent::TouchUpInside);
        h->finishAnimations();
        load();
        h->finishAnimations();
        // Read through a newly created address book, so the check sees what was stored and not
        // what an open screen holds.
        const auto stored = AddressBook::create()->personWithRecordID(anna);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->phones.size(), save ? 3 : 2);
        // After either ending the engine must be free to load again, or it would stop following
        // changes to the address book.
        EXPECT_TRUE(engine().canLoadData());
    }
    // The number now belongs to Anna: the number's detail became her call detail.
    EXPECT_EQ(detail->detailType(), ContactDetailViewController::ContactCalls);
    EXPECT_EQ(detail->contactID(), anna);
    EXPECT_EQ(nav->topViewController(), detail.get());
}

TEST_F(ContactDetail, TheShortcutIsALauncherWithTheContactsNameAndIconThatOpensTheClientOnIt)
{
    QStringList opened;
    // Collects any address handed to the opener, to show that the shortcut is made without a
    // browser. The lambda refers to this local list, which is why the opener is withdrawn at the
    // end.
    DeskContactEngine::setUrlOpener([&](const QString& url) { opened << url; });
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    open(engine().getOneContactByID(id));
    const QString entryPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/applications/pavo-contact-%1.desktop").arg(id);
    // Removes an entry left by an earlier run, so that finding the file below proves this run
    // wrote it.
    QFile::remove(entryPath);
    detail->addShortcutForContact();
    DeskContactEngine& desk = engine().myDeskContactEngine();
    EXPECT_EQ(desk.contactID(), id);
    EXPECT_EQ(desk.mySchemName(), QString("pavossShortcut"));
    EXPECT_EQ(QString::fromUtf8(desk.headImageData()), detail->createContactDeskHeadData());
    EXPECT_TRUE(opened.isEmpty()) << "no browser on the desktop";
    EXPECT_EQ(analytics->events().last(), QString("ContactDetail_click_shortcut"));

    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entryPath.toStdString();
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // Returns what follows "key=" on the first matching line, or an empty string. The "=" is part
    // of the match, so "Name" does not pick up a localised "Name[...]" line.
    auto value = [&](const QString& key) {
        for (const QString& l : lines)
            if (l.startsWith(key + QLatin1Char('=')))
                return l.mid(key.size() + 1);
        return QString();
    };
    EXPECT_EQ(value("Name"), QString("Anna"));
    // The command line is split by the launcher's quoting rules and must give two arguments: this
    // program and the address that names the contact by ID.
    const QStringList exec = XdgApplications::splitExec(value("Exec"));
    ASSERT_EQ(exec.size(), 2);
    EXPECT_EQ(exec[0], QCoreApplication::applicationFilePath());
    EXPECT_EQ(exec[1], QStringLiteral("pavossShortcut://contact?id=%1").arg(id));
    QFile icon(value("Icon"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    // The launcher needs a picture file, so the base64 text has been decoded on the way: the file
    // holds the PNG bytes themselves.
    EXPECT_EQ(icon.readAll(), QByteArray::fromBase64(detail->createContactDeskHeadData().toLatin1()));
    // The screen says it is there, until the words are read: 12 characters, 1.72 s from when
    // the box is there (it fades in over 0.2 s).
    QPointer<ui::ProgressHUD> hud = ui::ProgressHUD::HUDForView(nav->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), QStringLiteral("已添加到桌面的应用程序中"));
    // 200 + 1720 - 1 = 1919 ms is the last moment at which the box must still stand; one
    // millisecond later it must be on its way out. The QPointer turns null if the box is deleted
    // while the time advances.
    h->advance(200 + 1720 - 1);
    EXPECT_TRUE(hud && !hud->isHiding()) << "gone before it could be read";
    h->advance(1);
    EXPECT_TRUE(!hud || hud->isHiding());
    h->finishAnimations();

    // Without a contact nothing is made.
    open(nullptr, ContactDetailViewController::NumberCalls, merged("95555", -999, {}));
    detail->addShortcutForContact();
    // -999 is the ID of a missing contact, so this is the file that would appear if the screen
    // made a shortcut without checking for one.
    EXPECT_FALSE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/applications/pavo-contact--999.desktop")));
    EXPECT_FALSE(detail->footView()->shortcutbutton()->isEnabled());
    DeskContactEngine::setUrlOpener(nullptr);
}

// Under the footer's invite and shortcut buttons the invitation tip's box stands whenever the
// hidden functions are on, with the server's headline or empty when there is none. With them
// off nothing stands there and the footer ends under its buttons.
TEST_F(ContactDetail, TheFootersTipBoxStandsWheneverTheHiddenFunctionsAreOn)
{
    const int id = add({person("Anna", "", {mobile("10086")})})[0];
    struct Case {
        bool hiddenFunctions;
        QString headline;
    };
    // The switch alone decides: the box stands, the footer at its full height, also without a
    // headline.
    const Case cases[] = {
        {true, QString()},
        {true, QStringLiteral("邀请好友得话费")},
        {false, QStringLiteral("邀请好友得话费")},
        {false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline.toStdString() + (c.hiddenFunctions ? " on" : " off"));
        // Both settings are in place before the screen opens, as the footer is laid out from them.
        settings::showHiddenFunction.setValue(c.hiddenFunctions);
        settings::smsHeadTitle.setValue(c.headline);
        open(engine().getOneContactByID(id));
        h->settle();
        ContactDetailFoortView* foot = detail->footView();
        const QImage picture = h->grab();
        // Where the tip box stands: below the buttons, across the footer.
        const QRectF buttons(foot->inviteButton()->mapTo(&h->window(), QPoint(0, 0)), foot->inviteButton()->size());
        const QRectF box(10, buttons.bottom() + 12, 300, 40);
        // The sampled area must end above the invitation bar; otherwise the bar's own pixels would
        // count and spoil the share of white.
        ASSERT_LE(box.bottom(), detail->inviteView()->mapTo(&h->window(), QPoint(0, 0)).y());
        // The share of pixels within 6 of white in that area. It separates the cases by what is
        // really drawn: below 0.2 with the box, above 0.99 without it.
        const double blank = pavo::test::UiHarness::share(picture, box, Qt::white, 6);
        EXPECT_EQ(foot->frame().size(),
                  QSizeF(320, c.hiddenFunctions ? ContactDetailViewController::kFooterWithTipHeight
                                                : ContactDetailViewController::kFooterHeight));
        if (c.hiddenFunctions) {
            EXPECT_LT(blank, 0.2);
            EXPECT_TRUE(foot->tipsView()->isVisible());
            EXPECT_EQ(foot->tipsView()->frame(), QRectF(0, 55, 320, 46));
            EXPECT_EQ(foot->tipsLabel()->frame(), QRectF(25, 8, 230, 30));
            // The headline is passed through as it is, so an empty one leaves an empty label
            // inside a box that still stands.
            EXPECT_EQ(foot->tipsLabel()->text(), c.headline);
        } else {
            EXPECT_GT(blank, 0.99);
            EXPECT_FALSE(foot->tipsView()->isVisible());
        }
        // Closes and releases the screen after each case, so the next one builds its footer from
        // the new settings.
        nav->popViewControllerAnimated(false);
        h->finishAnimations();
        detail.reset();
        nav.reset();
    }
    // Switches both settings off again, so no later test finds the tip box or its headline.
    settings::showHiddenFunction.setValue(false);
    settings::smsHeadTitle.setValue(QString());
}
