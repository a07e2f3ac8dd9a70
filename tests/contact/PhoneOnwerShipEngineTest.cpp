// Region lookup over region files: a small fixture written here, malformed
// files, and the packaged file built from real data.
#include "RegionFileBuilder.h"

#include "contact/PhoneNumberRules.h"
#include "contact/PhoneOnwerShipEngine.h"
#include "platform/Resources.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// An area index takes the low ten bits of a record, so 1023 is the largest value that fits; it
// marks a run of numbers whose region is not known.
constexpr quint16 kUnknown = 1023;

RegionFileBuilder fixture()
{
    RegionFileBuilder b;
    // Section records refer to these entries by position, so inserting or reordering one changes
    // what the records below mean.
    b.chinese = {
        {10, "北京"},            // 0
        {755, "深圳"},           // 1
        {20, "广州市"},          // 2
        {20, "广州 番禺"},       // 3: same code: the city is this name before its space
        {571, "杭州"},           // 4
        {0, "某地"},             // 5: a place without an area code
    };
    // Names carry a bracketed part in ASCII or full-width brackets, and the expected answers leave
    // it out: "英国（UK）" is answered as "英国".
    b.foreign = {{1, "美国 (USA)"}, {121, "不应命中"}, {44, "英国（UK）"}, {7, "俄罗斯"}};
    // A record gives the first suffix of a run that lasts until the next record. Under 138,
    // suffixes 0 to 9 are 北京, 10 to 13 深圳, 14 to 499 广州市, 500 to 599 unknown, and 600 upwards 某地.
    b.sections = {
        {138, {{0, 0}, {10, 1}, {14, 2}, {500, kUnknown}, {600, 5}}},
        {139, {{100, 4}}},
        {150, {}},
    };
    return b;
}

// Writes the bytes into the test home, replacing an earlier file of that name. The QFile is closed
// when the function returns, so the caller can load the path at once.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(pavo::test::testHome()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// An engine that has finished its load attempt by the time the constructor returns. It does not
// check for success, because the malformed-file test uses it too; a test that needs the data
// checks bLoadDataFinished itself.
struct Loaded {
    PhoneOnwerShipEngine engine;
    explicit Loaded(const QByteArray& bytes, const QString& name = "upbkAtt.dat")
    {
        engine.loadDataWithFilePath(writeFile(name, bytes));
        engine.waitUntilLoaded();
    }
};

}  // namespace

TEST(PhoneOnwerShipEngine, RegionTexts)
{
    Loaded f(fixture().build());
    ASSERT_TRUE(f.engine.bLoadDataFinished()) << qPrintable(f.engine.lastError());
    EXPECT_FALSE(f.engine.bLoadDataing());
    // Each number is asked for twice, as a caller in China and as one abroad. After 0086, a mobile
    // number splits into a three-digit prefix and a four-digit suffix: 13800148000 gives 138 and
    // 0014, which hits the record at 14 exactly. The fixture has no entries for 852, 853 or 886,
    // so those three answers do not come from its foreign list.
    const struct { const char* number; const char* home; const char* abroad; } rows[] = {
        // Mobile: prefix 138, suffix 13 takes the record at 10.
        {"008613800138000", "深圳", "中国(深圳)"},
        {"008613800008000", "北京", "中国(北京)"},
        {"008613800148000", "广州市", "中国(广州市)"},
        {"008613805001234", "", ""},            // a run of unknown numbers
        {"008613806001234", "某地", "中国(某地)"},
        {"008613900501234", "", ""},            // below the first record of its section
        {"008615000001234", "", ""},            // a section without records
        {"008618600001234", "", ""},            // no section
        {"00861380013800", "", ""},             // 10 digits starting with 1: neither mobile nor fixed
        {"00861a80013800x", "", ""},
        // Fixed line.
        {"00860101234567", "北京", "中国(北京)"},
        {"0086075512345678", "深圳", "中国(深圳)"},   // only through three digits
        {"0086020123456", "广州", "中国(广州)"},
        {"0086057112345678", "杭州", "中国(杭州)"},
        {"0086009912345", "", ""},
        {"0086099912345", "", ""},
        {"008612345", "", ""},                  // fewer than 6 characters after 0086
        // Foreign.
        {"0012125551234", "美国", "美国"},        // code 1 wins over 121
        {"00441234567", "英国", "英国"},
        {"+7495123456", "俄罗斯", "俄罗斯"},
        {"0085212345678", "香港", "中国 香港"},
        {"0085312345678", "澳门", "中国 澳门"},
        {"0088612345678", "台湾", "中国 台湾"},
        {"00999123456", "", ""},
        {"12345", "", ""},
        {"", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber(r.number, true), QString(r.home)) << r.number;
        EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber(r.number, false), QString(r.abroad)) << r.number;
    }
}

