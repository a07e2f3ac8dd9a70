// The call starter: the network and QQ tests, the number for the subscriber's country, the
// name and record id, the dial mode, the daily direct-call tip and the ask sheet.
#include "CallingTestSupport.h"
#include "core/SettingKeys.h"

#include "platform/addressbook/AddressBookLabel.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"

using namespace calling_test;

namespace {

class CallWrapperTest : public CallingTest {
protected:
    // The sheet is an overlay of the window, not part of a call screen, so it is looked up there.
    // Null means that no sheet is showing.
    ui::ActionSheet* sheet()
    {
        for (QWidget* w : h.window().overlays())
            if (auto* s = dynamic_cast<ui::ActionSheet*>(w))
                return s;
        return nullptr;
    }
};

} // namespace

TEST_F(CallWrapperTest, TheDialModeFixesTheCallType)
{
    struct Row {
        QVariant mode;
        NetworkKind network;
        int type;  // 3: the ask sheet, no screen
    } rows[] = {
        {QVariant(), NetworkKind::LocalWifi, 0},      // missing reads as call-back
        {0, NetworkKind::LocalWifi, 0},
        {1, NetworkKind::Cellular, 1},
        {2, NetworkKind::LocalWifi, 1},              // direct on Wi-Fi
        {2, NetworkKind::Cellular, 0},               // call-back on a cellular network
        {5, NetworkKind::LocalWifi, 3},              // any other value asks
        {-1, NetworkKind::LocalWifi, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode.toString().toStdString() + " / " + std::to_string(int(r.network)));
        // Written by its key and not through the typed setting, so that an empty QVariant can
        // stand for a mode that was never saved.
        PublicFunction::setLocalIdDataValue(r.mode, settings::dialModeType.key());
        // Set before the call starts, because mode 2 chooses by it: Wi-Fi gives a direct call (1),
        // a cellular network a call-back (0).
        device->network_ = r.network;
        auto screen = call("13800138000");
        // Taken from the starter and not from the screen, because with the ask sheet there is a
        // request but no screen yet.
        const CallInfoNodePtr request = CallWrapper::shareCallWrapper().myCallInfoNode();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->calltype(), r.type);
        if (r.type == 3) {
            EXPECT_FALSE(screen) << "the sheet asks first";
            ASSERT_TRUE(sheet());
            // Cancelling must reset isCalling as well as close the sheet, since no call screen
            // exists that could reset it later.
            sheet()->clickButtonAtIndex(sheet()->cancelButtonIndex());
            h.finishAnimations();
            EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
            continue;
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->callInfo()->calltype(), r.type);
        // Each of the two views is hidden for exactly the other type, so one of them is on show
        // for both kinds of call.
        EXPECT_EQ(screen->callBackView()->isHidden(), r.type == 1);
        EXPECT_EQ(screen->directCallView()->isHidden(), r.type == 0);
        EXPECT_TRUE(CallWrapper::shareCallWrapper().isCalling());
        screen->clickHangupBtn();
        // The test lets go of its own pointer, and the short advance then gives the starter time
        // to drop its pointer to the closed screen.
        screen.reset();
        h.advance(100);
        EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
        EXPECT_FALSE(CallWrapper::shareCallWrapper().callViewController()) << "released once closed";
    }
}

TEST_F(CallWrapperTest, TheAskSheetSetsTheTypeOrCancels)
{
    // Modes 0, 1 and 2 each have a fixed meaning, so 3 falls under the other values that bring up
    // the sheet.
    settings::dialModeType.setValue(3);
    struct Row {
        // The button's index happens to equal the call type: 0 is "回拨" with type 0, 1 is "直拨" with
        // type 1. Reordering the buttons would break that match.
        int index;
        int type;
    } rows[] = {{0, 0}, {1, 1}};
    for (const Row& r : rows) {
        EXPECT_FALSE(call("13800138000"));
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->buttonTitleAtIndex(0), QStringLiteral("回拨"));
        EXPECT_EQ(sheet()->buttonTitleAtIndex(1), QStringLiteral("直拨"));
        EXPECT_EQ(sheet()->buttonTitleAtIndex(2), QStringLiteral("取消"));
        sheet()->clickButtonAtIndex(r.index);
        h.finishAnimations();
        // The call() above returned null because the sheet was still waiting. The screen is made
        // only after the choice, so it has to be fetched from the starter.
        auto screen = CallWrapper::shareCallWrapper().callViewController();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->callInfo()->calltype(), r.type);
        screen->clickHangupBtn();
        h.advance(100);
    }
}

