#pragma once
// The contact screens' steps of the tour of the real client, on the demo operator's loopback
// API server: five cards of Chinese and Latin names imported, the contacts tab with each name
// under its index key, 赵敏's detail screen, a backup the platform answers, and a restore that
// brings back a contact deleted on the handset.
//
// `platform` is the demo operator's API server. It keeps each account's backup and answers
// the restore with it; after each, the screen shows when the last backup and the last restore
// were made ("上次备份", "上次恢复"), as the platform tells.
#include "app/navigation/PavoTabBarController.h"
#include "contact/ContactManager.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailHeadView.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace contacts_tour {

using tour_screens::fail;
using tour_screens::need;
using tour_screens::topAlert;

inline const char kCards[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:赵;敏;;;\r\nFN:赵敏\r\nTEL;TYPE=CELL:13800138001\r\n"
    "TEL;TYPE=WORK:01062345678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:欧阳;娜娜;;;\r\nFN:欧阳娜娜\r\nTEL;TYPE=CELL:13900139002\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:钱;多多;;;\r\nFN:钱多多\r\nTEL;TYPE=CELL:13700137003\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:White;Carol;;;\r\nFN:Carol White\r\nTEL;TYPE=CELL:+8613600136004\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Dave;;;\r\nFN:Dave\r\nTEL:10010\r\nEND:VCARD\r\n";

struct ContactsState {
    ContactManager& engine;
    localplatform::ApiServer* platform;
    std::shared_ptr<ContactListViewController> list;
    std::shared_ptr<ContactBackupViewController> backup;
};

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

// The table section of the names under Z (after the common contacts' section when there is
// one).
inline int sectionOfZ(const ContactListViewController& list)
{
    return int(list.contactSectionKeyList().indexOf(QStringLiteral("Z"))) + (list.commonContactList().isEmpty() ? 0 : 1);
}

// The engine done with what the address book's change started.
template <typename Tour>
void loaded(Tour& tour, ContactManager& engine)
{
    tour.settle();
    engine.waitUntilIdle();
    tour.settle();
}

// A button of the backup screen tapped and its confirmation accepted: the platform's answer
// in the screen's box, or null (and why) when no confirmation or no answer came.
template <typename Tour>
ui::ProgressHUD* confirmedOutcome(Tour& tour, ContactBackupViewController& backup, QWidget* button, QString* why)
{
    tour.tap(button);
    tour.finishAnimations();
    ui::AlertView* confirmation = topAlert();
    if (!confirmation) {
        fail(why, QStringLiteral("no confirmation"));
        return nullptr;
    }
    confirmation->clickButtonAtIndex(1);
    tour.finishAnimations();
    auto hud = [&] { return ui::ProgressHUD::HUDForView(backup.view()); };
    if (!tour.waitUntil([&] { return hud() && hud()->showsOutcome(); }, 10000)) {
        fail(why, QStringLiteral("no answer from the platform"));
        return nullptr;
    }
    return hud();
}

template <typename Tour>
bool importCards(Tour& tour, ContactsState& s, QString* why)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("contacts-tour.vcf")));
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(kCards) < 0) {
        *why = QStringLiteral("cannot write the tour's vCard");
        return false;
    }
    f.close();
    const int before = s.engine.localContactCount();
    QString error;
    const int added = s.engine.importVCardFile(f.fileName(), &error);
    loaded(tour, s.engine);
    if (added != 5) {
        *why = QStringLiteral("vCard import added %1 persons (%2)").arg(added).arg(error);
        return false;
    }
    if (!tour.waitUntil([&] { return s.engine.localContactCount() >= before + 5; }, 5000)) {
        *why = QStringLiteral("the contact engine holds %1 contacts").arg(s.engine.localContactCount());
        return false;
    }
    return true;
}

// The contacts tab (tab 1): 赵敏 under Z, 欧阳娜娜 under O, 钱多多 under Q, Carol White under
// C, Dave under D, the index led by the search symbol.
template <typename Tour>
bool listUnderTheirKeys(Tour& tour, ContactsState& s, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    s.list = tabs ? std::dynamic_pointer_cast<ContactListViewController>(tabs->viewControllers().value(1)) : nullptr;
    if (!s.list) {
        *why = QStringLiteral("tab 1 is not the contact list");
        return false;
    }
    tabs->selectTabBarIndex(1);
    tour.finishAnimations();
    loaded(tour, s.engine);
    const QStringList keys = s.list->contactSectionKeyList();
    struct Expected {
        const char* key;
        const char* name;
    } expected[] = {{"Z", "赵敏"}, {"O", "欧阳娜娜"}, {"Q", "钱多多"}, {"C", "CarolWhite"}, {"D", "Dave"}};
    for (const Expected& e : expected) {
        const QString name = QString::fromUtf8(e.name);
        if (!namesUnder(*s.list, QString::fromUtf8(e.key)).contains(name)) {
            *why = QStringLiteral("%1 is not under %2 (keys %3)").arg(name, e.key, keys.join(QLatin1Char(' ')));
            return false;
        }
    }
    const QStringList index = need(s.list->contactListTable(), QStringLiteral("contact table"))->sectionIndexTitles();
    if (index.isEmpty() || index.first() != ui::TableView::kIndexSearch) {
        *why = QStringLiteral("the index does not start with the search symbol");
        return false;
    }
    // Bring 赵敏's section into the picture.
    s.list->contactListTable()->scrollToRowAtIndexPath({sectionOfZ(*s.list), 0}, ui::ScrollPosition::Top, false);
    tour.settle();
    *why = QStringLiteral("index %1").arg(index.join(QLatin1Char(' ')));
    return true;
}

