// The dial screen over a real contact engine and address book (imported from a vCard of
// Chinese and Latin names): live results, the rows with no hit, calls, the number sheet,
// paste, tab switches, the plate's slide, the ad strip and the daily system message.
#include "DialTabTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "app/dialogs/SystemAlertView.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "platform/DeviceInfo.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/addressbookui/PeoplePickerViewController.h"
#include "screens/addressbookui/PersonViewController.h"
#include "screens/calling/dialtab/DialSearchContactCell.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "screens/common/ScreenLinks.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QPointer>

using namespace dialtest;
using namespace ui;

namespace {

class DialScreen : public DialTabTest {
protected:
    void SetUp() override
    {
        DialTabTest::SetUp();
        importVCard();
    }

    // The names of the results, in order.
    QStringList resultNames(const DialViewController& dial) const
    {
        QStringList out;
        for (const T9ContactRecord& r : dial.searchResult())
            out << r.strName();
        return out;
    }
    int rowOf(const DialViewController& dial, const QString& name) const { return int(resultNames(dial).indexOf(name)); }
    // Taps a result row (scrolled into view first).
    void tapRow(DialViewController& dial, int row)
    {
        TableView* table = dial.contactSeacrchTable();
        table->scrollToRowAtIndexPath({0, row}, ScrollPosition::Top, false);
        h.settle();
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell) << row;
        h.tap(cell, QPointF(60, cell->frame().height() / 2));
    }
    QStringList rowTexts(DialViewController& dial)
    {
        QStringList out;
        for (TableViewCell* c : dial.contactSeacrchTable()->visibleCells())
            out << c->textLabel()->text();
        return out;
    }
    // The dial pad's ad slot holds one ad (with a picture or without); `made` counts the
    // strips the screen makes for it.
    static void offerOneAd(bool withPicture, int& made)
    {
        QVariantMap ad{{QStringLiteral("adid"), 7}};
        if (withPicture)
            ad.insert(QStringLiteral("img"), QStringLiteral("http://127.0.0.1/a.png"));
        ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{QStringLiteral("000001"), QVariantList{ad}}}));
        ScreenCatalogue::offer(callingLinks::adStrip, [&made](const QRectF& frame, const QString&) {
            ++made;
            return new View(frame);
        });
    }
};

} // namespace

TEST_F(DialScreen, TypingNarrowsTheResultsDeletingWidensThemAndTheCallListReturns)
{
    DialTabs t(h);
    DialViewController& dial = *t.dial;
    EXPECT_TRUE(dial.contactSeacrchTable()->isHidden());
    EXPECT_FALSE(dial.myCallListController()->view()->isHidden());

    t.type(h, QStringLiteral("7"));
    const qsizetype one = dial.searchResult().size();
    EXPECT_GT(one, 1);
    EXPECT_FALSE(dial.contactSeacrchTable()->isHidden());
    EXPECT_TRUE(dial.myCallListController()->view()->isHidden());
    EXPECT_EQ(dial.tipsView()->tipsLab()->text(), QStringLiteral("找到%1个结果").arg(one));
    // The tab bar's call and contacts buttons while digits are typed and the plate is up.
    EXPECT_FALSE(t.tabs->dialButton()->isHidden());

    t.type(h, QStringLiteral("3"));  // "Pe"
    EXPECT_LT(dial.searchResult().size(), one);
    EXPECT_TRUE(resultNames(dial).contains(QStringLiteral("PeterBrown")));
    EXPECT_EQ(dial.t9pushKeyStr(), QStringLiteral("73"));

    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_EQ(dial.searchResult().size(), one);
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_EQ(dial.t9pushKeyStr(), QStringLiteral(""));
    EXPECT_TRUE(dial.contactSeacrchTable()->isHidden());
    EXPECT_FALSE(dial.myCallListController()->view()->isHidden());
    EXPECT_TRUE(t.tabs->dialButton()->isHidden());

    // Delete with nothing typed changes nothing.
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_EQ(dial.t9pushKeyStr(), QStringLiteral(""));
    t.type(h, QStringLiteral("2662"));
    EXPECT_EQ(resultNames(dial), QStringList{QStringLiteral("AnnaSmith")});
}