TEST_F(CallWrapperTest, TheFirstDirectCallOfADayShowsTheTipInstead)
{
    // A saved date other than today's is what brings up the tip.
    settings::directCallDate.setValue("2025-12-31");
    auto screen = call("13800138000");
    EXPECT_FALSE(screen) << "the tip, not the call screen";
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    // The date is saved when the tip appears, not when its button is tapped, so the tip counts as
    // shown for today even before it is answered.
    EXPECT_EQ(settings::directCallDate.value(), today());
    CustomPointView* tip = tipView();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->tipTitle()->text(), QStringLiteral("温馨提示"));
    EXPECT_EQ(tip->backButton()->titleForState(ui::StateNormal), QStringLiteral("我知道了"));
    EXPECT_EQ(tip->frame(), h.window().bounds());

    // Its button takes it away and opens the call screen.
    h.tap(tip->backButton());
    h.settle();
    EXPECT_FALSE(tipView());
    screen = CallWrapper::shareCallWrapper().callViewController();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->callInfo()->calltype(), 1);
    EXPECT_TRUE(CallWrapper::shareCallWrapper().isCalling());
    screen->clickHangupBtn();
    h.advance(100);

    // The same day: the call screen at once; call-backs never show the tip.
    screen = call("13800138000");
    EXPECT_TRUE(screen);
    EXPECT_FALSE(tipView());
    screen->clickHangupBtn();
    h.advance(100);
    // The old date is put back so that a direct call would show the tip again. Its absence below
    // is then due to the call-back mode, which also leaves the date as it was.
    settings::directCallDate.setValue("2025-12-31");
    settings::dialModeType.setValue(0);
    screen = call("13800138000");
    EXPECT_TRUE(screen);
    EXPECT_FALSE(tipView());
    EXPECT_EQ(settings::directCallDate.value(), QStringLiteral("2025-12-31"));
}

TEST_F(CallWrapperTest, NoNetworkShowsTheAlertAndKeepsThePreviousRequest)
{
    device->network_ = NetworkKind::None;
    auto node = std::make_shared<CallInfoNode>();
    node->setCalleePhone("13800138000");
    // The stored request is emptied first. If it is still empty after the call was refused, the
    // new node never replaced it.
    CallWrapper::shareCallWrapper().setMyCallInfoNode(nullptr);
    CallWrapper::shareCallWrapper().initiatingCall(node);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].title, QStringLiteral(""));
    EXPECT_EQ(alerts->shown[0].content, QStringLiteral("当前网络不可用，Pavo需要连接网络才能拨打电话，请检查网络设置"));
    EXPECT_EQ(alerts->shown[0].cancel, QStringLiteral("确定"));
    EXPECT_TRUE(alerts->shown[0].confirm.isEmpty());
    EXPECT_FALSE(CallWrapper::shareCallWrapper().myCallInfoNode());
    EXPECT_FALSE(CallWrapper::shareCallWrapper().callViewController());
    EXPECT_EQ(node->calleePhone(), QStringLiteral("13800138000"));
}

TEST_F(CallWrapperTest, AQQSubscriberWhoMustBindStopsSilently)
{
    // The silent stop is set up by four settings together: no mobile number, a QQ login, the
    // feature switch on and the binding tip still due. The second half of the test turns off the
    // switch alone, and the call goes through.
    settings::mobile.setValue("");
    settings::qqLoginFlag.setValue(true);
    settings::showHiddenFunction.setValue(true);
    settings::qqBindTipNeedShow.setValue(true);
    EXPECT_FALSE(call("13800138000"));
    EXPECT_TRUE(alerts->shown.empty());
    // Without the feature switch the call goes ahead.
    settings::showHiddenFunction.setValue(false);
    EXPECT_TRUE(call("13800138000"));
}

TEST_F(CallWrapperTest, TheNumberIsPutInTheSubscribersCountryForm)
{
    // Two directions are covered. The subscriber's own code and the punctuation are removed, so
    // "+86 138-0013-8000" becomes "13800138000". For a subscriber of "+1" the code is added in its
    // 00 form: "00", "1" and "2025550123" give "0012025550123".
    struct Row {
        const char* country;
        const char* number;
        const char* dialled;
    } rows[] = {
        {"+86", "+86 138-0013-8000", "13800138000"},
        {"0086", "008613800138000", "13800138000"},
        {"0086", "13800138000", "13800138000"},      // never a country code in front
        {"+1", "2025550123", "0012025550123"},
        {"+1", "95013", "95013"},                    // the customer-service number stays
    };
    // Must be the same number as in the last row; the match is what keeps "95013" from getting
    // "001" in front.
    settings::customerPhone.setValue("95013");
    settings::dialModeType.setValue(0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        seed(settings::currentCountryCode.key(), r.country);
        auto screen = call(r.number);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->callInfo()->calleePhone(), QString::fromLatin1(r.dialled));
        screen->clickHangupBtn();
        h.advance(100);
    }
}

