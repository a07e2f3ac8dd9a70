/*
 * Checks the contact manager's backup in both directions: getRecoveryJsonString turns the address
 * book into JSON text, and recoveryContactWithDataList brings a list of entries back, merging with
 * mode 1 and replacing the book with mode 0. One test feeds the written document back in; the
 * others build their lists by hand, so that matching by name and number can be driven case by
 * case. The tests look at the returned report and then at the address book itself, reopened
 * through book().
 */
#include "ContactEngineTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace cetest;

namespace {

// A parse error is recorded but does not stop the test. The result is then an empty list, so a
// caller must assert the size before it indexes.
QVariantList parsed(const QString& document)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(document.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << document.toStdString();
    return doc.array().toVariantList();
}

// What a backup keeps of a person, for comparing before and after.
QStringList summary(const QList<AddressBookPerson>& people)
{
    QStringList out;
    for (const AddressBookPerson& p : people) {
        QStringList phones, mails;
        for (const auto& v : p.phones)
            phones << v.value;
        for (const auto& v : p.emails)
            mails << v.value;
        // Sorting here and once more over the persons makes the comparison independent of order,
        // while duplicates still count. Labels and record ids are not in the line, so summaries
        // can be equal although those differ.
        phones.sort();
        mails.sort();
        // A missing birthday gives an empty field, which keeps it apart from the epoch itself,
        // written as "0". Empty fields still get their separator, so a value cannot slip into its
        // neighbour's place.
        out << QStringList{p.firstName, p.lastName, p.nickname, p.organization, p.department, p.jobTitle,
                           p.birthday.isValid() ? QString::number(p.birthday.toSecsSinceEpoch()) : QString(),
                           phones.join(','), mails.join(',')}
                   .join('|');
    }
    out.sort();
    return out;
}

} // namespace

class BackupDocument : public ContactEngineTest {};

TEST_F(BackupDocument, RoundTripLosesNothing)
{
    // Quotes, commas, slashes, ampersands and a percent sign would show any fault in escaping; the
    // next two people add non-ASCII names and a contact with a number but no name.
    AddressBookPerson a = person("Pat \"The Cat\"", "O'Brien, Jr.", {{AddressBookLabel::kMobile, "+44 20 7946 0018"},
                                                                    {AddressBookLabel::kWork, "010-6552-9988"}});
    a.nickname = "P&P";
    a.organization = "A/B; C";
    a.department = "R&D";
    a.jobTitle = "50% lead";
    a.birthday = QDateTime(QDate(1962, 2, 3), QTime(12, 0), Qt::UTC);
    a.emails = {{AddressBookLabel::kWork, "pat.obrien+news@example.co.uk"}};
    AddressBookPerson b = person("三", "张", {{AddressBookLabel::kHomeFax, "0755-1234 5678"}});
    AddressBookPerson c = person("", "", {{AddressBookLabel::kMobile, "10086"}});
    const QList<int> ids = add({a, b, c});
    {
        auto g = book();
        const int gid = g->addGroup("Friends");
        ASSERT_TRUE(g->addGroupMember(gid, ids[0]));
        ASSERT_TRUE(g->save());
    }
    const QList<AddressBookPerson> before = book()->copyArrayOfAllPeople();
    const QString document = manager().getRecoveryJsonString();
    const QVariantList list = parsed(document);
    ASSERT_EQ(list.size(), 3);
    // Pat belongs to one group; a person in no group is listed under 0 and not with an empty list.
    EXPECT_EQ(list[0].toMap().value("gid").toList(), QVariantList{1}) << document.toStdString();
    EXPECT_EQ(list[1].toMap().value("gid").toList(), QVariantList{0});

    // Restore into an empty address book.
    auto wipe = book();
    for (const auto& p : before)
        wipe->removeRecord(p.recordID);
    ASSERT_TRUE(wipe->save());
    // The book is empty now, so even in merge mode no entry finds a match and all three count as
    // added.
    const ContactManager::RecoveryReport report = manager().recoveryContactWithDataList(list, 1);
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.added, 3);
    const QList<AddressBookPerson> after = book()->copyArrayOfAllPeople();
    // Numbers come back cleaned, as the node holds them.
    QStringList expected = summary(before);
    // Spaces and dashes go but the leading plus stays. Replacing after the sort is sound here: the
    // lines already differ in their first field, and "+44" sorts before "010" with or without
    // separators.
    expected.replaceInStrings("+44 20 7946 0018", "+442079460018")
        .replaceInStrings("010-6552-9988", "01065529988")
        .replaceInStrings("0755-1234 5678", "075512345678");
    EXPECT_EQ(summary(after), expected);
}