TEST(PhoneOnwerShipEngine, CityCodesAndHelpers)
{
    Loaded f(fixture().build());
    EXPECT_EQ(f.engine.getCityCode("008613800138000", true), QString("755"));
    EXPECT_EQ(f.engine.getCityCode("00860101234567", true), QString("10"));
    // With false as the second argument the same number gives no city code, although its area has
    // one.
    EXPECT_EQ(f.engine.getCityCode("008613800138000", false), QString(""));
    EXPECT_EQ(f.engine.getCityCode("008613806001234", true), QString(""));   // no area code known
    EXPECT_EQ(f.engine.getCityCode("0012125551234", true), QString(""));
    // The argument is the prefix followed by the four-digit suffix, and the result is an area
    // index: 1380013 means section 138, suffix 13, which falls in the run starting at 10 and gives
    // 1.
    EXPECT_EQ(f.engine.binarySearch(1380013), 1);
    EXPECT_EQ(f.engine.binarySearch(1380010), 1);
    // Suffix 9 is one below the record at 10, so the record at 0 still applies.
    EXPECT_EQ(f.engine.binarySearch(1380009), 0);
    // Section 139 starts at suffix 100. A suffix before that gives -1 and does not fall back to
    // the last record of section 138.
    EXPECT_EQ(f.engine.binarySearch(1390099), -1);
    EXPECT_EQ(f.engine.binarySearch(1500000), -1);
    EXPECT_EQ(f.engine.binarySearch(1860000), -1);
    // The leading "+" and zeros are skipped before the requested number of digits is taken. If
    // fewer remain, the result is simply shorter, as the next two lines show.
    EXPECT_EQ(PhoneOnwerShipEngine::getInterSubNumber("+0044123", 2), QString("44"));
    EXPECT_EQ(PhoneOnwerShipEngine::getInterSubNumber("001", 4), QString("1"));
    EXPECT_EQ(PhoneOnwerShipEngine::getInterSubNumber("+", 1), QString(""));
}

TEST(PhoneOnwerShipEngine, NamesInEitherByteOrder)
{
    RegionFileBuilder b = fixture();
    // Only the names change byte order, each with a matching byte order mark; counts, codes and
    // headers stay little-endian.
    b.bigEndianNames = true;
    Loaded f(b.build());
    EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber("008613800138000", true), QString("深圳"));
    EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber("00441234567", true), QString("英国"));
}

TEST(PhoneOnwerShipEngine, UnloadedEngineAnswersNothing)
{
    PhoneOnwerShipEngine engine;
    EXPECT_EQ(engine.getPhoneOnwerShipWithNumber("008613800138000", true), QString(""));
    EXPECT_EQ(engine.binarySearch(1380013), -1);
    // A failed load must still end the loading state, or waiting callers would never go on, and it
    // must leave a reason in lastError.
    engine.loadDataWithFilePath(QDir(pavo::test::testHome()).filePath("missing.dat"));
    engine.waitUntilLoaded();
    EXPECT_FALSE(engine.bLoadDataFinished());
    EXPECT_FALSE(engine.bLoadDataing());
    EXPECT_TRUE(engine.lastError().contains("cannot be read"));
    EXPECT_EQ(engine.getPhoneOnwerShipWithNumber("0012125551234", true), QString(""));
}

