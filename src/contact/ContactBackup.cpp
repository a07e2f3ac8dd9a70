#include "contact/ContactBackup.h"

#include "contact/ContactNode.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>

QString ContactBackup::documentOfBook(const AddressBook& book)
{
    const QList<AddressBookPerson> people = book.copyArrayOfAllPeople();
    if (people.isEmpty())
        return QStringLiteral("");
    QHash<int, QMap<QString, QString>> groupsOf;
    for (const AddressBookGroup& group : book.copyArrayOfAllGroups())
        for (int member : group.members)
            groupsOf[member].insert(QString::number(group.recordID), group.name.isNull() ? QStringLiteral("") : group.name);
    QStringList objects;
    for (const AddressBookPerson& person : people) {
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

ContactRecoveryReport ContactBackup::restore(const QVariantList& dataList, int recoveryType, const BookOpener& open)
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
    QList<ContactNode> backup;
    for (const QVariant& item : dataList) {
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
        for (const AddressBookPerson& p : people)
            book.removeRecord(p.recordID);
        for (const ContactNode& node : backup) {
            AddressBookPerson fresh;
            node.insertDataIntoPerson(&fresh);
            if (book.addRecord(fresh))
                ++report.added;
            else
                ++report.failed;
        }
    } else {
        // Existing persons by display name; what the restore adds joins them, so a name
        // that occurs twice in the backup is merged, not added twice.
        struct Existing {
            AddressBookPerson person;
            ContactNode node;
            bool touched = false;
            bool isNew = false;
        };
        QList<Existing> existing;
        QHash<QString, qsizetype> byName;
        auto remember = [&](Existing e) {
            const QString name = e.node.getContactFullName();
            existing.append(std::move(e));
            if (!byName.contains(name))
                byName.insert(name, existing.size() - 1);
        };
        for (const AddressBookPerson& p : people) {
            Existing e;
            e.person = p;
            e.node.createContactDataWithPerson(&p);
            remember(std::move(e));
        }
        for (const ContactNode& b : backup) {
            const auto found = byName.constFind(b.getContactFullName());
            if (found == byName.constEnd()) {
                Existing e;
                b.insertDataIntoPerson(&e.person);
                e.node = b;
                e.isNew = true;
                remember(std::move(e));
                continue;
            }
            Existing& e = existing[*found];
            // Only what the person lacks is added; its own values and labels stay as they are.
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
            const ContactNode::LabelDict mails = b.emailDict();
            for (auto it = mails.cbegin(); it != mails.cend(); ++it) {
                for (const QString& mail : it.value()) {
                    const bool held = std::any_of(e.person.emails.cbegin(), e.person.emails.cend(), [&](const auto& m) {
                        return m.value.compare(mail, Qt::CaseInsensitive) == 0;
                    });
                    if (held)
                        continue;
                    const QString label = it.key() == QStringLiteral("0")   ? AddressBookLabel::kHome
                                          : it.key() == QStringLiteral("1") ? AddressBookLabel::kWork
                                                                            : AddressBookLabel::kOther;
                    e.person.emails.append({label, mail});
                    changed = true;
                }
            }
            if (changed)
                e.touched = true;
            else if (!e.isNew)
                ++report.unchanged;
        }
        for (Existing& e : existing) {
            if (e.isNew) {
                if (book.addRecord(e.person))
                    ++report.added;
                else
                    ++report.failed;
            } else if (e.touched) {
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
