/*
 * Exercises vCard import at three depths: parse() on bytes in memory, importFile() into an address
 * book, and importVCardFile() on the running manager. The first test follows a fixture all the
 * way: the file goes into the book, load() brings the book into the manager, and the index, phone
 * relations, search and groups are then read back. The parse tests need no book and look at the
 * returned cards and warnings directly. Import counts are the number of people stored, with -1 for
 * a file that yields nothing, so failure and success can't be confused.
 */
#include "ContactEngineTestSupport.h"

#include "platform/addressbook/VCardImporter.h"

using namespace cetest;

namespace {
// PAVO_TEST_DIR has to be defined by the build as a quoted string, because it is joined to
// "/data/" as adjacent literals at compile time.
QString fixture(const QString& name) { return QStringLiteral(PAVO_TEST_DIR "/data/") + name; }
} // namespace

class VCardImport : public ContactEngineTest {};

TEST_F(VCardImport, ChineseAndLatinNamesLandUnderTheirPinyinKeysInOrder)
{
    auto b = book();
    QString error;
    QStringList warnings;
    // The book is filled before load(), so the manager meets the people in its normal load. The
    // eight are the two under A, one each under B, L, W and Z, and two under "#".
    ASSERT_EQ(VCardImporter::importFile(fixture("contacts.vcf"), *b, &error, &warnings), 8) << error.toStdString();
    load();

    // Only keys that hold a contact are listed, and "#" comes after the letters.
    EXPECT_EQ(manager().sortKeyList(), (QStringList{"A", "B", "L", "W", "Z", "#"}));
    const auto index = manager().sortContactDict();
    EXPECT_EQ(names(index["A"]), (QStringList{"Alice Smith", "Anna Brown"}));
    EXPECT_EQ(names(index["B"]), QStringList{"Bob Zhao"});
    EXPECT_EQ(names(index["L"]), QStringList{"李 四"});
    EXPECT_EQ(names(index["W"]), QStringList{"王 小明"});
    EXPECT_EQ(names(index["Z"]), QStringList{"张 三"});
    // "#" takes both a name made of digits and one starting with an accented letter: "Émile" is
    // not folded to E.
    EXPECT_EQ(names(index["#"]), (QStringList{"10086", "Émile Zola"}));
    EXPECT_EQ(manager().localContactCount(), 8);

    const ContactNodePtr zhang = index["Z"].first();
    // Mobile and custom labels fall under "other" (8), work under 3; the "+" of the
    // international form stays with the number.
    EXPECT_EQ(zhang->phoneDict().value("8"), QStringList{"+8613800138000"});
    EXPECT_EQ(zhang->phoneDict().value("3"), QStringList{"01065529988"});
    EXPECT_EQ(zhang->emailDict().value("1"), QStringList{"zhang.san@example.com"});
    EXPECT_EQ(index["L"].first()->phoneDict().value("8"), QStringList{"13912345678"});

    const ContactNodePtr alice = index["A"].first();
    EXPECT_EQ(alice->phoneDict().value("2"), QStringList{"+442079460018"});
    EXPECT_EQ(alice->companyName(), "Example Ltd");
    EXPECT_EQ(alice->departmentName(), "Research");
    EXPECT_EQ(alice->positionName(), "Engineer");
    EXPECT_EQ(alice->birthday().date(), QDate(1985, 4, 12));
    EXPECT_EQ(alice->addressDict().value("1").cityName(), "London");

    // A number two contacts hold maps to both, the first in index order first.
    const ContactNodePtr anna = index["A"][1];
    EXPECT_EQ(manager().phoneRelationDict().value("+8613800138000"), (QList<int>{anna->contactID(), zhang->contactID()}));
    // With several holders the lookup answers with the first id of that list, so Anna under A wins
    // over 张 三 under Z.
    EXPECT_EQ(manager().contactInfoWithPhone("+8613800138000"), anna);

    // The Han names, written with a space between family and given name, are found by their
    // pinyin, its initials and their characters (the search leaves the space out).
    const ContactNodePtr wang = index["W"].first();
    for (const char* text : {"wangxiaoming", "wxm", "xiaoming", "王小明"}) {
        const T9ContactRecordList hits = manager().searchResultWithText(QString::fromUtf8(text));
        ASSERT_FALSE(hits.isEmpty()) << text;
        EXPECT_EQ(hits.at(0).abRecordID(), wang->contactID()) << text;
        // The search record carries the name without the space, while the index above shows the
        // same contact as "王 小明".
        EXPECT_EQ(hits.at(0).strName(), QStringLiteral("王小明")) << text;
    }
    for (const char* text : {"zhangsan", "zs", "张三"}) {
        const T9ContactRecordList hits = manager().searchResultWithText(QString::fromUtf8(text));
        ASSERT_FALSE(hits.isEmpty()) << text;
        EXPECT_EQ(hits.at(0).abRecordID(), zhang->contactID()) << text;
    }

    const auto groups = book()->copyArrayOfAllGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, "同事");
    // Group members are the same ids that contactID() gives, so a node can be matched to its
    // groups directly.
    EXPECT_EQ(groups[0].members, QList<int>{zhang->contactID()});
}

