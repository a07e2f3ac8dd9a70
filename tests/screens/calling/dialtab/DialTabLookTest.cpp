// What the dial tab looks like: the header, the plate, the results and the call log drawn
// where they belong. With PAVO_DIALTAB_PICTURES set, each state is also written as a PNG
// into the test artifacts folder for a person to look at.
#include "DialTabTestSupport.h"

#include "core/AdListInfoCenter.h"

#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/addressbookui/PeoplePickerViewController.h"
#include "screens/addressbookui/PersonViewController.h"
#include "screens/calling/contacts/CallDetailView.h"
#include "screens/calling/contacts/ContactCallView.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/SearchBar.h"
#include "ui/TextField.h"

using namespace dialtest;
using namespace ui;
using pavo::test::UiHarness;

namespace {

class DialTabLook : public DialTabTest {
protected:
    void SetUp() override
    {
        DialTabTest::SetUp();
        importVCard();
        h.clock().setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()));
    }
    QImage picture(const QString& name)
    {
        h.finishAnimations();
        if (qEnvironmentVariableIsSet("PAVO_DIALTAB_PICTURES"))
            h.savePng(QStringLiteral("dialtab-") + name);
        return h.grab();
    }
    void addRecord(int contactID, const QString& number, const QString& date)
    {
        ContactRecordNode r;
        r.setContactID(contactID);
        r.setPhoneNum(number);
        r.setRecordDateString(date);
        r.setRecordTotalTime(61);
        ASSERT_TRUE(contacts().myRecordEngine().insertOneRecord(&r));
    }
};

} // namespace

TEST_F(DialTabLook, HeaderPlateAndCallList)
{
    addRecord(idOf(QStringLiteral("张三")), QStringLiteral("13812345678"), QStringLiteral("2026-03-10:09:05:00"));
    addRecord(idOf(QStringLiteral("张三")), QStringLiteral("13812345678"), QStringLiteral("2026-03-09:09:05:00"));
    addRecord(idOf(QStringLiteral("Anna Smith")), QStringLiteral("13600002222"), QStringLiteral("2026-03-03:18:30:00"));
    addRecord(-999, QStringLiteral("95555"), QStringLiteral("2013-05-05:10:00:00"));
    DialTabs t(h);
    const QImage shot = picture(QStringLiteral("call-list"));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, {160, 3}), rgb(48, 119, 205)));  // the header
    // The plate rests on the tab bar; its number row shows the placeholder.
    const QRectF plate = t.plate()->convertRect(t.plate()->bounds(), nullptr);
    EXPECT_EQ(plate.bottom(), 431);
    EXPECT_GT(UiHarness::share(shot, QRectF(0, plate.top() + 60, 320, 150), Qt::white, 30), 0.5);
    // Call-log rows above the plate: the first row's background is white.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, {300, 47}), Qt::white, 20));

    // Editing, with the plate away: the header's clear button beside "完成".
    t.dial->showDialPlate(false);
    h.tap(t.dial->editBtn());
    const QImage editing = picture(QStringLiteral("call-list-editing"));
    EXPECT_FALSE(t.dial->emptyBtn()->isHidden());
    const QRectF empty = t.dial->emptyBtn()->convertRect(t.dial->emptyBtn()->bounds(), nullptr);
    EXPECT_LT(UiHarness::share(editing, empty, rgb(48, 119, 205), 10), 0.9);  // a drawn button, not bare header
}