TEST_F(DialScreen, ResultCellsColourTheMatch)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("2662"));
    ASSERT_EQ(t.dial->searchResult().size(), 1);
    auto* cell = dynamic_cast<DialSearchContactCell*>(t.dial->contactSeacrchTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contactNameLab()->text(), QStringLiteral("AnnaSmith"));
    // A Latin name is its own pinyin, and the pinyin list comes before the name list: the
    // second line shows the name's pinyin with the typed letters coloured.
    EXPECT_EQ(t.dial->searchResult().at(0).searchGroup(), quint32(T9ContactRecord::GroupPinyin));
    EXPECT_EQ(cell->phoneNumberLab()->text(), QStringLiteral("AnnaSmith"));
    ASSERT_EQ(cell->phoneNumberLab()->textRuns().size(), 1);
    EXPECT_EQ(cell->phoneNumberLab()->textRuns()[0].start, 0);
    EXPECT_EQ(cell->phoneNumberLab()->textRuns()[0].length, 4);
    EXPECT_EQ(cell->phoneNumberLab()->textRuns()[0].colour, rgb(248, 79, 33));
    EXPECT_EQ(cell->accessoryType(), CellAccessory::DetailDisclosureButton);
    EXPECT_EQ(t.dial->contactSeacrchTable()->rowHeight(), 38);
}

TEST_F(DialScreen, DigitsThatMatchNothingOfferToCreateOrExtendAContact)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("99999"));
    EXPECT_TRUE(t.dial->searchResult().isEmpty());
    EXPECT_EQ(t.dial->tipsView()->tipsLab()->text(), QStringLiteral("找到0个结果"));
    EXPECT_EQ(t.dial->contactSeacrchTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowTexts(*t.dial), (QStringList{"新建联系人", "添加到已有联系人"}));
}

TEST_F(DialScreen, TooShortNumbersAreRefusedAndOthersGoToTheCallStarter)
{
    DialTabs t(h);
    t.dial->startCallWithPhoneNumber(QStringLiteral(""), QString(), -1);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("请输入要拨打的号码")});
    AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
    h.finishAnimations();

    t.type(h, QStringLiteral("1234"));
    h.tap(t.tabs->dialButton());  // the tab bar's call button
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("号码太短，请输入正确的号码")});
    AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
    h.finishAnimations();
    EXPECT_TRUE(calls.isEmpty());

    t.type(h, QStringLiteral("5"));
    h.tap(t.tabs->dialButton());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, QStringLiteral("12345"));
    EXPECT_TRUE(calls[0].calleeName.isNull());
    EXPECT_EQ(calls[0].calleeRecordID, -1);
    EXPECT_EQ(calls[0].calltype, 1);
    EXPECT_EQ(analytics->count(QStringLiteral("Dial_click_call")), 2);

    // Enter on the plate is the call button.
    t.plate()->setFocus();
    h.key(Qt::Key_Return);
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(DialScreen, WithoutARecorderTheRequestReachesTheCallStarter)
{
    // The program's own path: the group's call starter in place of the recording one, which
    // names the number from the address book and, in the asking dial mode, asks.
    registerCallingScreens();
    auto device = std::make_shared<FixedDeviceInfo>();
    device->network_ = NetworkKind::LocalWifi;
    DeviceInfo::install(device);
    settings::dialModeType.setValue(5);
    DialTabs t(h);
    t.type(h, QStringLiteral("13812345678"));
    h.tap(t.tabs->dialButton());
    const CallInfoNodePtr request = CallWrapper::shareCallWrapper().myCallInfoNode();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->calleePhone(), QStringLiteral("13812345678"));
    EXPECT_EQ(request->calleeName(), fullName(QStringLiteral("张三")));
    EXPECT_EQ(request->calleeRecordID(), idOf(QStringLiteral("张三")));
    EXPECT_EQ(request->calltype(), int(CallInfoNode::AskCallType));
    const auto sheets = viewsOf<ActionSheet>(&h.window());
    ASSERT_EQ(sheets.size(), 1);
    sheets.first()->clickButtonAtIndex(sheets.first()->cancelButtonIndex());
    h.finishAnimations();
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    CallWrapper::shareCallWrapper().setMyCallInfoNode(nullptr);
    PublicFunction::setLocalIdDataValue(QVariant(), settings::dialModeType.key());
    DeviceInfo::install(nullptr);
}

TEST_F(DialScreen, TheAssistantKeyOpensTheDialSettingsAndTheNumberIsGoneBehindThem)
{
    std::shared_ptr<ViewController> settings;
    ScreenCatalogue::offer(links::dialSettings, [&] { return settings = std::make_shared<ViewController>(); });
    DialTabs t(h);
    t.type(h, QStringLiteral("13"));
    t.key(h, DialPlateView::kAssistantKey);
    h.finishAnimations();
    ASSERT_TRUE(settings);
    EXPECT_EQ(t.nav->topViewController(), settings.get());
    EXPECT_EQ(analytics->count(QStringLiteral("Dial_click_dialAssistant")), 1);
    // The settings screen covered the dial screen: back on it, nothing is typed.
    t.nav->popViewControllerAnimated(false);
    h.finishAnimations();
    EXPECT_EQ(t.dial->t9pushKeyStr(), QString());
    EXPECT_TRUE(t.dial->contactSeacrchTable()->isHidden());

    // Without a settings screen in the build the key does nothing else.
    ScreenCatalogue::withdraw(links::dialSettings);
    t.key(h, DialPlateView::kAssistantKey);
    h.finishAnimations();
    EXPECT_EQ(t.nav->topViewController(), t.tabs.get());
    EXPECT_EQ(analytics->count(QStringLiteral("Dial_click_dialAssistant")), 2);
}

