// The tour's contact steps: the contacts tab with Chinese and Latin names under their index
// keys, a contact's detail screen, a backup to the local platform and its restore.
//
// Not built yet: the tour of ./run (the application delegate's issue) will call
// runContactSteps() with its own context once it exists. The context below is what these
// steps need of it; its names follow the screen-test harness (tap, type, advance, grab).
#include "contact/ContactManager.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/calling/ContactBackupViewController.h"
#include "screens/calling/ContactDetailHeadView.h"
#include "screens/calling/ContactDetailViewController.h"
#include "screens/calling/ContactListViewController.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

struct TourContext {
    virtual ~TourContext() = default;
    virtual void tap(QWidget* view) = 0;
    virtual void advance(qint64 ms) = 0;  // virtual time, events delivered
    virtual bool waitUntil(const std::function<bool()>& done, int realTimeoutMs) = 0;  // replies of the platform
    virtual void grab(const QString& stepName) = 0;                                  // the step's PNG
    virtual bool check(bool ok, const QString& what) = 0;                            // prints the outcome
    // The contacts tab (tab 1 of the tab bar, inside the root navigation stack).
    virtual void selectTab(int index) = 0;
    virtual ContactListViewController* contactsTab() = 0;
    virtual ui::NavigationController* rootNavigation() = 0;
};

namespace {

const char kTourCards[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:张;三;;;\r\nFN:张三\r\nTEL;TYPE=CELL:13812345678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:李;四;;;\r\nFN:李四\r\nTEL;TYPE=CELL:13912345678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:欧阳;娜娜;;;\r\nFN:欧阳娜娜\r\nTEL;TYPE=WORK:01062345678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Anna;;;\r\nFN:Anna Smith\r\nTEL;TYPE=CELL:+8613700000000\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Bob;;;\r\nFN:Bob\r\nTEL:10010\r\nEND:VCARD\r\n";

ui::AlertView* topAlert()
{
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

} // namespace

bool runContactSteps(TourContext& tour)
{
    auto& engine = ContactManager::shareInstance();

    // 1. The address book from a vCard of Chinese and Latin names, shown in the contacts tab.
    QTemporaryDir dir;
    const QString vcf = dir.filePath("tour.vcf");
    QFile f(vcf);
    if (!f.open(QIODevice::WriteOnly))
        return tour.check(false, "write the tour's vCard");
    f.write(kTourCards);
    f.close();
    if (!tour.check(engine.importVCardFile(vcf) == 5, "five cards imported"))
        return false;
    tour.waitUntil([&] { return engine.localContactCount() >= 5 && !engine.loadContactFlag(); }, 5000);
    tour.advance(1100);
    tour.selectTab(1);
    tour.advance(500);
    ContactListViewController* list = tour.contactsTab();
    const QStringList keys = list->contactSectionKeyList();
    bool ok = tour.check(keys.contains("A") && keys.contains("B") && keys.contains("L") && keys.contains("O") &&
                             keys.contains("Z"),
                         "index keys A, B, L, O, Z: " + keys.join(' '));
    auto namesUnder = [&](const QString& key) {
        QStringList names;
        for (const auto& c : list->contactDataDict().value(key))
            names << c->getContactFullName();
        return names;
    };
    ok &= tour.check(namesUnder("Z").contains("张三") && namesUnder("O").contains("欧阳娜娜") &&
                         namesUnder("A").contains("Anna Smith"),
                     "Chinese names under their pinyin keys, Latin under their letters");
    tour.grab("contacts-list");

    // 2. A contact's detail screen.
    const int zSection = int(keys.indexOf("Z")) + (list->commonContactList().isEmpty() ? 0 : 1);
    list->didSelectRowAtIndexPath(list->contactListTable(), {zSection, 0});
    tour.advance(500);
    auto* detail = dynamic_cast<ContactDetailViewController*>(tour.rootNavigation()->topViewController());
    ok &= tour.check(detail && detail->headView()->nameLab()->text() == "张三", "the detail screen of 张三");
    if (detail)
        ok &= tour.check(detail->detailTable()->numberOfRowsInSection(0) == 1, "one number row");
    tour.grab("contact-detail");
    tour.rootNavigation()->popViewControllerAnimated(false);
    tour.advance(500);

    // 3. A backup to the local platform, then a restore of what it keeps.
    list->showContactBackupView();
    tour.advance(500);
    auto* backup = dynamic_cast<ContactBackupViewController*>(tour.rootNavigation()->topViewController());
    if (!tour.check(backup != nullptr, "the backup screen"))
        return false;
    tour.tap(backup->backupButton());
    tour.advance(400);
    if (ui::AlertView* a = topAlert())
        a->clickButtonAtIndex(1);
    tour.advance(400);
    auto hudMode = [&]() -> int {
        ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(backup->view());
        return hud ? int(hud->mode()) : -1;
    };
    ok &= tour.check(tour.waitUntil([&] { return hudMode() == int(ui::HUDMode::Success); }, 5000),
                     "the platform accepted the backup");
    tour.grab("contacts-backup");
    tour.advance(1500);

    // The handset loses a contact; the restore brings it back (merging, deleting nothing).
    {
        auto book = AddressBook::create();
        for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
            if (p.firstName == "Bob")
                book->removeRecord(p.recordID);
        book->save();
    }
    tour.waitUntil([&] { return engine.localContactCount() == 4 && !engine.loadContactFlag(); }, 5000);
    tour.tap(backup->restoreButton());
    tour.advance(400);
    if (ui::AlertView* a = topAlert())
        a->clickButtonAtIndex(1);
    tour.advance(400);
    ok &= tour.check(tour.waitUntil([&] { return hudMode() == int(ui::HUDMode::Success); }, 5000),
                     "the platform sent the backup back");
    tour.advance(1100);
    tour.waitUntil([&] { return engine.localContactCount() == 5 && !engine.loadContactFlag(); }, 5000);
    ok &= tour.check(engine.localContactCount() == 5, "Bob is back and nobody was lost");
    tour.grab("contacts-restore");
    tour.advance(2500);
    return ok;
}
