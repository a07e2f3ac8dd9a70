// The contact screens' steps of the tour of the real client (the tour's list, TourGroups.def,
// runs them through contactsTour below). They run on the client as the tour started it, on
// the demo operator's loopback API server:
//
//   1. "contacts-import":  five cards of Chinese and Latin names imported into the address
//                          book and loaded by the contact engine;
//   2. "contacts-list":    the contacts tab (tab 1): each name under its index key (赵敏 under
//                          Z, 欧阳娜娜 under O, 钱多多 under Q, Carol White under C, Dave
//                          under D), the index led by the search symbol;
//   3. "contacts-detail":  a tap on 赵敏's row opens her detail screen with her two numbers,
//                          formatted ("138-0013-8001");
//   4. "contacts-backup":  the backup screen (the tab's "备份" button), a backup confirmed and
//                          answered by the platform: the box says so, the platform received
//                          the handset's contacts;
//   5. "contacts-restore": Dave deleted on the handset, a restore confirmed: the platform
//                          answers with what it kept, Dave is back and nobody was lost.
//
// `platform` is the demo operator's API server. It keeps each account's backup and answers
// the restore with it; after each, the screen shows when the last backup and the last restore
// were made ("上次备份", "上次恢复"), as the platform tells.
//
// The driver offers step(), tap(), settle(), finishAnimations(), waitUntil() and tabs().
#include "app/navigation/PavoTabBarController.h"
#include "contact/ContactManager.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailHeadView.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"

#include <QFile>
#include <QJsonArray>
#include "tools/pavo-tour/steps/ScreenStack.h"

#include <QJsonDocument>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace contacts_tour {