TEST_F(DialScreen, TheBalanceKeyOpensTheBalance)
{
    std::shared_ptr<ViewController> balance;
    ScreenCatalogue::offer(links::balance, [&] { return balance = std::make_shared<ViewController>(); });
    DialTabs t(h);
    h.tap(t.plate()->balanceBtn());
    h.finishAnimations();
    ASSERT_TRUE(balance);
    EXPECT_EQ(t.nav->topViewController(), balance.get());
    t.nav->popViewControllerAnimated(false);
    h.finishAnimations();

    // Without a balance screen in the build the key does nothing else.
    ScreenCatalogue::withdraw(links::balance);
    h.tap(t.plate()->balanceBtn());
    h.finishAnimations();
    EXPECT_EQ(t.nav->topViewController(), t.tabs.get());
}

TEST_F(DialScreen, ARowShowingANumberCallsThatNumberEvenForAContactWithSeveral)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("87654321"));  // 李四's Beijing number
    const int row = rowOf(*t.dial, QStringLiteral("李四"));
    ASSERT_GE(row, 0);
    tapRow(*t.dial, row);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, QStringLiteral("01087654321"));
    EXPECT_EQ(calls[0].calleeName, fullName(QStringLiteral("李四")));
    EXPECT_EQ(calls[0].calleeRecordID, idOf(QStringLiteral("李四")));
    EXPECT_EQ(analytics->count(QStringLiteral("Dial_click_cellCall")), 1);

    // The mobile is shown as the search cleaned it ("13912345678"); that number is called.
    calls.clear();
    t.dial->myDialPlateView()->clearAllInput();
    t.type(h, QStringLiteral("1391234"));
    tapRow(*t.dial, rowOf(*t.dial, QStringLiteral("李四")));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].calleePhone.endsWith(QStringLiteral("13912345678")));
}

TEST_F(DialScreen, APinyinRowOfAContactWithThreeNumbersOffersThemInASheet)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("54"));  // "Li" of LiSi
    const int row = rowOf(*t.dial, QStringLiteral("李四"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(t.dial->searchResult().at(row).searchGroup(), quint32(T9ContactRecord::GroupPinyin));
    tapRow(*t.dial, row);
    EXPECT_TRUE(calls.isEmpty());
    auto sheets = viewsOf<ActionSheet>(&h.window());
    ASSERT_EQ(sheets.size(), 1);
    ActionSheet* sheet = sheets.first();
    EXPECT_EQ(sheet->tag(), DialViewController::kNumberSheetTag);
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(3), QStringLiteral("取消"));
    const QString second = sheet->buttonTitleAtIndex(1);
    sheet->clickButtonAtIndex(1);
    h.finishAnimations();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, second);
    EXPECT_EQ(calls[0].calleeName, fullName(QStringLiteral("李四")));

    // Cancel calls nothing; callWithContactID offers the same sheet.
    t.dial->callWithContactID(idOf(QStringLiteral("李四")));
    sheets = viewsOf<ActionSheet>(&h.window());
    ASSERT_FALSE(sheets.isEmpty());
    sheets.last()->clickButtonAtIndex(3);
    h.finishAnimations();
    EXPECT_EQ(calls.size(), 1);
    t.dial->callWithContactID(idOf(QStringLiteral("张三")));  // one number: called at once
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].calleePhone, QStringLiteral("13812345678"));
    t.dial->callWithContactID(-999);
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(DialScreen, ThePlatesDetailButtonOpensTheContactFromTheDial)
{
    QList<ContactDetailRequest> opened;
    ScreenCatalogue::offer(callingLinks::contactDetail, [&](const ContactDetailRequest& r) {
        opened << r;
        return std::make_shared<ViewController>();
    });
    DialTabs t(h);
    t.type(h, QStringLiteral("2662"));
    t.dial->accessoryButtonTappedForRowWithIndexPath(t.dial->contactSeacrchTable(), {0, 0});
    h.finishAnimations();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isFromDial);
    ASSERT_TRUE(opened[0].contact);
    EXPECT_EQ(opened[0].contact->getContactFullName(), QStringLiteral("Anna Smith"));
    EXPECT_EQ(t.nav->viewControllers().size(), 2);
    EXPECT_EQ(analytics->count(QStringLiteral("Dial_click_cellDetail")), 1);
}

