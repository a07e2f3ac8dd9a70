/*
 * Keeps the configured call-back contact, and other contacts added by name and number, in the
 * device's address book. Adding first consults the stored record: a matching name leads to a
 * comparison and, if needed, an update, otherwise to a new person. Deletion finds its candidates
 * by the name and numbers in the settings together with that same record. The methods open the
 * address book themselves, and additions, updates and removals finish with a save whose result
 * decides what the caller is told.
 */
#include "contact/ABHelper.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"

#include <QFileInfo>

namespace {

const QString kRecord = QStringLiteral("callBackContactNode");

// Counts on the callback having run by the time requestAccess returns: the answer is read at once
// from a local variable, and without a callback it stays false.
bool requestAccessAndWait()
{
    bool granted = false;
    AddressBookAccess::requestAccess([&](bool ok) { granted = ok; });
    return granted;
}

QByteArray packagedImage(const QString& name)
{
    // Splits at the last dot, so "a.b.png" is looked up as "a.b" with type "png". An unknown
    // resource gives empty bytes.
    const QFileInfo info(name);
    const QString path = Resources::pathForResource(info.completeBaseName(), info.suffix());
    return path.isEmpty() ? QByteArray() : Resources::data(info.completeBaseName(), info.suffix());
}

} // namespace

ABHelper& ABHelper::shareControl()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static ABHelper* helper = new ABHelper;
    return *helper;
}

// Trims each piece and drops blank ones: "100, ,200" gives "100" and "200". Order and duplicates
// stay.
QStringList ABHelper::splitNumbers(const QString& numbers)
{
    QStringList out;
    for (const QString& n : numbers.split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty())
            out.append(n.trimmed());
    return out;
}

bool ABHelper::addCallBackContactName(const QString& name, const QString& phoneNum, const QString& label,
                                      const QString& headerImage)
{
    const QStringList numbers = splitNumbers(phoneNum);
    if (name.isEmpty() || numbers.isEmpty())
        return false;
    const QVariantMap record = PublicFunction::getLocalIdDataValue(kRecord).toMap();
    // A record left from another configured name is not this contact.
    if (!record.isEmpty() && record.value(QStringLiteral("firstName")).toString() == name) {
        ContactNode node;
        node.setContactID(record.value(QStringLiteral("contactID")).toInt());
        node.setFirstName(name);
        node.setPhoneDict({{QStringLiteral("8"), numbers}});
        // With its name and numbers as written on an earlier start, it stays as it is: a
        // write would have the whole address book loaded again.
        if (const auto book = AddressBook::create()) {
            if (const auto stored = book->personWithRecordID(node.contactID())) {
                QStringList held;
                for (const auto& phone : stored->phones)
                    held.append(phone.value);
                // Exact comparison, order included: the same numbers stored in another order lead
                // to a write.
                if (stored->firstName == name && held == numbers)
                    return true;
            }
        }
        return shareControl().updateOneContact(node);
    }
    return shareControl().addNewContact(name, numbers, label, headerImage);
}

bool ABHelper::addNewContact(const QString& name, const QStringList& numbers, const QString& label,
                             const QString& headerImage)
{
    const auto book = AddressBook::create();
    if (!book || !requestAccessAndWait())
        return false;
    AddressBookPerson person;
    person.firstName = name;
    person.imageData = packagedImage(headerImage);
    for (const QString& n : numbers)
        person.phones.append({label, n});
    return book->addRecord(person) && book->save();
}

// When the node's ID finds no person, the node is added as a new one instead.
bool ABHelper::updateOneContact(const ContactNode& node)
{
    const auto book = AddressBook::create();
    if (!book)
        return false;
    if (auto person = book->personWithRecordID(node.contactID())) {
        node.insertDataIntoPerson(&*person);
        book->updateRecord(*person);
    } else {
        AddressBookPerson fresh;
        node.insertDataIntoPerson(&fresh);
        if (!book->addRecord(fresh))
            return false;
    }
    return book->save();
}

bool ABHelper::addContactName(const QString& name, const QString& phoneNum, const QString& label,
                              const QString& headerImage)
{
    // Only 1 stops the addition; 0 (no address book) goes on to addNewContact, which opens the
    // book again itself.
    if (existPhone(phoneNum) == 1)
        return false;
    return addNewContact(name, {phoneNum}, label, headerImage);
}

// 0 when the address book cannot be opened, 1 when the number is found, 2 when it is not. Numbers
// are compared as written, so "100-200" does not match "100200".
int ABHelper::existPhone(const QString& phone)
{
    const auto book = AddressBook::create();
    if (!book)
        return 0;
    requestAccessAndWait();
    for (const AddressBookPerson& person : book->copyArrayOfAllPeople())
        for (const auto& number : person.phones)
            if (number.value == phone)
                return 1;
    return 2;
}

// Returns how many people were removed, 0 when no name is set or nobody matched, -1 when the book
// cannot be opened or saved.
int ABHelper::deleteContactPerson()
{
    const QString name = settings::appContactName.value();
    const QStringList numbers = splitNumbers(settings::appContactNumbers.value());
    if (name.isEmpty())
        return 0;
    const auto book = AddressBook::create();
    if (!book)
        return -1;
    // Both sides are cleaned the same way before comparing, so formatting alone does not hide a
    // match.
    QStringList cleanedNumbers;
    for (const QString& n : numbers)
        cleanedNumbers.append(ContactNode::cleanPhoneNumber(n));
    const QVariantMap record = PublicFunction::getLocalIdDataValue(kRecord).toMap();
    const int recordedID = record.isEmpty() ? -1 : record.value(QStringLiteral("contactID")).toInt();
    int removed = 0;
    for (const AddressBookPerson& person : book->copyArrayOfAllPeople()) {
        if (person.firstName != name)
            continue;
        // Starts false for a person without phones, who would otherwise pass the loop untested.
        // With "100,200" configured, a namesake holding only 100 is removed; one holding 100 and
        // 300 stays, unless its ID is the recorded one.
        bool onlyCallBackNumbers = !person.phones.isEmpty();
        for (const auto& phone : person.phones)
            onlyCallBackNumbers = onlyCallBackNumbers && cleanedNumbers.contains(ContactNode::cleanPhoneNumber(phone.value));
        if (person.recordID == recordedID || onlyCallBackNumbers) {
            book->removeRecord(person.recordID);
            ++removed;
        }
    }
    if (removed == 0)
        return 0;
    return book->save() ? removed : -1;
}