TEST(PhoneOnwerShipEngine, MalformedFilesAreRefused)
{
    const QByteArray good = fixture().build();
    // Overwrites bytes in a copy without changing its length, so the other offsets stay valid and
    // one field is broken at a time. The three headers end at 2 + 3 * 10 = 32, where the Chinese
    // area count stands; the first name's length byte follows the count and the area code, at 32 +
    // 4. A section length of 0x0D is 13 bytes, which is not a multiple of 3.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Without sections the Chinese area count stands at offset 2, and no records follow the areas,
    // so cutting the end of the file cuts into the areas.
    RegionFileBuilder sectionless = fixture();
    sectionless.sections.clear();
    const QByteArray noSections = sectionless.build();
    RegionFileBuilder unordered = fixture();
    // The builder writes records in the order given, so suffix 5 really follows suffix 10 in the
    // file.
    unordered.sections[0].records = {{10, 1}, {5, 0}};
    // Offsets: count at 0, headers at 2 (prefix 2, start 4, length 4 each).
    const struct { const char* what; QByteArray bytes; const char* reason; } rows[] = {
        {"empty", QByteArray(), "truncated"},
        {"one byte", QByteArray(1, '\x01'), "truncated"},
        {"headers cut", good.left(7), "truncated"},
        {"section past the end", patched(4, QByteArray("\xF0\xFF\x00\x00", 4)), "claims bytes"},
        {"section length wraps", patched(8, QByteArray("\xFF\xFF\xFF\xFF", 4)), "claims bytes"},
        {"partial record", patched(8, QByteArray("\x0D\x00\x00\x00", 4)), "3-byte records"},
        {"areas cut", noSections.left(noSections.size() - 7), "truncated"},
        {"huge area count", [&] { QByteArray x = noSections; x[2] = '\xFF'; x[3] = '\xFF'; return x; }(), ""},
        {"odd name length", patched(32 + 4, QByteArray("\x05", 1)), "odd byte length"},
        {"unordered records", unordered.build(), "ascending"},
        {"no foreign count", [&] { RegionFileBuilder b; b.chinese = {{10, "北京"}}; QByteArray x = b.build(); return x.left(x.size() - 2); }(), "foreign"},
    };
    for (const auto& r : rows) {
        QString error;
        // With a null result pointer parse still checks the bytes and reports the reason.
        EXPECT_FALSE(PhoneOnwerShipEngine::parse(r.bytes, nullptr, &error)) << r.what;
        EXPECT_TRUE(error.contains(r.reason)) << r.what << ": " << qPrintable(error);
        // The same bytes then go through the whole engine, which must end up not loaded, with an
        // error, and answering nothing.
        Loaded f(r.bytes, "bad.dat");
        EXPECT_FALSE(f.engine.bLoadDataFinished()) << r.what;
        EXPECT_FALSE(f.engine.lastError().isEmpty()) << r.what;
        EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber("008613800138000", true), QString("")) << r.what;
    }
    QString error;
    // The unpatched file has to pass, which shows that the refusals above come from the changes
    // and not from the fixture.
    EXPECT_TRUE(PhoneOnwerShipEngine::parse(good, nullptr, &error)) << qPrintable(error);
}

TEST(PhoneOnwerShipEngine, ReloadingReplacesTheData)
{
    Loaded f(fixture().build());
    RegionFileBuilder other;
    other.chinese = {{10, "北京市"}};
    other.sections = {{138, {{0, 0}}}};
    f.engine.loadDataWithFilePath(writeFile("other.dat", other.build()));
    f.engine.waitUntilLoaded();
    EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber("008613800138000", true), QString("北京市"));
    // The second file has no foreign areas, so an answer here would mean that entries of the first
    // file had survived the reload.
    EXPECT_EQ(f.engine.getPhoneOnwerShipWithNumber("00441234567", true), QString(""));
}

// The packaged file, made from libphonenumber's Chinese geocoder.
TEST(PhoneOnwerShipEngine, PackagedFileAnswersRealNumbers)
{
    const QString path = Resources::pathForResource("upbkAtt", "dat");
    ASSERT_FALSE(path.isEmpty());
    PhoneOnwerShipEngine engine;
    engine.loadDataWithFilePath(path);
    engine.waitUntilLoaded();
    ASSERT_TRUE(engine.bLoadDataFinished()) << qPrintable(engine.lastError());
    // The numbers go through PhoneNumberRules first, so separators and a missing country code are
    // allowed here. The code can be written "+86" or "0086" with the same result.
    const struct { const char* number; const char* code; const char* region; } rows[] = {
        {"13800138000", "+86", "北京市"},
        {"+86 139 1234 5678", "+86", "江苏省常州市"},
        {"138 2650 1234", "+86", "广东省深圳市"},
        {"18607551234", "+86", "广东省深圳市"},
        {"010-12345678", "+86", "北京市"},
        {"0755-2345 6789", "+86", "广东省深圳市"},
        {"021 12345678", "+86", "上海市"},
        {"13800138000", "+1", "美国"},                 // a US subscriber dialling 1380...: NANP
        {"+1 212 555 1234", "+86", "美国"},
        {"+44 20 1234 5678", "+86", "英国"},
        {"+852 2345 6789", "+86", "香港"},
        {"13800138000", "0086", "北京市"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PhoneNumberRules::phoneAttributionWithPhoneNumber(engine, r.number, r.code), QString(r.region))
            << r.number << " " << r.code;
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "0755-23456789"), QString("755"));
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "13826501234"), QString("755"));
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "13800138000"), QString("10"));
    // Abroad the Chinese answers carry the country.
    EXPECT_EQ(engine.getPhoneOnwerShipWithNumber("008613800138000", false), QString("中国(北京市)"));
}
