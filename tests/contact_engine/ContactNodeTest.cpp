/*
 * Checks how a contact node takes its data from an address book person or a backup object, and how
 * it gives them back. Numbers, mails and addresses are held in maps from a short label code to
 * values, and both conversions translate between those codes and labels or JSON member names. On
 * the way in numbers are cleaned, and the display name and index key are derived from the names,
 * with a number as the fallback. Each case builds its own nodes, so the cases share no state and
 * can run in any order.
 */
#include "contact/ContactNode.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "platform/addressbook/AddressBookPerson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Fills the node through createContactDataWithPerson(), so the cases meet the same cleaning and
// label mapping as a real person does. The person dies when this returns, so the node has to hold
// its own values.
ContactNode nodeOf(const QString& first, const QString& last, QList<AddressBookPerson::LabeledValue> phones = {})
{
    AddressBookPerson p;
    p.recordID = 7;
    p.firstName = first;
    p.lastName = last;
    p.phones = phones;
    ContactNode n;
    n.createContactDataWithPerson(&p);
    return n;
}

} // namespace

TEST(ContactNodeModel, DisplayNameAndIndexKey)
{
    struct Case {
        QString first, last;
        QList<AddressBookPerson::LabeledValue> phones;
        QString name, key;
    };
    // A Han character in either name puts the family name first, as in "王 Lily" and "Wang 小明";
    // with two Latin names the given name leads. Without names the cleaned number stands in and
    // files under "#". É is outside A to Z, so Émile goes there too.
    const Case cases[] = {
        // One space between family and given name whenever both are there, Han names too.
        {"三", "张", {}, "张 三", "Z"},
        {"娜娜", "欧阳", {}, "欧阳 娜娜", "O"},
        // A family name outside the pinyin table has no reading: the space leads, so "#".
        {QString::fromUtf8("小明"), QString::fromUtf8("\U00020BB7"), {}, QString::fromUtf8("\U00020BB7 小明"), "#"},
        {"Lily", "王", {}, "王 Lily", "W"},
        {"小明", "Wang", {}, "Wang 小明", "W"},
        {"Alice", "Smith", {}, "Alice Smith", "A"},
        {"", "", {{AddressBookLabel::kMobile, "138 0013 8000"}}, "13800138000", "#"},
        {"", "", {}, "", "#"},
        {"Émile", "", {}, "Émile", "#"},
        {"", "王", {}, "王", "W"},
        {"小明", "", {}, "小明", "X"},
    };
    for (const Case& c : cases) {
        const ContactNode n = nodeOf(c.first, c.last, c.phones);
        EXPECT_EQ(n.getContactFullName(), c.name) << c.first.toStdString() << "/" << c.last.toStdString();
        EXPECT_EQ(n.getContactSortKey(), c.key) << c.name.toStdString();
    }
}

TEST(ContactNodeModel, NumbersAreCleanedAndKeepTheirInternationalPlus)
{
    struct Case {
        QString label, raw, code, held;
    };
    // Spaces, brackets, hyphens, dots, stars and hashes are dropped, and so is the no-break space
    // 0xA0. The plus survives even behind a leading space, but a written 0086 stays as digits and
    // is not turned into +86. A label of the user's own, such as 家庭专线, falls under code 8, where
    // the kMobile number of the first row also lands.
    const Case cases[] = {
        {AddressBookLabel::kMobile, "+86 (10) 6552-9988", "8", "+861065529988"},
        {AddressBookLabel::kWork, "010-6552 9988", "3", "01065529988"},
        {AddressBookLabel::kHome, " +44 20 7946 0018", "2", "+442079460018"},
        {AddressBookLabel::kHomeFax, "0086.138*0013#8000", "5", "008613800138000"},
        {AddressBookLabel::kWorkFax, QString("138") + QChar(0xA0) + "0013", "6", "1380013"},
        {"家庭专线", "10086", "8", "10086"},
    };
    for (const Case& c : cases) {
        const ContactNode n = nodeOf("A", "", {{c.label, c.raw}});
        // Comparing the whole map also shows that the number was filed once and under no second
        // code.
        EXPECT_EQ(n.phoneDict(), (ContactNode::LabelDict{{c.code, {c.held}}})) << c.raw.toStdString();
    }
    // Numbers made only of special characters are skipped.
    EXPECT_TRUE(nodeOf("A", "", {{AddressBookLabel::kMobile, "+ - ()"}}).phoneDict().isEmpty());
}