TEST_F(VCardImport, ImportThroughTheEngineReloadsOnce)
{
    load();
    // The counter starts after the first load, so that load's own notice is not counted. The
    // single notice expected below then covers all eight people rather than one for each.
    NotificationCounter changed("allContactDataChanged");
    QString error;
    ASSERT_EQ(manager().importVCardFile(fixture("contacts.vcf"), &error), 8) << error.toStdString();
    // The reload passes through the scheduler and then background work, so both must be drained,
    // in this order, before the count and the dictionary are read.
    scheduler->runPending();
    manager().waitUntilIdle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager().allContactDict().size(), 8);
    EXPECT_EQ(manager().importVCardFile(folder + "/none.vcf", &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(VCardImport, PropertiesAreDecoded)
{
    const QByteArray card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\n"
        "N:O\\;Brien;Pat\\, Jr;;;\r\n"
        "NOTE:skipped\r\n"
        "TEL;TYPE=WORK;TYPE=FAX:+1 555\r\n"
        " 0199\r\n"
        "TEL;TYPE=HOME,FAX:1\r\n"
        "TEL;TYPE=MAIN:2\r\n"
        "TEL;TYPE=IPHONE:3\r\n"
        "TEL;TYPE=PAGER:4\r\n"
        "item2.TEL:5\r\n"
        "item2.X-ABLabel:_$!<HomeFAX>!$_\r\n"
        "EMAIL;TYPE=HOME:pat@example.org\r\n"
        "X-PHONETIC-FIRST-NAME:Pat\r\n"
        "PHOTO:data:image/png;base64,AAEC\r\n"
        "BDAY:--0412\r\n"
        "END:VCARD\r\n";
    // A line starting with a space continues the one before and loses that space, so "+1 555" and
    // "0199" join to "+1 5550199". Escaped separators don't split a name: "O\;Brien" stays one
    // family name.
    const auto result = VCardImporter::parse(card);
    ASSERT_EQ(result.cards.size(), 1);
    const AddressBookPerson& p = result.cards[0].person;
    EXPECT_EQ(p.lastName, "O;Brien");
    EXPECT_EQ(p.firstName, "Pat, Jr");
    EXPECT_EQ(p.firstNamePhonetic, "Pat");
    // The list is compared in card order. TYPE=WORK;TYPE=FAX and TYPE=HOME,FAX are both read as
    // combined types, and item2.X-ABLabel labels the number that shares its item2 prefix.
    const QList<AddressBookPerson::LabeledValue> phones = {
        {AddressBookLabel::kWorkFax, "+1 5550199"}, {AddressBookLabel::kHomeFax, "1"},
        {AddressBookLabel::kMain, "2"},             {AddressBookLabel::kIPhone, "3"},
        {AddressBookLabel::kPager, "4"},            {AddressBookLabel::kHomeFax, "5"}};
    EXPECT_EQ(p.phones, phones);
    EXPECT_EQ(p.emails, (QList<AddressBookPerson::LabeledValue>{{AddressBookLabel::kHome, "pat@example.org"}}));
    // The length is passed because the data begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(p.imageData, QByteArray("\x00\x01\x02", 3));
    EXPECT_FALSE(p.birthday.isValid());
    EXPECT_EQ(result.warnings.size(), 1) << "the year-less birthday is reported";
}

TEST_F(VCardImport, OlderPhonesCharacterSetsAreDecoded)
{
    // 王小明 in GBK, quoted-printable, as vCard 2.1 exports of older phones write it.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                            "N;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=CD=F5;=D0=A1=C3=F7;;;\r\n"
                            "N2;CHARSET=NO-SUCH-SET:x\r\n"
                            "END:VCARD\r\n";
    const auto result = VCardImporter::parse(card);
    ASSERT_EQ(result.cards.size(), 1);
    // Two escaped bytes make 王 and four make 小明, so the bytes must be joined before the character
    // set is applied. The unknown set on the N2 line doesn't cost the card.
    EXPECT_EQ(result.cards[0].person.lastName, "王");
    EXPECT_EQ(result.cards[0].person.firstName, "小明");
}

TEST_F(VCardImport, BrokenInputIsReportedNotFatal)
{
    struct Case {
        const char* what;
        QByteArray data;
        int cards;
    };
    // A card counts once its END is reached, so one cut off gives 0. Unusable lines are passed
    // over without losing the card around them, and a nested card is not counted beside its outer
    // one.
    const Case cases[] = {
        {"no END", "BEGIN:VCARD\nFN:A\n", 0},
        {"garbage", QByteArray(4096, '\xff'), 0},
        {"lines without a colon", "BEGIN:VCARD\nFN\n;;;\n:x\nFN:Ok\nEND:VCARD\n", 1},
        {"embedded card", "BEGIN:VCARD\nFN:Outer\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nEND:VCARD\n", 1},
        {"quoted-printable cut short", "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:=E7=8\nEND:VCARD\n", 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        const auto result = VCardImporter::parse(c.data);
        EXPECT_EQ(result.cards.size(), c.cards) << c.what;
    }
    // value(0) gives a default card if nothing was parsed, so a failure shows as a wrong name
    // instead of an out-of-range access. FN fills firstName when there is no N, and the inner FN
    // must not replace it.
    EXPECT_EQ(VCardImporter::parse("BEGIN:VCARD\nFN:Outer\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nEND:VCARD\n")
                  .cards.value(0)
                  .person.firstName,
              "Outer");

    QFile empty(folder + "/empty.vcf");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    auto b = book();
    QString error;
    // An empty file is an error for importFile(), although parse() of empty bytes merely returns
    // no cards.
    EXPECT_EQ(VCardImporter::importFile(empty.fileName(), *b, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(VCardImporter::importFile(folder + "/missing.vcf", *b, &error), -1);
    EXPECT_EQ(b->personCount(), 0);
}