TEST_F(BackupDocument, MergeAddsWhatIsMissingAndKeepsWhatTheUserHas)
{
    AddressBookPerson mine = person("Alice", "", {{AddressBookLabel::kMobile, "13800138000"}});
    mine.emails = {{AddressBookLabel::kHome, "alice@example.com"}};
    mine.imageData = "img";
    const QList<int> ids = add({mine});
    // Entry one shares a number with the user's Alice and brings 13912345678, so it is the update.
    // Entry two has just that number, which is held by then, so it is unchanged. The two Bobs
    // share no number and are both added. The string is the failure, and it does not keep the
    // other four from being applied.
    const QVariantList backup = {
        QVariantMap{{"firstname", "Alice"},
                    {"phoneGeneral", QVariantList{"13800138000", "13912345678"}},
                    {"emailWork", QVariantList{"ALICE@example.com", "alice@work.example"}}},
        QVariantMap{{"firstname", "Alice"}, {"phoneGeneral", QVariantList{"13912345678"}}},
        QVariantMap{{"firstname", "Bob"}, {"phoneWork", QVariantList{"1"}}},
        QVariantMap{{"firstname", "Bob"}, {"phoneWork", QVariantList{"2"}}},
        QVariant("not an object"),
    };
    const ContactManager::RecoveryReport report = manager().recoveryContactWithDataList(backup, 1);
    EXPECT_FALSE(report.ok) << "one object could not be read";
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.unchanged, 1);
    EXPECT_EQ(report.added, 2);

    const auto alice = book()->personWithRecordID(ids[0]);
    ASSERT_TRUE(alice);
    // A number under "phoneGeneral" arrives with the label kOther and is placed after the user's
    // own.
    const QList<AddressBookPerson::LabeledValue> phones = {{AddressBookLabel::kMobile, "13800138000"},
                                                           {AddressBookLabel::kOther, "13912345678"}};
    EXPECT_EQ(alice->phones, phones) << "the user's own number keeps its label";
    // A merge adds numbers only: the backup's addresses are not the namesake's.
    EXPECT_EQ(alice->emails, (QList<AddressBookPerson::LabeledValue>{{AddressBookLabel::kHome, "alice@example.com"}}));
    EXPECT_EQ(alice->imageData, QByteArray("img"));
    const auto people = book()->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 3);
    // Two people of one name in the backup are two people in the book.
    for (int i : {1, 2}) {
        // The Bobs follow Alice in backup order, so index 1 has number "1" and index 2 has number
        // "2".
        EXPECT_EQ(people[i].firstName, "Bob");
        ASSERT_EQ(people[i].phones.size(), 1);
        EXPECT_EQ(people[i].phones[0].value, i == 1 ? "1" : "2");
    }

    // The same backup again changes nothing.
    const ContactManager::RecoveryReport again = manager().recoveryContactWithDataList(backup.mid(0, 4), 1);
    // mid(0, 4) leaves out the unreadable fifth entry, without which ok can be true this time.
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.added + again.updated, 0);
}