TEST(ContactNodeModel, NumberListLeavesCodeZeroOutAndFollowsTheCodeOrder)
{
    ContactNode n;
    // Each value repeats its code, so the expected list can be read as the order of codes: 4, 1,
    // 3, 2, 8, 5, 7. Numbers under one code keep their own order, 8a before 8b.
    n.setPhoneDict({{"0", {"0"}}, {"1", {"1"}}, {"2", {"2"}}, {"3", {"3"}}, {"4", {"4"}}, {"5", {"5"}}, {"7", {"7"}},
                    {"8", {"8a", "8b"}}});
    EXPECT_EQ(n.contactAllPhone(), (QStringList{"4", "1", "3", "2", "8a", "8b", "5", "7"}));
    // The argument is cleaned before the comparison, so "8-a" finds "8a". "()" is cleaned to
    // nothing, and an empty number must match no one.
    EXPECT_TRUE(n.containsPhoneNumber("8-a"));
    EXPECT_FALSE(n.containsPhoneNumber("9"));
    EXPECT_FALSE(n.containsPhoneNumber("()"));
}

TEST(ContactNodeModel, MergeAddsOnlyNumbersNotYetHeld)
{
    ContactNode r;
    r.setPhoneDict({{"8", {"N2"}}});
    ContactNode o;
    o.setPhoneDict({{"3", {"N1"}}, {"8", {"N2"}}});
    EXPECT_FALSE(r.isContainsAllPhoneInOthers(o));
    // N1 arrives under its own code 3, while N2 is already held and is not doubled.
    r.megerOtherContactPhones(&o);
    EXPECT_EQ(r.phoneDict(), (ContactNode::LabelDict{{"3", {"N1"}}, {"8", {"N2"}}}));
    EXPECT_TRUE(r.isContainsAllPhoneInOthers(o));
    ContactNode none;
    // A node without numbers answers false, not the true one might expect for an empty set. A
    // false answer therefore does not prove that there is something to merge.
    EXPECT_FALSE(r.isContainsAllPhoneInOthers(none));
}

TEST(ContactNodeModel, PersonRoundTripKeepsFieldsAndLabelsByCode)
{
    ContactNode n;
    n.setFirstName("三");
    n.setLastName("张");
    n.setCompanyName("Pavo");
    n.setPositionName("工程师");
    // The meaning of a code depends on the kind of value: 0 is kMobile for a phone but kHome for a
    // mail or an address. Codes without a label of their own, here 9 for phones and 2 for mails,
    // are written as kOther.
    n.setPhoneDict({{"0", {"13800138000"}}, {"3", {"01065529988"}}, {"9", {"1"}}});
    n.setEmailDict({{"0", {"a@x.cn"}}, {"2", {"b@x.cn"}}});
    ContactAddressNode home;
    home.setCityName("北京");
    n.setAddressDict({{"0", home}});
    AddressBookPerson p;
    // The node has no nickname, so writing it must not wipe the one the person already has.
    p.nickname = "kept";
    n.insertDataIntoPerson(&p);
    EXPECT_EQ(p.firstName, "三");
    EXPECT_EQ(p.nickname, "kept") << "an empty field leaves the person's value";
    EXPECT_EQ(p.jobTitle, "工程师");
    const QList<AddressBookPerson::LabeledValue> phones = {
        {AddressBookLabel::kMobile, "13800138000"}, {AddressBookLabel::kWork, "01065529988"}, {AddressBookLabel::kOther, "1"}};
    EXPECT_EQ(p.phones, phones);
    EXPECT_EQ(p.emails, (QList<AddressBookPerson::LabeledValue>{{AddressBookLabel::kHome, "a@x.cn"}, {AddressBookLabel::kOther, "b@x.cn"}}));
    ASSERT_EQ(p.addresses.size(), 1);
    EXPECT_EQ(p.addresses[0].label, AddressBookLabel::kHome);
    EXPECT_EQ(p.addresses[0].city, "北京");
}

