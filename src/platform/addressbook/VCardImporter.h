#pragma once

#include "platform/addressbook/AddressBookPerson.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class AddressBook;

// Reads vCard 2.1, 3.0 and 4.0 files (.vcf) into address-book persons, so that a user
// can bring the contacts of a phone or a mail program. Names, phonetic names, nickname,
// organisation and title, birthday, numbers, e-mail and postal addresses with their
// types, the photo and the categories (as groups) are taken; the rest is skipped.
// Malformed input gives warnings, never a crash. Work grows in step with the file. A file
// larger than kMaxFileSize, or holding more than kMaxCards cards, is refused whole: an
// address book is not the place for a million entries, and half an import helps nobody.
class VCardImporter {
public:
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    static constexpr int kMaxCards = 50000;

    struct Card {
        AddressBookPerson person;
        QStringList categories;
    };
    struct Result {
        QList<Card> cards;
        QStringList warnings;  // one line per card or property that was skipped
        QString error;         // set (and no cards) when the data is refused whole
    };

    // Reading stops at the first card past kMaxCards.
    static Result parse(const QByteArray& data);

    // Parses the file and adds its cards (and the groups they name) to `book` in one save.
    // Answers the number of persons added, or -1 with `error` set and the book untouched.
    static int importFile(const QString& path, AddressBook& book, QString* error = nullptr,
                          QStringList* warnings = nullptr);
};
