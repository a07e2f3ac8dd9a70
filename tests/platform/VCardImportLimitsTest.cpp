// vCard files that cost more than they should: long folded values, and more cards than an
// address book is for. The first reads in time that grows with the file; the second is
// refused whole with the reason, the book untouched.
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

// One card whose title is a quoted-printable value of `bytes` folded into 76-byte lines,
// as phones write them.
QByteArray foldedQuotedPrintableCard(qsizetype bytes)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89\r\n"
                      "TITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    const QByteArray piece = "=E4=BD=A0=E5=A5=BD=E4=B8=96=E7=95=8C=E4=BD=A0=E5=A5=BD=E4=B8=96=E7=95=8C=E4=BD=A0=E5=A5=BD=E4=B8=96=E7";
    card.reserve(bytes + 1024);
    for (qsizetype n = 0; n < bytes; n += piece.size())
        card += piece + "=\r\n";
    card += "=95=8C\r\nTEL;CELL:13800138000\r\nEND:VCARD\r\n";
    return card;
}

QByteArray minimalCards(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += "BEGIN:VCARD\r\nFN:c" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    return data;
}

// The parser's time on this thread's own clock (CPU time), the best of three: what other
// processes on the machine do meanwhile does not count.
qint64 parseMs(const QByteArray& data)
{
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    qint64 best = -1;
    for (int run = 0; run < 3; ++run) {
        const qint64 start = cpuMs();
        const VCardImporter::Result r = VCardImporter::parse(data);
        const qint64 ms = cpuMs() - start;
        EXPECT_EQ(r.cards.size(), 1);
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

struct Book {
    QTemporaryDir dir;
    std::shared_ptr<AddressBook> book = AddressBook::createWithPath(dir.filePath("AddressBook.sqlite"));
    QString write(const QByteArray& data)
    {
        const QString path = dir.filePath("import.vcf");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};

} // namespace

TEST(VCardImportLimits, AFoldedQuotedPrintableValueReadsInTimeInStepWithItsSize)
{
    const QByteArray small = foldedQuotedPrintableCard(1 << 20);
    const QByteArray large = foldedQuotedPrintableCard(4 << 20);
    const VCardImporter::Result r = VCardImporter::parse(large);
    ASSERT_EQ(r.cards.size(), 1);
    EXPECT_EQ(r.cards[0].person.lastName, QString::fromUtf8("张"));
    EXPECT_EQ(r.cards[0].person.phones.value(0).value, "13800138000");

    const qint64 smallMs = parseMs(small);
    const qint64 largeMs = parseMs(large);
    // Four times the data: about four times the work when it grows in step, sixteen when
    // each line rereads the value before it. The slack absorbs timer grain on a fast run.
    EXPECT_LT(largeMs, 8 * smallMs + 200) << smallMs << " ms for 1 MB, " << largeMs << " ms for 4 MB";
    EXPECT_LT(largeMs, 10000);
}

TEST(VCardImportLimits, MoreCardsThanAnAddressBookHoldsAreRefusedWhole)
{
    Book b;
    AddressBookPerson kept;
    kept.firstName = "Kept";
    ASSERT_TRUE(b.book->addRecord(kept));
    ASSERT_TRUE(b.book->save());

    const struct {
        const char* name;
        int cards;
        int imported;  // -1: refused
    } cases[] = {
        {"at the limit", VCardImporter::kMaxCards, VCardImporter::kMaxCards},
        {"one past the limit", VCardImporter::kMaxCards + 1, -1},
        {"far past the limit", 4 * VCardImporter::kMaxCards, -1},
    };
    int persons = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const int n = VCardImporter::importFile(b.write(minimalCards(c.cards)), *b.book, &error);
        EXPECT_EQ(n, c.imported);
        if (c.imported < 0) {
            EXPECT_TRUE(error.contains(QString::number(VCardImporter::kMaxCards))) << error.toStdString();
            EXPECT_TRUE(error.contains("nothing was imported")) << error.toStdString();
        } else {
            persons += c.imported;
        }
        EXPECT_EQ(b.book->personCount(), persons);
        EXPECT_FALSE(b.book->hasUnsavedChanges());
    }
    // The parse itself stops at the first card past the limit.
    const VCardImporter::Result r = VCardImporter::parse(minimalCards(VCardImporter::kMaxCards + 1));
    EXPECT_TRUE(r.cards.isEmpty());
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(VCardImportLimits, AFileLargerThanTheLimitIsRefusedUnread)
{
    Book b;
    const QString path = b.dir.filePath("huge.vcf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(minimalCards(1));
        ASSERT_TRUE(f.resize(VCardImporter::kMaxFileSize + 1));  // sparse: costs no disk
    }
    QString error;
    EXPECT_EQ(VCardImporter::importFile(path, *b.book, &error), -1);
    EXPECT_TRUE(error.contains("nothing was imported")) << error.toStdString();
    EXPECT_EQ(b.book->personCount(), 0);
}
