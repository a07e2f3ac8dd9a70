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
// Malformed input gives warnings, never a crash; a file larger than kMaxFileSize is refused.
class VCardImporter {
public:
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    struct Card {
        AddressBookPerson person;
        QStringList categories;
    };
    struct Result {
        QList<Card> cards;
        QStringList warnings;  // one line per card or property that was skipped
    };

    static Result parse(const QByteArray& data);

    // Parses the file and adds its cards (and the groups they name) to `book` in one save.
    // Answers the number of persons added, or -1 with `error` set.
    static int importFile(const QString& path, AddressBook& book, QString* error = nullptr,
                          QStringList* warnings = nullptr);
};
