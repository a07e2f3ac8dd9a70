#include "contact/ContactBackup.h"

#include "contact/ContactNode.h"
#include "platform/addressbook/AddressBook.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// Progress is told every this many contacts.
constexpr qsizetype kProgressStep = 500;

void tell(const ContactBackup::Progress& progress, qsizetype done, qsizetype total)
{
    if (progress && (done % kProgressStep == 0 || done == total))
        progress(done, total);
}

} // namespace

QString ContactBackup::documentOfBook(const AddressBook& book, const Progress& progress)
{
    const QList<AddressBookPerson> people = book.copyArrayOfAllPeople();
    if (people.isEmpty())
        return QStringLiteral("");
    QHash<int, QMap<QString, QString>> groupsOf;
    for (const AddressBookGroup& group : book.copyArrayOfAllGroups())
        for (int member : group.members)
            groupsOf[member].insert(QString::number(group.recordID), group.name.isNull() ? QStringLiteral("") : group.name);
    QStringList objects;
    objects.reserve(people.size());
    for (const AddressBookPerson& person : people) {
        tell(progress, objects.size(), people.size());
        ContactNode node;
        node.createContactDataWithPerson(&person);
        const QMap<QString, QString> groups = groupsOf.value(person.recordID);
        node.setGroupDict(groups.isEmpty() ? QMap<QString, QString>{{QStringLiteral("0"), QStringLiteral("")}} : groups);
        const QString object = node.createJsonString();
        if (!object.isEmpty())
            objects.append(object);
    }
    // Each object comes from the JSON writer, so the joined array is valid JSON.
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

namespace {

// Whether a person of the book holds every number of a backup contact.
bool holdsAllNumbersOf(const ContactNode& node, const ContactNode& backup)
{
    const ContactNode::LabelDict phones = backup.phoneDict();
    for (const QStringList& numbers : phones)
        for (const QString& number : numbers)
            if (!node.containsPhoneNumber(number))
                return false;
    return true;
}

// The steps of a restore, told to its progress as each is taken.
struct Steps {
    const ContactBackup::Progress& progress;
    qsizetype done;
    qsizetype total;
    void next() { tell(progress, done++, total); }
};

// The backup's contacts in place of everything the book held.
void replaceAll(AddressBook& book, const QList<AddressBookPerson>& people, const QList<ContactNode>& backup,
                ContactRecoveryReport& report, Steps& steps)
{
    for (const AddressBookPerson& p : people)
        book.removeRecord(p.recordID);
    for (const ContactNode& node : backup) {
        steps.next();
        AddressBookPerson fresh;
        node.insertDataIntoPerson(&fresh);
        if (book.addRecord(fresh))
            ++report.added;
        else
            ++report.failed;
    }
}

// A person the book held before a merge.
struct Existing {
    AddressBookPerson person;
    ContactNode node;
    bool touched = false;
    bool claimed = false;
};

// Adds to the person the numbers of the backup contact it lacks; its own values and labels,
// and its e-mail addresses, stay as they are. False when it lacked none.
bool completeWith(Existing& e, const ContactNode& b)
{
    bool changed = false;
    const ContactNode::LabelDict phones = b.phoneDict();
    for (auto it = phones.cbegin(); it != phones.cend(); ++it) {
        for (const QString& number : it.value()) {
            if (e.node.containsPhoneNumber(number))
                continue;
            e.person.phones.append({ContactNode::phoneLabelForCode(it.key()), number});
            ContactNode::LabelDict mine = e.node.phoneDict();
            mine[it.key()].append(number);
            e.node.setPhoneDict(mine);
            changed = true;
        }
    }
    return changed;
}

// The persons the book held before, by display name. A backup contact that one of them
// already holds entirely is there; otherwise it completes the first of them that no other
// backup contact has claimed, or becomes a person of its own. Two people of one name stay
// two, in the backup and in the book.
void mergeInto(AddressBook& book, const QList<AddressBookPerson>& people, const QList<ContactNode>& backup,
               ContactRecoveryReport& report, Steps& steps)
{
    QList<Existing> existing;
    QHash<QString, QList<qsizetype>> byName;
    for (const AddressBookPerson& p : people) {
        Existing e;
        e.person = p;
        e.node.createContactDataWithPerson(&p);
        byName[e.node.getContactFullName()].append(existing.size());
        existing.append(std::move(e));
    }
    QList<AddressBookPerson> fresh;
    for (const ContactNode& b : backup) {
        steps.next();
        const QList<qsizetype> namesake = byName.value(b.getContactFullName());
        const auto holdsAll = [&](qsizetype i) { return holdsAllNumbersOf(existing[i].node, b); };
        auto found = std::find_if(namesake.cbegin(), namesake.cend(), holdsAll);
        if (found == namesake.cend())
            found = std::find_if(namesake.cbegin(), namesake.cend(), [&](qsizetype i) { return !existing[i].claimed; });
        if (found == namesake.cend()) {
            AddressBookPerson person;
            b.insertDataIntoPerson(&person);
            fresh.append(person);
            continue;
        }
        Existing& e = existing[*found];
        e.claimed = true;
        if (completeWith(e, b))
            e.touched = true;
        else
            ++report.unchanged;
    }
    for (AddressBookPerson& person : fresh) {
        if (book.addRecord(person))
            ++report.added;
        else
            ++report.failed;
    }
    for (Existing& e : existing) {
        if (e.touched) {
            // The stored person with its image, plus what was added.
            if (auto stored = book.personWithRecordID(e.person.recordID)) {
                e.person.imageData = stored->imageData;
                book.updateRecord(e.person);
                ++report.updated;
            } else {
                ++report.failed;
            }
        }
    }
}

} // namespace

ContactRecoveryReport ContactBackup::restore(const QVariantList& dataList, int recoveryType, const BookOpener& open,
                                             const Progress& progress)
{
    ContactRecoveryReport report;
    if (dataList.isEmpty()) {
        report.error = QStringLiteral("the backup holds no contacts");
        return report;
    }
    const std::shared_ptr<AddressBook> opened = open(&report.error);
    if (!opened) {
        report.failed = int(dataList.size());
        return report;
    }
    AddressBook& book = *opened;
    // Reading the backup is the first half of the work, writing it the second; the save
    // comes after both.
    const qsizetype total = 2 * dataList.size() + 1;
    Steps steps{progress, 0, total};
    QList<ContactNode> backup;
    backup.reserve(dataList.size());
    for (const QVariant& item : dataList) {
        steps.next();
        if (item.typeId() != QMetaType::QVariantMap) {
            ++report.failed;
            continue;
        }
        ContactNode node;
        node.createContactDataWithJsonDict(item.toMap());
        backup.append(node);
    }
    const QList<AddressBookPerson> people = book.copyArrayOfAllPeople();

    if (recoveryType == 0) {
        // Replacing with a backup that is partly unreadable would lose contacts for good.
        if (report.failed > 0) {
            report.error = QStringLiteral("the backup holds unreadable contacts; nothing was replaced");
            return report;
        }
        replaceAll(book, people, backup, report, steps);
    } else {
        mergeInto(book, people, backup, report, steps);
    }
    if (progress)
        progress(total - 1, total);
    QString error;
    if (!book.save(&error)) {
        report.failed += report.added + report.updated;
        report.added = report.updated = 0;
        report.error = error;
        return report;
    }
    report.ok = report.failed == 0;
    return report;
}