TEST_F(DialScreen, APastedNumberGoesIntoTheSearchAsBareDigits)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("99"));
    Pasteboard::setString(QStringLiteral("+86 138-1234-5678"));
    t.plate()->pasteNumber();
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral("13812345678"));
    EXPECT_EQ(t.plate()->phoneNumberLab()->text(), QStringLiteral("13812345678"));
    EXPECT_EQ(resultNames(*t.dial), QStringList{QStringLiteral("张三")});
    // And the search goes on from there.
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_EQ(resultNames(*t.dial), QStringList{QStringLiteral("张三")});
}

TEST_F(DialScreen, AVeryLongPasteStaysOneNumberTheSearchAndThePlateAgreeOn)
{
    // Clipboard text of any length: the plate, the screen and the search hold the same
    // digits, nothing matches past the search's limit, and a delete takes one digit back.
    DialTabs t(h);
    Pasteboard::setString(QString(50000, QLatin1Char('7')));
    t.plate()->pasteNumber();
    h.settle();
    EXPECT_EQ(t.dial->t9pushKeyStr(), QString(50000, QLatin1Char('7')));
    EXPECT_EQ(t.plate()->phoneNumberLab()->text(), t.dial->t9pushKeyStr());
    EXPECT_TRUE(t.dial->searchResult().isEmpty());
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_EQ(t.dial->t9pushKeyStr().size(), 49999);
    EXPECT_EQ(t.plate()->phoneNumberLab()->text(), t.dial->t9pushKeyStr());
}

TEST_F(DialScreen, AnotherTabClearsTheNumberAndTheCallListIsBackOnReturn)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("138"));
    t.tabs->selectTabBarIndex(1);
    h.finishAnimations();
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral(""));
    EXPECT_FALSE(t.plate()->isInput());
    t.tabs->selectTabBarIndex(0);
    h.finishAnimations();
    EXPECT_TRUE(t.dial->contactSeacrchTable()->isHidden());
    EXPECT_FALSE(t.dial->myCallListController()->view()->isHidden());
    EXPECT_TRUE(t.dial->isDialPlateShown());

    // A call screen closing clears it too, silently on the plate.
    t.type(h, QStringLiteral("138"));
    t.dial->clearInputInfo();
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral(""));
    EXPECT_FALSE(t.plate()->isInput());
    EXPECT_TRUE(t.dial->contactSeacrchTable()->isHidden());
}

TEST_F(DialScreen, TheDialTabSlidesThePlateOutAndInAndTheLastRequestWins)
{
    DialTabs t(h);
    const QRectF resting = t.dial->dialPlateRect();
    EXPECT_EQ(resting, QRectF(0, 431 - 225, 320, 225));
    EXPECT_EQ(t.plate()->frame(), resting);

    t.tabs->selectTabBarIndex(0);  // the selected dial tab tapped again
    h.finishAnimations();
    EXPECT_FALSE(t.dial->isDialPlateShown());
    EXPECT_TRUE(t.plate()->isHidden());
    EXPECT_TRUE(t.tabs->firstBtnFlag());  // a tap now opens it

    t.tabs->selectTabBarIndex(0);
    h.finishAnimations();
    EXPECT_TRUE(t.dial->isDialPlateShown());
    EXPECT_FALSE(t.plate()->isHidden());
    EXPECT_EQ(t.plate()->frame(), resting);

    // Closed and opened again before the slide ends: it stays open.
    t.dial->showDialPlate(false);
    h.advance(50);
    t.dial->showDialPlate(true);
    h.finishAnimations();
    EXPECT_FALSE(t.plate()->isHidden());
    EXPECT_EQ(t.plate()->frame(), resting);

    // Dragging the results puts it away.
    t.type(h, QStringLiteral("7"));
    t.dial->scrollViewDidEndDragging(t.dial->contactSeacrchTable(), false);
    h.finishAnimations();
    EXPECT_TRUE(t.plate()->isHidden());
    EXPECT_TRUE(t.tabs->dialButton()->isHidden());
}

TEST_F(DialScreen, KeysPastTheSearchLimitAreTakenBackWithoutUnsettlingTheSearch)
{
    auto book = AddressBook::create();
    AddressBookPerson p;
    p.firstName = QStringLiteral("Long");
    p.phones.append({QStringLiteral("mobile"), QStringLiteral("123456789012345")});
    ASSERT_TRUE(book->addRecord(p));
    ASSERT_TRUE(book->save());
    loadContacts();

    DialTabs t(h);
    t.type(h, QStringLiteral("123456789012345"));
    EXPECT_EQ(resultNames(*t.dial), QStringList{QStringLiteral("Long")});
    t.type(h, QStringLiteral("67"));  // 17 digits: more than the search keeps
    EXPECT_TRUE(t.dial->searchResult().isEmpty());
    t.key(h, DialPlateView::kDeleteKey);  // 16 digits, none of them a number of "Long"
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral("1234567890123456"));
    EXPECT_TRUE(t.dial->searchResult().isEmpty());
    t.key(h, DialPlateView::kDeleteKey);  // back to the 15 digits of the number
    EXPECT_EQ(resultNames(*t.dial), QStringList{QStringLiteral("Long")});
}

