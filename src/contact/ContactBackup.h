#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class AddressBook;

// What a restore did.
struct ContactRecoveryReport {
    bool ok = false;    // every contact was written
    int added = 0;      // new persons
    int updated = 0;    // existing persons that got missing numbers
    int unchanged = 0;  // existing persons that already held every number
    int failed = 0;     // objects that could not be read or written
    QString error;
};

// The contact backup document: a JSON array of contact objects (ContactNode's backup
// object, groups included), and its restore into an address book.
class ContactBackup {
public:
    // How far a long piece of work has come, heard now and then on the thread that does it.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    // The document of every person of the book; empty without persons.
    static QString documentOfBook(const AddressBook& book, const Progress& progress = {});
    // Opens the address book to restore into, or answers null and says why.
    using BookOpener = std::function<std::shared_ptr<AddressBook>(QString* why)>;
    // Type 0 replaces the address book with the list; any other type merges: a backup
    // contact whose numbers a person of the same display name already holds changes nothing,
    // else it adds its numbers (never its e-mail addresses) to the first such person no
    // other backup contact completed, else it becomes a new person (so two people of one
    // name stay two). All changes are saved at once or not at all. An empty list opens no
    // address book.
    static ContactRecoveryReport restore(const QVariantList& dataList, int recoveryType, const BookOpener& open,
                                         const Progress& progress = {});
};