// A tap on 赵敏's row opens her detail screen with her two numbers, formatted
// ("138-0013-8001").
template <typename Tour>
bool detailOfZhaoMin(Tour& tour, ContactsState& s, QString* why)
{
    if (!s.list)
        return fail(why, QStringLiteral("no contact list"));
    const int section = sectionOfZ(*s.list);
    const QList<ContactNodePtr> under = s.list->contactDataDict().value(QStringLiteral("Z"));
    int row = -1;
    for (int i = 0; i < under.size(); ++i)
        if (under[i]->getContactFullName().remove(QLatin1Char(' ')) == QString::fromUtf8("赵敏"))
            row = i;
    ui::TableView* table = need(s.list->contactListTable(), QStringLiteral("contact table"));
    if (row < 0)
        return fail(why, QStringLiteral("赵敏 is not in the list"));
    table->scrollToRowAtIndexPath({section, row}, ui::ScrollPosition::Top, false);
    tour.settle();
    if (row < 0 || !table->cellForRowAtIndexPath({section, row}))
        return fail(why, QStringLiteral("赵敏's row is not on screen"));
    tour.tap(table->cellForRowAtIndexPath({section, row}));
    tour.finishAnimations();
    ui::NavigationController* nav = s.list->navigationController();
    auto detail = nav ? std::dynamic_pointer_cast<ContactDetailViewController>(
                            nav->viewControllers().value(nav->viewControllers().size() - 1))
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
}

// The backup screen (the tab's "备份" button), a backup confirmed and answered by the
// platform: the box says so, the platform received the handset's contacts.
template <typename Tour>
bool backupAnswered(Tour& tour, ContactsState& s, QString* why)
{
    if (!s.list || !s.list->navigationController())
        return fail(why, QStringLiteral("no contact list"));
    ui::NavigationController* nav = s.list->navigationController();
    nav->popToRootViewControllerAnimated(false);
    tour.finishAnimations();
    s.list->showContactBackupView();  // what the tab's "备份" button runs
    tour.finishAnimations();
    s.backup = std::dynamic_pointer_cast<ContactBackupViewController>(
        nav->viewControllers().value(nav->viewControllers().size() - 1));
    if (!s.backup)
        return fail(why, QStringLiteral("no backup screen"));
    const int sentBefore = s.platform ? s.platform->countFor("contacts/backup") : 0;
    ui::ProgressHUD* outcome = confirmedOutcome(tour, *s.backup, s.backup->backupButton(), why);
    if (!outcome)
        return false;
    *why = outcome->labelText();
    if (outcome->mode() != ui::HUDMode::Success)
        return false;
    if (s.platform && s.platform->countFor("contacts/backup") != sentBefore + 1)
        return fail(why, QStringLiteral("the platform received no backup"));
    // The screen asks when the backup was made and shows the platform's time in place
    // of "暂无记录".
    const QString never = Resources::localizedString(QStringLiteral("contact_backup_lasttime_title"));
    need(s.backup->lastBackupTimeLable(), QStringLiteral("last backup's time"));
    if (!tour.waitUntil([&] { return s.backup->lastBackupTimeLable()->text() != never; }, 5000))
        return fail(why, QStringLiteral("no time of the last backup"));
    return true;
}

// Whether the handset's contacts went up with the platform's backup.
inline bool platformKeptContacts(const localplatform::ApiServer& platform)
{
    std::string document;
    for (const auto& r : platform.requests())
        if (r.path == "contacts/backup" && r.form.count("data"))
            document = localplatform::ApiServer::urlDecode(r.form.at("data").substr(15));
    return !QJsonDocument::fromJson(QByteArray::fromStdString(document)).array().isEmpty();
}

// Dave deleted from the handset's address book; false when the book cannot be saved.
inline bool deleteDave()
{
    auto book = AddressBook::create();
    for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
        if (p.firstName == QStringLiteral("Dave"))
            book->removeRecord(p.recordID);
    return book->save();
}

// Dave deleted on the handset, a restore confirmed: the platform answers with what it kept,
// Dave is back and nobody was lost.
template <typename Tour>
bool restoreBringsDaveBack(Tour& tour, ContactsState& s, QString* why)
{
    if (!s.backup)
        return fail(why, QStringLiteral("no backup screen"));
    tour.waitUntil([&] { return !ui::ProgressHUD::HUDForView(s.backup->view()); }, 3000);
    if (s.platform && !platformKeptContacts(*s.platform))
        return fail(why, QStringLiteral("the platform kept no contacts"));
    const QStringList before = bookNames();
    const int count = s.engine.localContactCount();
    if (!deleteDave())
        return fail(why, QStringLiteral("cannot delete Dave"));
    // The engine follows the address book's change by itself.
    if (!tour.waitUntil([&] { return s.engine.localContactCount() == count - 1; }, 5000))
        return fail(why, QStringLiteral("the engine still holds %1 contacts").arg(s.engine.localContactCount()));
    loaded(tour, s.engine);
    ui::ProgressHUD* outcome = confirmedOutcome(tour, *s.backup, s.backup->restoreButton(), why);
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
}

} // namespace contacts_tour

template <typename Tour>
bool contactsTourSteps(Tour& tour, localplatform::ApiServer* platform)
{
    using namespace contacts_tour;
    static constexpr TourStep<Tour, ContactsState> steps[] = {
        {"contacts-import", &importCards<Tour>},
        {"contacts-list", &listUnderTheirKeys<Tour>},
        {"contacts-detail", &detailOfZhaoMin<Tour>},
        {"contacts-backup", &backupAnswered<Tour>},
        {"contacts-restore", &restoreBringsDaveBack<Tour>},
    };
    ContactsState state{ContactManager::shareInstance(), platform, nullptr, nullptr};
    return runTourSteps(tour, state, steps);
}
