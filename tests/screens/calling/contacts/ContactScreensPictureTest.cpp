// The contact screens as drawn: pictures of each (written to $PAVO_TEST_ARTIFACTS or the
// temporary folder, /pavo-contact-screens/), and checks that what should be drawn is.
#include "ContactScreensTestSupport.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "ui/MessageComposeViewController.h"

#include <QDir>

using namespace cstest;

namespace {

// Called for each picture rather than once in a set-up step: mkpath also succeeds when the folder
// is already there, so repeating it does no harm.
QString pictureFolder()
{
    QString base = qEnvironmentVariable("PAVO_TEST_ARTIFACTS");
    // An unset variable reads as an empty string, so unset and set-to-nothing both end in the
    // temporary folder.
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + "/pavo-contact-screens";
    QDir().mkpath(dir);
    return dir;
}

// The share of a rectangle that is not the background colour (something is drawn there).
double inked(const QImage& image, const QRectF& rect, const QColor& background)
{
    // One minus the background's share: 0 for a patch of plain background, 1 for a patch with none
    // of it.
    return 1.0 - pavo::test::UiHarness::share(image, rect, background, 30);
}

} // namespace

class ContactScreensPicture : public ContactScreenTest {};

TEST_F(ContactScreensPicture, TheContactsTabDetailBackupAndComposer)
{
    // The names fall under five different index letters (Z, L, O, S and B), which the index check
    // below counts on. The ids come back in this order, so ids[0] is 张三 with his two numbers.
    const QList<int> ids = add({person("三", "张", {mobile("13812345678"), {AddressBookLabel::kWork, "01062345678"}}),
                                person("四", "李", {mobile("13912345678")}), person("娜娜", "欧阳", {mobile("13600000000")}),
                                person("Anna", "Smith", {mobile("+8613700000000")}), person("Bob", "", {mobile("10010")})});
    // Puts 张三 in the common section, which makes him row 0 of section 0 for the checks and the
    // selection below.
    markCommon({ids[0]});

    auto list = std::make_shared<ContactListViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    // The list stands second, at index 1, between empty screens that only fill the other tabs.
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), list, std::make_shared<ui::ViewController>(),
                              std::make_shared<ui::ViewController>()});
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    h->window().setRootViewController(nav);
    tabs->customTabBar();
    tabs->selectTabBarIndex(1);
    h->settle();
    h->finishAnimations();
    const QImage listPicture = h->grab();
    listPicture.save(pictureFolder() + "/contacts-tab.png");
    // The first row of the common section (张三) and the section index are drawn.
    ui::TableView* table = list->contactListTable();
    // The picture covers the whole window, so the row's rectangle has to leave the table's own
    // coordinates first.
    const QRectF firstRow = table->convertRect(table->rectForRowAtIndexPath({0, 0}), nullptr);
    // The patch is 60 by 28, or 1680 square points, and more than 84 of them must differ from
    // white. A blank row fails, while the exact shape of the letters does not matter.
    EXPECT_GT(inked(listPicture, QRectF(firstRow.x() + 10, firstRow.y() + 15, 60, 28), Qt::white), 0.05);
    // One title for each of the five letters, and two more besides.
    EXPECT_EQ(table->sectionIndexTitles().size(), 2 + 5);

    list->didSelectRowAtIndexPath(table, {0, 0});
    h->finishAnimations();
    h->grab().save(pictureFolder() + "/contact-detail.png");
    auto detail = std::dynamic_pointer_cast<ContactDetailViewController>(nav->viewControllers().last());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->detailTable()->numberOfRowsInSection(0), 2);
    // Back to the list without animation, so that the next screen is pushed over the same stack.
    nav->popViewControllerAnimated(false);
    h->finishAnimations();

    // A call history made by hand, one call wrapped in a merged node, so the detail screen needs
    // no call-record database.
    auto record = std::make_shared<ContactRecordNode>();
    record->setPhoneNum("13812345678");
    record->setContactID(ids[0]);
    record->setRecordDateString("2014-05-06:09:07:30");
    record->setRecordTotalTime(61);
    record->setRecordType(1);
    auto merged = std::make_shared<RecordMegerNode>();
    merged->setPhoneNumber("13812345678");
    merged->setContactID(ids[0]);
    merged->setLastDateString(record->recordDateString());
    merged->setLastRecordList({record});
    auto calls = std::make_shared<ContactDetailViewController>();
    // Contact, type and merged record are all set before the push, so the screen has them when it
    // is first shown.
    calls->setContactInfo(engine().getOneContactByID(ids[0]));
    calls->setDetailType(ContactDetailViewController::ContactCalls);
    calls->setCallMegerRecord(merged);
    nav->pushViewController(calls, false);
    h->finishAnimations();
    h->grab().save(pictureFolder() + "/contact-call-detail.png");
    nav->popViewControllerAnimated(false);
    h->finishAnimations();

    list->showContactBackupView();
    h->finishAnimations();
    h->grab().save(pictureFolder() + "/contact-backup.png");
    nav->popViewControllerAnimated(false);
    h->finishAnimations();

    composer->setMessageHandler(QString());
    auto sms = std::make_shared<ui::MessageComposeViewController>();
    sms->setRecipients({"13812345678", "01062345678"});
    sms->setBody("来用Pavo打电话吧");
    nav->presentViewController(sms, false);
    h->finishAnimations();
    h->grab().save(pictureFolder() + "/message-composer.png");
    sms->cancel();
    h->finishAnimations();
}