TEST_F(DialTabLook, ResultsAndTheRowsWithNoHit)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("54"));
    QImage shot = picture(QStringLiteral("results"));
    // The count banner at the top of the results.
    const QRectF banner = t.dial->tipsView()->convertRect(t.dial->tipsView()->bounds(), nullptr);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, banner.topLeft() + QPointF(3, 3)), rgb(48, 119, 205)));
    // Matched text in the match colour somewhere in the first row.
    const QRectF row0 = QRectF(banner.left(), banner.bottom(), 320, 38);
    EXPECT_GT(UiHarness::share(shot, row0, rgb(248, 79, 33), 40), 0.002);

    t.type(h, QStringLiteral("999"));
    picture(QStringLiteral("no-hits"));
    // A long number stays on its line, left of the clear button.
    t.type(h, QStringLiteral("0123456789012345"));
    const QImage longNumber = picture(QStringLiteral("long-number"));
    const QRectF label = t.plate()->phoneNumberLab()->convertRect(t.plate()->phoneNumberLab()->bounds(), nullptr);
    const QRectF clear = t.plate()->clearBtn()->convertRect(t.plate()->clearBtn()->bounds(), nullptr);
    EXPECT_LE(label.right(), clear.left() + 1);
    t.dial->showDialPlate(false);
    picture(QStringLiteral("no-hits-plate-away"));
}

TEST_F(DialTabLook, TheLastHitScrollsIntoSightAboveTheTabBar)
{
    // More hits than the content area holds.
    auto book = AddressBook::create();
    for (int i = 0; i < 24; ++i) {
        AddressBookPerson p;
        p.firstName = QStringLiteral("Row %1").arg(i);
        p.phones.append({QStringLiteral("mobile"), QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0'))});
        ASSERT_TRUE(book->addRecord(p));
    }
    ASSERT_TRUE(book->save());
    loadContacts();
    DialTabs t(h);
    t.type(h, QStringLiteral("1390000"));
    ASSERT_EQ(t.dial->searchResult().size(), 24);
    // The plate put away (a drag on the results does it): the results scrolled to their end.
    t.dial->showDialPlate(false);
    h.finishAnimations();
    TableView* table = t.dial->contactSeacrchTable();
    table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->bounds().height())));
    const QImage shot = picture(QStringLiteral("results-at-their-end"));
    // The tab bar starts where the dial screen's own area ends.
    const double tabBarTop = t.dial->viewProps()->convertRect(t.dial->viewProps()->bounds(), nullptr).bottom();
    TableViewCell* last = table->cellForRowAtIndexPath({0, 23});
    ASSERT_TRUE(last) << "the last hit is not laid out at the end of the results";
    const QRectF row = last->convertRect(last->bounds(), nullptr);
    EXPECT_LE(row.bottom(), tabBarTop) << "the last hit stays under the tab bar: its row ends at " << row.bottom();
    // Its row is drawn: the name's ink in the picture, above the tab bar.
    const QRectF seen = row.intersected(QRectF(0, 0, 320, tabBarTop));
    EXPECT_GT(seen.height(), 30);
    EXPECT_GT(1.0 - UiHarness::share(shot, seen, Qt::white, 40), 0.01) << "nothing of the last hit is drawn";
}

TEST_F(DialTabLook, EmptyCallList)
{
    // The empty log's picture stands whole in what the plate and the ad strip leave of the
    // log, or not at all: never a part of it peeking between them.
    for (bool withAd : {false, true}) {
        SCOPED_TRACE(withAd ? "with the ad strip" : "without ads");
        if (withAd) {
            QVariantMap ad{{QStringLiteral("adid"), 7}, {QStringLiteral("img"), QStringLiteral("http://127.0.0.1/a.png")}};
            ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{QStringLiteral("000001"), QVariantList{ad}}}));
            ScreenCatalogue::offer(callingLinks::adStrip, [](const QRectF& frame, const QString&) {
                auto* strip = new View(frame);
                strip->setBackgroundColor(rgb(244, 128, 36));
                return strip;
            });
        }
        DialTabs t(h);
        picture(withAd ? QStringLiteral("empty-call-list-ad") : QStringLiteral("empty-call-list"));
        ImageView* empty = t.dial->myCallListController()->tipsView();
        const QRectF plate = t.plate()->convertRect(t.plate()->bounds(), nullptr);
        const QRectF strip = t.dial->adView()->isHidden() ? QRectF()
                                                          : t.dial->adView()->convertRect(t.dial->adView()->bounds(), nullptr);
        const QRectF shown = empty->convertRect(empty->bounds(), nullptr);
        if (!withAd) {
            EXPECT_FALSE(empty->isHidden()) << "room enough above the plate";
        }
        if (!empty->isHidden()) {
            EXPECT_FALSE(shown.intersects(plate)) << "under the plate";
            EXPECT_FALSE(shown.intersects(strip)) << "under the ad strip";
        }
        t.dial->showDialPlate(false);
        picture(withAd ? QStringLiteral("empty-call-list-ad-plate-away") : QStringLiteral("empty-call-list-plate-away"));
        EXPECT_FALSE(empty->isHidden()) << "the whole log shows it";
        AdListInfoCenter::deleteAllAdInfo();
        ScreenCatalogue::withdraw(callingLinks::adStrip);
    }
}