TEST_F(DialScreen, TheSearchRunsAgainWhenTheContactsAreReloaded)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("2662"));
    EXPECT_EQ(t.dial->searchResult().size(), 1);
    auto book = AddressBook::create();
    AddressBookPerson p;
    p.firstName = QStringLiteral("Anna");
    p.lastName = QStringLiteral("Bell");
    p.phones.append({QStringLiteral("mobile"), QStringLiteral("13900009999")});
    ASSERT_TRUE(book->addRecord(p));
    ASSERT_TRUE(book->save());
    loadContacts();  // the engine hears of the save, reloads and announces "searchLoadFinished"
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral("2662"));
    EXPECT_EQ(t.dial->searchResult().size(), 2);
    EXPECT_EQ(t.dial->contactSeacrchTable()->numberOfRowsInSection(0), 2);
}

TEST_F(DialScreen, TheAdStripShowsWhileNothingIsTyped)
{
    QVariantMap ad{{QStringLiteral("adid"), 7}, {QStringLiteral("img"), QStringLiteral("http://127.0.0.1/a.png")}};
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{QStringLiteral("000001"), QVariantList{ad}}}));
    QStringList made;
    ScreenCatalogue::offer(callingLinks::adStrip, [&](const QRectF& frame, const QString& type) {
        made << type;
        auto* strip = new View(frame);
        strip->setBackgroundColor(Qt::red);
        return strip;
    });
    DialTabs t(h);
    ASSERT_EQ(made, QStringList{QStringLiteral("000001")});
    EXPECT_TRUE(t.dial->bHaveAdvertise());
    EXPECT_FALSE(t.dial->adView()->isHidden());
    EXPECT_EQ(t.dial->adView()->frame(), QRectF(0, 0, 320, 143));
    EXPECT_EQ(t.dial->contactSeacrchTable()->frame().top(), 143);

    t.type(h, QStringLiteral("7"));
    EXPECT_TRUE(t.dial->adView()->isHidden());
    EXPECT_EQ(t.dial->contactSeacrchTable()->frame(), t.dial->myDialView()->bounds());
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_FALSE(t.dial->adView()->isHidden());
    EXPECT_EQ(t.dial->contactSeacrchTable()->frame().top(), 143);
    AdListInfoCenter::deleteAllAdInfo();
}

// With digits typed the results keep the screen when the plate comes back: the strip is made
// again but stays away, as it does while typing, so the first hits stand above the plate.
TEST_F(DialScreen, ThePlateComingBackOverTypedDigitsLeavesTheResultsInSight)
{
    int made = 0;
    ASSERT_NO_FATAL_FAILURE(offerOneAd(true, made));
    DialTabs t(h);
    t.type(h, QStringLiteral("7"));
    t.dial->showDialPlate(false);
    h.finishAnimations();
    t.dial->showDialPlate(true);
    h.finishAnimations();
    EXPECT_EQ(made, 2) << "the strip is made again as the plate comes up";
    EXPECT_TRUE(t.dial->adView()->isHidden());
    EXPECT_EQ(t.dial->contactSeacrchTable()->frame(), t.dial->myDialView()->bounds());
    // Back to no digits: the strip is there again over the call list.
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_FALSE(t.dial->adView()->isHidden());
    AdListInfoCenter::deleteAllAdInfo();
}

// The strip comes with the plate: each time the plate slides up, a new one as wide as the
// screen stands in the holder, whole, on the window (made inside the plate's slide, it is
// not part of the slide).
TEST_F(DialScreen, TheAdStripIsWholeEachTimeThePlateComesUp)
{
    QVariantMap ad{{QStringLiteral("adid"), 7}, {QStringLiteral("img"), QStringLiteral("http://127.0.0.1/a.png")}};
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{QStringLiteral("000001"), QVariantList{ad}}}));
    QList<QPointer<QWidget>> made;
    ScreenCatalogue::offer(callingLinks::adStrip, [&](const QRectF& frame, const QString&) {
        auto* strip = new View(frame);
        strip->setBackgroundColor(Qt::red);
        made << strip;
        return strip;
    });
    DialTabs t(h);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(made.size(), round + 1);
        QWidget* strip = made.last();
        ASSERT_TRUE(strip);
        EXPECT_EQ(viewOf(strip)->frame(), QRectF(0, 0, 320, 143));
        EXPECT_TRUE(strip->isVisible());
        const QRect shown(strip->mapTo(&h.window(), QPoint(0, 0)), strip->size());
        EXPECT_EQ(shown, QRect(t.dial->adView()->mapTo(&h.window(), QPoint(0, 0)), QSize(320, 143)));
        // Nothing lies over it: a tap on it is the strip's; the call log starts below it.
        QWidget* hit = h.window().childAt(shown.center());
        EXPECT_TRUE(hit == strip || strip->isAncestorOf(hit));
        EXPECT_EQ(t.dial->myCallListController()->view()->mapTo(&h.window(), QPoint(0, 0)).y(), shown.bottom() + 1);
        // The dial tab's button puts the plate away, and brings it up again.
        h.tap(t.tabs->tabBarButtons().at(0));
        h.finishAnimations();
        EXPECT_FALSE(t.dial->isDialPlateShown());
        EXPECT_EQ(viewOf(t.dial->myCallListController()->view())->frame(), t.dial->myDialView()->bounds())
            << "without the strip the log fills the content area";
        h.tap(t.tabs->tabBarButtons().at(0));
        h.finishAnimations();
        EXPECT_TRUE(t.dial->isDialPlateShown());
    }
    AdListInfoCenter::deleteAllAdInfo();
}