TEST_F(BackupDocument, NamesakesStayDistinctAndARestoreAgainChangesNothing)
{
    // Three people called 张伟 and two called 李娜 (told apart by their addresses): the book
    // holds one 张伟 already.
    add({person("伟", "张", {{AddressBookLabel::kMobile, "13800000001"}})});
    const QVariantList backup = {
        QVariantMap{{"firstname", "伟"}, {"lastname", "张"}, {"phoneGeneral", QVariantList{"13800000001"}}},
        QVariantMap{{"firstname", "伟"}, {"lastname", "张"}, {"phoneGeneral", QVariantList{"13800000002"}}},
        QVariantMap{{"firstname", "伟"}, {"lastname", "张"}, {"phoneGeneral", QVariantList{"13800000003"}}},
        QVariantMap{{"firstname", "娜"}, {"lastname", "李"}, {"emailHome", QVariantList{"na@a.example"}}},
        QVariantMap{{"firstname", "娜"}, {"lastname", "李"}, {"emailHome", QVariantList{"na@b.example"}}},
    };
    const ContactManager::RecoveryReport first = manager().recoveryContactWithDataList(backup, 1);
    EXPECT_TRUE(first.ok) << first.error.toStdString();
    // Just the entry with 13800000001 matches the person already held. The other two 张伟 and both
    // 李娜 are new, which makes four.
    EXPECT_EQ(first.unchanged, 1);
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.updated, 0);
    // Each person becomes name plus first phone number, or first mail address where there is no
    // phone, so namesakes can be told apart.
    QStringList held;
    for (const AddressBookPerson& p : book()->copyArrayOfAllPeople())
        held << p.lastName + p.firstName + ":" + (p.phones.isEmpty() ? p.emails.value(0).value : p.phones[0].value);
    held.sort();
    // The sort goes by code unit, which puts 张 (U+5F20) before 李 (U+674E).
    EXPECT_EQ(held, (QStringList{"张伟:13800000001", "张伟:13800000002", "张伟:13800000003", "李娜:na@a.example",
                                 "李娜:na@b.example"}));

    const ContactManager::RecoveryReport again = manager().recoveryContactWithDataList(backup, 1);
    EXPECT_TRUE(again.ok);
    // All five entries now find their own person. Matching by name alone could not show that, so
    // the person count is checked as well.
    EXPECT_EQ(again.unchanged, 5);
    EXPECT_EQ(again.added + again.updated, 0);
    EXPECT_EQ(book()->personCount(), 5);
}

TEST_F(BackupDocument, ReplaceLeavesExactlyTheBackup)
{
    add({person("Old", ""), person("Older", "")});
    const QVariantList backup = {QVariantMap{{"firstname", "A"}, {"mobileGeneral", QVariantList{"1"}}},
                                 QVariantMap{{"firstname", "B"}}};
    // Mode 0 removes Old and Older although the backup does not mention them. B has no number and
    // is still restored.
    const auto report = manager().recoveryContactWithDataList(backup, 0);
    EXPECT_TRUE(report.ok);
    QStringList firstNames;
    for (const auto& p : book()->copyArrayOfAllPeople())
        firstNames << p.firstName;
    EXPECT_EQ(firstNames, (QStringList{"A", "B"}));

    // The number 7 is not an object, so the whole replacement is refused: C is not added, and A
    // and B stay. Had the readable part been applied, the count would be 1. A merge differs here,
    // as it applies what it can read.
    const auto partly = manager().recoveryContactWithDataList({QVariantMap{{"firstname", "C"}}, QVariant(7)}, 0);
    EXPECT_FALSE(partly.ok);
    EXPECT_EQ(book()->personCount(), 2) << "a partly unreadable backup replaces nothing";
}

TEST_F(BackupDocument, FailuresAreReported)
{
    add({person("Keep", "")});
    // An empty list counts as a failure, even for a merge that would have nothing to do.
    EXPECT_FALSE(manager().recoveryContactWithDataList({}, 1).ok);
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Denied);
    // Replace mode is the harder case: a refusal must come before anything is removed. The single
    // entry is counted as failed and the report has an error text.
    const auto refused = manager().recoveryContactWithDataList({QVariantMap{{"firstname", "X"}}}, 0);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failed, 1);
    EXPECT_FALSE(refused.error.isEmpty());
    // Access is given back before the book is read, so the checks below see its contents.
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    EXPECT_EQ(book()->copyArrayOfAllPeople().value(0).firstName, "Keep");
    EXPECT_EQ(book()->personCount(), 1);
}

TEST_F(BackupDocument, EmptyAddressBookGivesTheEmptyText)
{
    // The result is an empty string and not "[]". A caller has to test for that before parsing,
    // because Qt reports a parse error for empty input.
    EXPECT_EQ(manager().getRecoveryJsonString(), "");
}