TEST(ContactNodeModel, BackupObjectIsValidJsonWhateverTheNamesHold)
{
    ContactNode n;
    n.setContactID(12);
    // Only the group ids reach the backup, as the numbers 3 and 5; the names x and y are not
    // written.
    n.setGroupDict({{"3", "x"}, {"5", "y"}});
    n.setFirstName("Pat \"The Cat\" \\ O'Brien");
    n.setLastName("");
    // This date lies 165 days before 1970, so its stored value is negative. Reading it back must
    // not treat a negative number as a missing birthday.
    n.setBirthday(QDateTime(QDate(1969, 7, 20), QTime(0, 0), Qt::UTC));
    n.setEmailDict({{"1", {"first.last@example.com"}}});
    n.setPhoneDict({{"8", {"+442079460018"}}, {"4", {"13800138000"}}});
    const QString text = n.createJsonString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    // keys() comes back sorted, so this shows which members exist and the order is checked on the
    // text itself. The empty last name leaves no member. Code 8 becomes phoneGeneral, 4 becomes
    // mobileGeneral, and mail code 1 becomes emailWork.
    EXPECT_EQ(o.keys(), (QStringList{"birthday", "contactid", "emailWork", "firstname", "gid", "mobileGeneral", "phoneGeneral"}));
    EXPECT_EQ(o["firstname"].toString(), "Pat \"The Cat\" \\ O'Brien");
    EXPECT_EQ(o["emailWork"].toArray()[0].toString(), "first.last@example.com");
    EXPECT_EQ(o["phoneGeneral"].toArray()[0].toString(), "+442079460018");
    EXPECT_EQ(o["gid"].toArray().toVariantList(), (QVariantList{3, 5}));
    EXPECT_LT(o["birthday"].toDouble(), 0);
    // Members in the order of the document.
    EXPECT_LT(text.indexOf("\"contactid\""), text.indexOf("\"gid\""));
    EXPECT_LT(text.indexOf("\"phoneGeneral\""), text.indexOf("\"mobileGeneral\""));

    ContactNode back;
    back.createContactDataWithJsonDict(o.toVariantMap());
    EXPECT_EQ(back.contactID(), 12);
    EXPECT_EQ(back.firstName(), n.firstName());
    EXPECT_EQ(back.birthday(), n.birthday()) << "a birthday before 1970 comes back";
    EXPECT_EQ(back.phoneDict(), n.phoneDict());
    EXPECT_EQ(back.emailDict(), n.emailDict());

    ContactNode nobody;
    // A node without data gives an empty string and not "{}", which a JSON parser would reject, so
    // callers have to test for it first.
    EXPECT_EQ(nobody.createJsonString(), "");
}

TEST(ContactNodeModel, BackupReaderFiltersRepeatedGeneralMobilesAndWrongTypes)
{
    ContactNode n;
    n.createContactDataWithJsonDict({{"contactid", "x"},
                                     {"firstname", 5},
                                     {"lastname", "Li"},
                                     {"phoneWork", QVariantList{"1", "2"}},
                                     {"mobileGeneral", QVariantList{"2", "3", "3", 4, "1"}},
                                     {"emailHome", "not a list"}});
    // A value of the wrong type counts as absent: the text id gives kNoContactID and the numeric
    // first name gives an empty one, while the rest of the object is still read.
    EXPECT_EQ(n.contactID(), ContactNode::kNoContactID);
    EXPECT_EQ(n.firstName(), "");
    EXPECT_EQ(n.lastName(), "Li");
    // From the general mobiles, "2" and "1" go because they are already held as work numbers, the
    // second "3" goes as a repeat and 4 because it is not text. Only "3" is left under code 4.
    EXPECT_EQ(n.phoneDict(), (ContactNode::LabelDict{{"3", {"1", "2"}}, {"4", {"3"}}}));
    EXPECT_TRUE(n.emailDict().isEmpty());
}

TEST(ContactNodeModel, AddressStringAndCleaning)
{
    ContactAddressNode a;
    a.setCountryName("中国");
    a.setCityName("北京");
    a.setStreetName("长安街");
    // The parts are joined without separators, and those not set leave no gap.
    EXPECT_EQ(a.contactAddressString(), "中国北京长安街");
    // The space is kept here, unlike in phone numbers, where it is removed.
    EXPECT_EQ(ContactNode::screenSpecialCharacterFromString("a!*'();:&=+$,/?%#[]\\\".b c"), "ab c");
    EXPECT_EQ(ContactNode::screenSpecialCharacterFromString(""), "");
    EXPECT_TRUE(ContactNode::containsChineseCharacter("x张"));
    EXPECT_FALSE(ContactNode::containsChineseCharacter("é"));
}