TEST_F(DialTabLook, TheAddressBookScreensTheRowsWithNoHitOpen)
{
    DialTabs t(h);
    t.type(h, QStringLiteral("5550001"));
    t.dial->didSelectRowAtIndexPath(t.dial->contactSeacrchTable(), {0, 0});
    h.finishAnimations();
    auto* nav = dynamic_cast<NavigationController*>(t.dial->presentedViewController());
    ASSERT_TRUE(nav);
    QImage shot = picture(QStringLiteral("new-contact"));
    // The form's bar in the dial tab's blue, over a white form.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, {160, 3}), rgb(48, 119, 205), 30));
    EXPECT_GT(UiHarness::share(shot, QRectF(0, 100, 320, 300), Qt::white, 30), 0.4);
    dynamic_cast<NewPersonViewController*>(nav->topViewController())->cancel();
    h.finishAnimations();

    t.type(h, QStringLiteral("5550003"));
    t.dial->didSelectRowAtIndexPath(t.dial->contactSeacrchTable(), {0, 1});
    h.finishAnimations();
    auto* picker = dynamic_cast<PeoplePickerViewController*>(t.nav->topViewController());
    ASSERT_TRUE(picker);
    picture(QStringLiteral("chooser"));
    EXPECT_EQ(picker->shownPeople().size(), 6);
    h.tap(picker->searchBar()->textField());
    h.type(QStringLiteral("Anna"));
    ASSERT_EQ(picker->shownPeople().size(), 1);
    h.tap(picker->table()->cellForRowAtIndexPath({0, 0}));
    h.finishAnimations();
    ASSERT_TRUE(t.dial->existPersonController());
    picture(QStringLiteral("add-to-contact"));
}

TEST_F(DialTabLook, CallHistoryViews)
{
    auto record = [](const QString& number, int seconds, int type, const QString& date) {
        auto r = std::make_shared<ContactRecordNode>();
        r->setPhoneNum(number);
        r->setRecordTotalTime(seconds);
        r->setRecordType(type);
        r->setRecordDateString(date);
        r->setContactID(4);
        return r;
    };
    auto* summary = new ContactCallView();
    summary->phoneLabel()->setText(QStringLiteral("13812345678"));
    summary->dateLabel()->setText(QStringLiteral("2014年05月06日"));
    summary->holdingTime(QStringLiteral("2014-05-06:09:07:30"), QStringLiteral("1分2秒"), QStringLiteral("直拨"), 0);
    summary->holdingTime(QStringLiteral("2014-05-06:11:30:00"), QStringLiteral("59秒"), QStringLiteral("回拨"), 1);
    h.window().addSubview(summary);
    auto* detail = new CallDetailView(QRectF(0, 120, 320, 300),
                                      {record("13812345678", 3725, 1, "2014-05-06:09:07:30"),
                                       record("13812345678", 59, 0, "2014-05-05:21:15:00"),
                                       record("010-87654321", 0, 1, "2013-12-31:23:59:59")});
    h.window().addSubview(detail);
    h.settle();
    const QImage shot = picture(QStringLiteral("call-history"));
    // The summary's section picture behind its texts, the detail rows on white.
    EXPECT_FALSE(UiHarness::near(UiHarness::pixel(shot, {5, 90}), Qt::white, 5));
    EXPECT_GT(UiHarness::share(shot, QRectF(0, 120, 320, 165), Qt::white, 30), 0.6);
}
