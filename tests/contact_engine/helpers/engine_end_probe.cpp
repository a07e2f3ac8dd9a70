// Child program of the contact engine's process-end test: an address book of some thousands
// in FOLDER, a load of the process-wide engine started, and the program returned from main
// as soon as the load has begun, as a program that ends meanwhile does.
//   engine_end_probe FOLDER
// Exit status 3: a load was still under way as exit() began destroying the statics.
#include "contact/ContactManager.h"
#include "platform/NotificationCenter.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "support/WaitFor.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Registered once the engine exists, it runs before exit() destroys the statics made before.
void checkNoLoadUnderWay()
{
    if (ContactManager::shareInstance().loadContactFlag()) {
        std::fputs("a load was still under way as the program's statics went\n", stderr);
        std::_Exit(3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AddressBook::setDefaultPath(QString::fromLocal8Bit(argv[1]) + "/AddressBook.sqlite");
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    {
        auto book = AddressBook::create();
        if (!book)
            return 2;
        for (int i = 0; i < 3000; ++i) {
            AddressBookPerson p;
            p.firstName = QStringLiteral("名%1").arg(i);
            p.lastName = QStringLiteral("张");
            p.phones = {{AddressBookLabel::kMobile, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))}};
            if (!book->addRecord(p))
                return 2;
        }
        if (!book->save())
            return 2;
    }
    std::atomic<bool> begun{false};
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("loadContactDataBegin"),
                                                    [&](const Notification&) { begun = true; });
    ContactManager& engine = ContactManager::shareInstance();
    std::atexit(checkNoLoadUnderWay);
    if (!engine.loadAllContact())
        return 2;
    pavo::test::waitFor([&] { return bool(begun); }, 5000, 1);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    return begun ? 0 : 2;
}