TEST_F(CallWrapperTest, TheNameComesFromTheAddressBookOrTheNumber)
{
    AddressBookPerson zhang;
    zhang.firstName = QStringLiteral("三");
    zhang.lastName = QStringLiteral("张");
    zhang.phones = {{AddressBookLabel::kMobile, "13800138000"}};
    {
        auto book = AddressBook::create();
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->addRecord(zhang));
        ASSERT_TRUE(book->save());
    }
    ContactManager& contacts = ContactManager::shareInstance();
    // Loading runs in the background, so the order matters: start it, wait until the engine is
    // idle, then settle so that the results reach the main thread before the lookup.
    contacts.loadAllContact();
    contacts.waitUntilIdle();
    h.settle();
    ASSERT_TRUE(contacts.contactInfoWithPhone("13800138000"));
    // The id is read back from the loaded contact instead of being assumed, and the rows below
    // compare against it.
    const int zhangID = contacts.contactInfoWithPhone("13800138000")->contactID();
    const QString zhangName = contacts.contactInfoWithPhone("13800138000")->getContactFullName();

    settings::dialModeType.setValue(0);
    seed(PublicFunction::userKey("1001", "kUserDefaultZone"), "755");
    // An id of -1 with a name keeps both as given, and without a name it leads to a lookup. An id
    // of -999 is looked up even when a name is given, and -999 is also the result when no contact
    // matches.
    struct Row {
        const char* number;
        QString name;
        int id;
        QString shownName;
        int shownID;
    } rows[] = {
        {"13800138000", QStringLiteral("老张"), -1, QStringLiteral("老张"), -1},  // a given name stays
        {"13800138000", QStringLiteral("老张"), -999, zhangName, zhangID},  // -999 is looked up
        {"13800138000", QString(), -1, zhangName, zhangID},
        {"13900139000", QString(), -1, QStringLiteral("13900139000"), -999},
        {"8613912345678", QString(), -1, QStringLiteral("13912345678"), -999},   // "86" goes
        {"013912345678", QString(), -1, QStringLiteral("13912345678"), -999},    // the leading 0 goes
        {"83456789", QString(), -1, QStringLiteral("75583456789"), -999},        // the area code comes
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        auto screen = call(r.number, r.name, r.id);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->callInfo()->calleeName(), r.shownName);
        EXPECT_EQ(screen->callInfo()->calleeRecordID(), r.shownID);
        EXPECT_EQ(screen->callBackName()->text(), r.shownName);
        screen->clickHangupBtn();
        h.advance(100);
    }
}

TEST_F(CallWrapperTest, DisplayTextOfANumberOfNoContact)
{
    const QString zoneKey = PublicFunction::userKey("1001", "kUserDefaultZone");
    // The steps can add up: "08613800138000" loses its 0 and then its 86. An area code is added
    // only to a local number of a Chinese account with a saved zone, so "83456789" with "755"
    // becomes "75583456789" and otherwise stays.
    struct Row {
        const char* number;
        bool china;
        const char* zone;
        const char* text;
    } rows[] = {
        {"138-0013-8000", true, "755", "13800138000"},
        {"013800138000", true, "", "13800138000"},        // 12 digits "01...": the 0 goes
        {"010800138000", true, "", "010800138000"},       // "010" is Beijing's area code
        {"8613800138000", true, "", "13800138000"},
        {"08613800138000", true, "", "13800138000"},
        {"008613800138000", true, "", "13800138000"},
        {"8613800", true, "", "8613800"},                 // short: kept
        {"83456789", true, "755", "75583456789"},
        {"83456789", true, "", "83456789"},
        {"83456789", false, "755", "83456789"},
        {"075583456789", true, "755", "075583456789"},    // starts with 0: already long-distance
        {"abc", true, "755", ""},                         // no digits stays empty
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        settings::isChinaAccount.setValue(r.china);
        // Seeded for every row, the empty zone included, so that the "755" of one row does not
        // carry over into the next.
        seed(zoneKey, QString::fromLatin1(r.zone));
        EXPECT_EQ(CallWrapper::dealZoneWithPhoneNumbe(QString::fromLatin1(r.number)), QString::fromLatin1(r.text));
    }
}

TEST_F(CallWrapperTest, EachCallScreenCountsAndAnnouncesItself)
{
    Posted tips("DialTipsInfoChanged");
    const QString key = PublicFunction::userKey("1001", "kUserCallExperienceValue");
    // Starting from 41 shows that the saved value is raised by one; a counter that began afresh
    // would not reach 42.
    PublicFunction::setLocalIdDataValue(QVariant::fromValue<qlonglong>(41), key);
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    // Checked while the call is still unanswered: opening the screen is what counts, not a
    // successful talk.
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(key).toLongLong(), 42);
    EXPECT_EQ(tips.count(), 1);
}