TEST_F(DialScreen, NoAdStripWithoutAnAdImage)
{
    int made = 0;
    ASSERT_NO_FATAL_FAILURE(offerOneAd(false, made));
    DialTabs t(h);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(t.dial->bHaveAdvertise());
    EXPECT_TRUE(t.dial->adView()->isHidden());
    AdListInfoCenter::deleteAllAdInfo();
}

// ---- the daily system message ----

namespace {

void storeMessage(const QString& target, int kind)
{
    auto m = std::make_shared<SysMessageObj>();
    m->setMsg_msgId(42);
    m->setMsg_title(QStringLiteral("通知"));
    m->setMsg_text(QStringLiteral("新的活动"));
    m->setMsg_time(QStringLiteral("2026-01-01 10:00:00"));
    m->setMsg_redirectPage(target);
    m->setMsg_redirectType(kind);
    m->setMsg_buttonTitle(QStringLiteral("去看看"));
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(m));
}

} // namespace

class DialSystemMessage : public DialScreen {
protected:
    void SetUp() override
    {
        DialScreen::SetUp();
        SysMessageConnection::deleteAllSysMessages();
        settings::showHiddenFunction.setValue(true);
        ScreenCatalogue::offer(shell::userIsLogined, [this] { return loggedIn; });
        ScreenCatalogue::offer(shell::localPageJumpWithUrl, [this](const QString& url, int type, const QString&) {
            jumps << QStringLiteral("page:%1:%2").arg(url).arg(type);
        });
        ScreenCatalogue::offer(shell::handleCommonJumpProtocol,
                               [this](const QString& target) { jumps << QStringLiteral("common:%1").arg(target); });
    }
    // The pop-ups on the window.
    QList<SystemAlertView*> popups() { return viewsOf<SystemAlertView>(&h.window()); }
    // Answers the pop-up as the subscriber does; it reports a second after it starts going.
    void answer(SystemAlertView* popup, bool go)
    {
        if (go)
            popup->goNext();
        else
            popup->cancelView();
        h.advance(SystemAlertView::kReportDelayMs + 50);
        h.finishAnimations();
    }
    bool loggedIn = true;
    QStringList jumps;
};

TEST_F(DialSystemMessage, ShowsTheNewestMessageOncePerDayOnTheDialTab)
{
    storeMessage(QStringLiteral("505"), 0);
    DialTabs t(h);
    t.dial->displaySystemMessageAlert();  // as the application delegate does once a message is stored
    h.finishAnimations();
    ASSERT_EQ(popups().size(), 1);
    SystemAlertView* popup = popups().first();
    EXPECT_EQ(popup, t.dial->messageAlertView());
    EXPECT_EQ(popup->noticeTitle(), QStringLiteral("通知"));
    EXPECT_EQ(popup->goPageIndex(), QStringLiteral("505"));
    EXPECT_EQ(popup->redirectType(), 0);
    // Shown again while it is up: refilled, not stacked.
    t.dial->showSystemMessage();
    EXPECT_EQ(popups().size(), 1);
    answer(popup, true);
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_FALSE(t.dial->messageAlertView());
    EXPECT_EQ(jumps, QStringList{QStringLiteral("page:505:0")});

    // The same day: no second pop-up.
    t.tabs->selectTabBarIndex(1);
    t.tabs->selectTabBarIndex(0);
    h.finishAnimations();
    t.dial->displaySystemMessageAlert();
    EXPECT_TRUE(popups().isEmpty());
    // The next day it shows again; closed without going, it goes nowhere.
    h.clock().advance(24 * 3600 * 1000LL);
    t.dial->displaySystemMessageAlert();
    h.finishAnimations();
    ASSERT_EQ(popups().size(), 1);
    answer(popups().first(), false);
    EXPECT_EQ(jumps.size(), 1);
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(DialSystemMessage, AMarkedUpMessageShowsItsWordsWithoutTheTags)
{
    auto m = std::make_shared<SysMessageObj>();
    m->setMsg_msgId(43);
    m->setMsg_text(QStringLiteral("<font color='red'>充值</font>送话费&lt限时&gt<img src='a.png' width='9' height='9'>"));
    m->setMsg_time(QStringLiteral("2026-01-01 10:00:00"));
    m->setMsg_redirectPage(QStringLiteral("515"));
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(m));
    DialTabs t(h);
    t.dial->displaySystemMessageAlert();
    h.finishAnimations();
    ASSERT_EQ(popups().size(), 1);
    EXPECT_EQ(popups().first()->noticeMsg(), QStringLiteral("充值送话费<限时> "));
}