inline const char kCards[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:赵;敏;;;\r\nFN:赵敏\r\nTEL;TYPE=CELL:13800138001\r\n"
    "TEL;TYPE=WORK:01062345678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:欧阳;娜娜;;;\r\nFN:欧阳娜娜\r\nTEL;TYPE=CELL:13900139002\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:钱;多多;;;\r\nFN:钱多多\r\nTEL;TYPE=CELL:13700137003\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:White;Carol;;;\r\nFN:Carol White\r\nTEL;TYPE=CELL:+8613600136004\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Dave;;;\r\nFN:Dave\r\nTEL:10010\r\nEND:VCARD\r\n";

inline ui::AlertView* topAlert()
{
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// The names the list shows under `key`.
inline QStringList namesUnder(const ContactListViewController& list, const QString& key)
{
    QStringList names;
    for (const auto& c : list.contactDataDict().value(key))
        names << c->getContactFullName().remove(QLatin1Char(' '));
    return names;
}

// The address book's persons by their shown names, for the lost-nobody check.
inline QStringList bookNames()
{
    QStringList names;
    for (const AddressBookPerson& p : AddressBook::create()->copyArrayOfAllPeople())
        names << (p.lastName + p.firstName);
    names.sort();
    return names;
}

} // namespace contacts_tour

template <typename TourDriver>
bool contactsTourSteps(TourDriver& tour, localplatform::ApiServer* platform)
{
    using namespace contacts_tour;
    using tour_screens::need;
    ContactManager& engine = ContactManager::shareInstance();
    std::shared_ptr<ContactListViewController> list;
    std::shared_ptr<ContactBackupViewController> backup;
    auto fail = [](QString* why, const QString& text) {
        *why = text;
        return false;
    };
    auto loaded = [&] {
        tour.settle();
        engine.waitUntilIdle();
        tour.settle();
    };
    // A button of the backup screen tapped and its confirmation accepted: the platform's
    // answer in the screen's box, or null (and why) when no confirmation or no answer came.
    auto confirmedOutcome = [&](QWidget* button, QString* why) -> ui::ProgressHUD* {
        tour.tap(button);
        tour.finishAnimations();
        ui::AlertView* confirmation = topAlert();
        if (!confirmation) {
            fail(why, QStringLiteral("no confirmation"));
            return nullptr;
        }
        confirmation->clickButtonAtIndex(1);
        tour.finishAnimations();
        auto hud = [&] { return ui::ProgressHUD::HUDForView(backup->view()); };
        if (!tour.waitUntil([&] { return hud() && hud()->showsOutcome(); }, 10000)) {
            fail(why, QStringLiteral("no answer from the platform"));
            return nullptr;
        }
        return hud();
    };

    bool ok = tour.step(QStringLiteral("contacts-import"), [&](QString* why) {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("contacts-tour.vcf")));
        if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(kCards) < 0) {
            *why = QStringLiteral("cannot write the tour's vCard");
            return false;
        }
        f.close();
        const int before = engine.localContactCount();
        QString error;
        const int added = engine.importVCardFile(f.fileName(), &error);
        loaded();
        if (added != 5) {
            *why = QStringLiteral("vCard import added %1 persons (%2)").arg(added).arg(error);
            return false;
        }
        if (!tour.waitUntil([&] { return engine.localContactCount() >= before + 5; }, 5000)) {
            *why = QStringLiteral("the contact engine holds %1 contacts").arg(engine.localContactCount());
            return false;
        }
        return true;
    });

    ok &= tour.step(QStringLiteral("contacts-list"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        list = tabs ? std::dynamic_pointer_cast<ContactListViewController>(tabs->viewControllers().value(1)) : nullptr;
        if (!list) {
            *why = QStringLiteral("tab 1 is not the contact list");
            return false;
        }
        tabs->selectTabBarIndex(1);
        tour.finishAnimations();
        loaded();
        const QStringList keys = list->contactSectionKeyList();
        struct Expected {
            const char* key;
            const char* name;
        } expected[] = {{"Z", "赵敏"}, {"O", "欧阳娜娜"}, {"Q", "钱多多"}, {"C", "CarolWhite"}, {"D", "Dave"}};
        for (const Expected& e : expected) {
            const QString name = QString::fromUtf8(e.name);
            if (!namesUnder(*list, QString::fromUtf8(e.key)).contains(name)) {
                *why = QStringLiteral("%1 is not under %2 (keys %3)").arg(name, e.key, keys.join(QLatin1Char(' ')));
                return false;
            }
        }
        const QStringList index = need(list->contactListTable(), QStringLiteral("contact table"))->sectionIndexTitles();
        if (index.isEmpty() || index.first() != ui::TableView::kIndexSearch) {
            *why = QStringLiteral("the index does not start with the search symbol");
            return false;
        }
        // Bring 赵敏's section into the picture.
        const int section = int(keys.indexOf(QStringLiteral("Z"))) + (list->commonContactList().isEmpty() ? 0 : 1);
        list->contactListTable()->scrollToRowAtIndexPath({section, 0}, ui::ScrollPosition::Top, false);
        tour.settle();
        *why = QStringLiteral("index %1").arg(index.join(QLatin1Char(' ')));
        return true;
    });

    ok &= tour.step(QStringLiteral("contacts-detail"), [&](QString* why) {
        if (!list)
            return fail(why, QStringLiteral("no contact list"));
        const QStringList keys = list->contactSectionKeyList();
        const int section = int(keys.indexOf(QStringLiteral("Z"))) + (list->commonContactList().isEmpty() ? 0 : 1);
        const QList<ContactNodePtr> under = list->contactDataDict().value(QStringLiteral("Z"));
        int row = -1;
        for (int i = 0; i < under.size(); ++i)
            if (under[i]->getContactFullName().remove(QLatin1Char(' ')) == QString::fromUtf8("赵敏"))
                row = i;
        ui::TableView* table = need(list->contactListTable(), QStringLiteral("contact table"));
        if (row < 0)
            return fail(why, QStringLiteral("赵敏 is not in the list"));
        table->scrollToRowAtIndexPath({section, row}, ui::ScrollPosition::Top, false);
        tour.settle();
        if (row < 0 || !table->cellForRowAtIndexPath({section, row}))
            return fail(why, QStringLiteral("赵敏's row is not on screen"));
        tour.tap(table->cellForRowAtIndexPath({section, row}));
        tour.finishAnimations();
        ui::NavigationController* nav = list->navigationController();
        auto detail = nav ? std::dynamic_pointer_cast<ContactDetailViewController>(nav->viewControllers().value(
                                nav->viewControllers().size() - 1))
                          : nullptr;
        if (!detail)
            return fail(why, QStringLiteral("no detail screen came up"));
        const QString name = need(need(detail->headView(), QStringLiteral("detail head"))->nameLab(),
                                  QStringLiteral("detail name"))->text().remove(QLatin1Char(' '));
        const int numbers = need(detail->detailTable(), QStringLiteral("detail table"))->numberOfRowsInSection(0);
        if (name != QString::fromUtf8("赵敏") || numbers != 2) {
            *why = QStringLiteral("the detail shows \"%1\" with %2 numbers").arg(name).arg(numbers);
            return false;
        }
        if (ContactDetailViewController::phoneNumberAfterDeal(QStringLiteral("13800138001")) !=
            QStringLiteral("138-0013-8001"))
            return fail(why, QStringLiteral("numbers are not grouped"));
        return true;
    });

    ok &= tour.step(QStringLiteral("contacts-backup"), [&](QString* why) {
        if (!list || !list->navigationController())
            return fail(why, QStringLiteral("no contact list"));
        ui::NavigationController* nav = list->navigationController();
        nav->popToRootViewControllerAnimated(false);
        tour.finishAnimations();
        list->showContactBackupView();  // what the tab's "备份" button runs
        tour.finishAnimations();
        backup = std::dynamic_pointer_cast<ContactBackupViewController>(
            nav->viewControllers().value(nav->viewControllers().size() - 1));
        if (!backup)
            return fail(why, QStringLiteral("no backup screen"));
        const int sentBefore = platform ? platform->countFor("contacts/backup") : 0;
        ui::ProgressHUD* outcome = confirmedOutcome(backup->backupButton(), why);
        if (!outcome)
            return false;
        *why = outcome->labelText();
        if (outcome->mode() != ui::HUDMode::Success)
            return false;
        if (platform && platform->countFor("contacts/backup") != sentBefore + 1)
            return fail(why, QStringLiteral("the platform received no backup"));
        // The screen asks when the backup was made and shows the platform's time in place
        // of "暂无记录".
        const QString never = Resources::localizedString(QStringLiteral("contact_backup_lasttime_title"));
        need(backup->lastBackupTimeLable(), QStringLiteral("last backup's time"));
        if (!tour.waitUntil([&] { return backup->lastBackupTimeLable()->text() != never; }, 5000))
            return fail(why, QStringLiteral("no time of the last backup"));
        return true;
    });

    ok &= tour.step(QStringLiteral("contacts-restore"), [&](QString* why) {
        if (!backup)
            return fail(why, QStringLiteral("no backup screen"));
        tour.waitUntil([&] { return !ui::ProgressHUD::HUDForView(backup->view()); }, 3000);
        if (platform) {
            // The handset's contacts went up with the backup.
            std::string document;
            for (const auto& r : platform->requests())
                if (r.path == "contacts/backup" && r.form.count("data"))
                    document = localplatform::ApiServer::urlDecode(r.form.at("data").substr(15));
            if (QJsonDocument::fromJson(QByteArray::fromStdString(document)).array().isEmpty())
                return fail(why, QStringLiteral("the platform kept no contacts"));
        }
        const QStringList before = bookNames();
        const int count = engine.localContactCount();
        {
            auto book = AddressBook::create();
            for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
                if (p.firstName == QStringLiteral("Dave"))
                    book->removeRecord(p.recordID);
            if (!book->save())
                return fail(why, QStringLiteral("cannot delete Dave"));
        }
        // The engine follows the address book's change by itself.
        if (!tour.waitUntil([&] { return engine.localContactCount() == count - 1; }, 5000))
            return fail(why, QStringLiteral("the engine still holds %1 contacts").arg(engine.localContactCount()));
        loaded();
        ui::ProgressHUD* outcome = confirmedOutcome(backup->restoreButton(), why);
        if (!outcome)
            return false;
        if (outcome->mode() != ui::HUDMode::Success)
            return fail(why, outcome->labelText());
        // The restore has merged into the address book when it says so (the picture shows
        // its box); the engine's reload follows on its own.
        if (bookNames() != before) {
            *why = QStringLiteral("after the restore: %1").arg(bookNames().join(QLatin1Char(',')));
            return false;
        }
        *why = QStringLiteral("Dave is back; %1 persons").arg(before.size());
        return true;
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool contactsTour(TourDriver& tour, const TourContext& context)
{
    contactsTourSteps(tour, context.platform);
    return true;
}
#endif