TEST_F(DialSystemMessage, NeverWithoutATargetOrWithTargetZero)
{
    for (const QString& target : {QStringLiteral("0"), QStringLiteral("")}) {
        SysMessageConnection::deleteAllSysMessages();
        storeMessage(target, 0);
        DialTabs t(h);
        t.dial->displaySystemMessageAlert();
        EXPECT_TRUE(popups().isEmpty()) << target.toStdString();
        EXPECT_FALSE(t.dial->messageAlertView());
    }
    SysMessageConnection::deleteAllSysMessages();
    DialTabs t(h);
    t.dial->displaySystemMessageAlert();  // no message at all
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(DialSystemMessage, OnlyForALoggedInSubscriberWithTheSwitchOnAndOnTheDialTab)
{
    storeMessage(QStringLiteral("adspace://7"), 0);
    loggedIn = false;
    DialTabs t(h);
    t.dial->displaySystemMessageAlert();
    EXPECT_TRUE(popups().isEmpty());
    loggedIn = true;
    settings::showHiddenFunction.setValue(false);
    t.dial->displaySystemMessageAlert();
    EXPECT_TRUE(popups().isEmpty());
    settings::showHiddenFunction.setValue(true);
    t.tabs->selectTabBarIndex(2);
    h.finishAnimations();
    t.dial->displaySystemMessageAlert();
    EXPECT_TRUE(popups().isEmpty());
    // A screen pushed over the tabs.
    SysMessageConnection::deleteAllSysMessages();  // nothing on the way back to the tab
    t.tabs->selectTabBarIndex(0);
    h.finishAnimations();
    EXPECT_TRUE(popups().isEmpty());
    storeMessage(QStringLiteral("adspace://7"), 0);
    settings::systemAlertShowDate.setValue(QVariant());
    t.nav->pushViewController(std::make_shared<ViewController>(), false);
    t.dial->displaySystemMessageAlert();
    EXPECT_TRUE(popups().isEmpty());
    t.nav->popViewControllerAnimated(false);
    h.finishAnimations();
    ASSERT_EQ(popups().size(), 1);  // coming back into view on the dial tab shows it
    answer(popups().first(), true);  // an ad-space target of kind 0 goes through the common jump
    EXPECT_EQ(jumps, QStringList{QStringLiteral("common:adspace://7")});
}

// ---- adding the typed number to the address book ----

TEST_F(DialScreen, TheNewContactRowSavesAPersonWithTheTypedNumber)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("5550001"));
    tapRow(*t.dial, 0);
    h.finishAnimations();
    auto* nav = dynamic_cast<NavigationController*>(t.dial->presentedViewController());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->navigationBar()->barTintColor(), rgb(48, 119, 205));
    auto* editor = dynamic_cast<NewPersonViewController*>(nav->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->form()->valueFields(PersonFormView::Property::Phone).size(), 1);
    EXPECT_EQ(editor->form()->valueFields(PersonFormView::Property::Phone)[0]->text(), QStringLiteral("5550001"));
    h.tap(editor->form()->lastNameField());
    h.type(QStringLiteral("Neu"));
    h.tap(editor->doneButton());
    h.finishAnimations();
    EXPECT_FALSE(t.dial->presentedViewController());
    loadContacts();
    const ContactNodePtr saved = contacts().contactInfoWithPhone(QStringLiteral("5550001"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getContactFullName(), QStringLiteral("Neu"));
    // The editor covered the dial screen, which keeps no number; typed again, it finds the new contact.
    EXPECT_EQ(t.dial->t9pushKeyStr(), QStringLiteral(""));
    t.type(h, QStringLiteral("5550001"));
    EXPECT_EQ(resultNames(*t.dial), QStringList{QStringLiteral("Neu")});
}

TEST_F(DialScreen, CancellingTheNewContactSavesNothing)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("5550002"));
    tapRow(*t.dial, 0);
    h.finishAnimations();
    auto* nav = dynamic_cast<NavigationController*>(t.dial->presentedViewController());
    ASSERT_TRUE(nav);
    dynamic_cast<NewPersonViewController*>(nav->topViewController())->cancel();
    h.finishAnimations();
    EXPECT_FALSE(t.dial->presentedViewController());
    EXPECT_EQ(AddressBook::create()->personCount(), 6);
}

TEST_F(DialScreen, TheTypedNumberIsAddedToAChosenContact)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("5550003"));
    tapRow(*t.dial, 1);
    h.finishAnimations();
    auto* picker = dynamic_cast<PeoplePickerViewController*>(t.nav->topViewController());
    ASSERT_TRUE(picker);  // the address book's chooser: no contact list in this build
    h.tap(picker->searchBar()->textField());
    h.type(QStringLiteral("Anna"));
    ASSERT_EQ(picker->shownPeople().size(), 1);
    h.tap(picker->table()->cellForRowAtIndexPath({0, 0}));
    h.finishAnimations();

    auto card = t.dial->existPersonController();
    ASSERT_TRUE(card);
    EXPECT_EQ(t.nav->topViewController(), card.get());
    EXPECT_TRUE(card->isEditing());
    EXPECT_EQ(card->form()->properties(), QList<PersonFormView::Property>{PersonFormView::Property::Phone});
    const auto fields = card->form()->valueFields(PersonFormView::Property::Phone);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("13600002222"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("5550003"));
    // No number of hers waits selected for the next key to replace it: the chooser's search
    // field went with the chooser, and the keys went back to the window, not to her first
    // number as if Tab had been pressed.
    for (ui::TextField* f : fields)
        EXPECT_FALSE(f->hasSelectedText()) << f->text().toStdString();
    EXPECT_FALSE(t.nav->isNavigationBarHidden());
    auto* done = dynamic_cast<Button*>(card->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->titleForState(StateNormal), QStringLiteral("完成"));
    h.tap(done);
    h.finishAnimations();
    EXPECT_EQ(t.nav->topViewController(), t.tabs.get());
    const auto person = AddressBook::create()->personWithRecordID(idOf(QStringLiteral("Anna Smith")));
    ASSERT_TRUE(person);
    ASSERT_EQ(person->phones.size(), 2);
    EXPECT_EQ(person->phones[1].value, QStringLiteral("5550003"));
    EXPECT_EQ(person->phones[1].label, QStringLiteral("mobile"));
}

TEST_F(DialScreen, CancellingTheAddedNumberSavesNothing)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("5550004"));
    tapRow(*t.dial, 1);
    h.finishAnimations();
    auto* picker = dynamic_cast<PeoplePickerViewController*>(t.nav->topViewController());
    ASSERT_TRUE(picker);
    const auto people = picker->shownPeople();
    ASSERT_EQ(people.size(), 6);
    h.tap(picker->table()->cellForRowAtIndexPath({0, 0}));
    h.finishAnimations();
    auto card = t.dial->existPersonController();
    ASSERT_TRUE(card);
    h.tap(dynamic_cast<Button*>(card->navigationItem().leftBarButtonItem()));
    h.finishAnimations();
    EXPECT_EQ(t.nav->topViewController(), t.tabs.get());
    EXPECT_EQ(AddressBook::create()->personWithRecordID(people[0].recordID)->phones, people[0].phones);

    // Going back from the chooser pops it.
    t.type(h, QStringLiteral("5550004"));
    tapRow(*t.dial, 1);
    h.finishAnimations();
    ASSERT_TRUE(dynamic_cast<PeoplePickerViewController*>(t.nav->topViewController()));
    dynamic_cast<PeoplePickerViewController*>(t.nav->topViewController())->cancel();
    h.finishAnimations();
    EXPECT_EQ(t.nav->topViewController(), t.tabs.get());
}

TEST_F(DialScreen, TheLinkedContactChooserIsUsedWhenThereIsOne)
{
    callingLinks::ChooserAnswer answer;
    int listType = 0;
    ScreenCatalogue::offer(callingLinks::contactChooser, [&](int type, callingLinks::ChooserAnswer a) {
        listType = type;
        answer = a;
        return std::make_shared<ViewController>();
    });
    DialTabs t(h);
    t.type(h, QStringLiteral("5550005"));
    tapRow(*t.dial, 1);
    h.finishAnimations();
    EXPECT_EQ(listType, 2);
    ASSERT_TRUE(answer);
    answer(t.nav->topViewController(), {contacts().getOneContactByID(idOf(QStringLiteral("张三")))}, false);
    h.finishAnimations();
    auto card = t.dial->existPersonController();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->form()->valueFields(PersonFormView::Property::Phone).last()->text(), QStringLiteral("5550005"));
}
