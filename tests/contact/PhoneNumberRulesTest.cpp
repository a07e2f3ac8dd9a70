// Removing and adding the country code before numbers are dialled, recorded or placed.
#include "RegionFileBuilder.h"

#include "contact/PhoneNumberRules.h"
#include "contact/PhoneOnwerShipEngine.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(PhoneNumberRules, RemovingAndAddingTheCountryCode)
{
    // Both results start from the same raw number. "12593 138 0013 8000" loses its spaces and the
    // leading 12593, giving 13800138000 when removing and 008613800138000 when adding. A number
    // that already carries a country code does not get a second one: "+852 1234 5678" with "+86"
    // stays 0085212345678. An empty code leaves even the separators in place.
    const struct { const char* number; const char* code; const char* removed; const char* added; } rows[] = {
        {"+86 138-0013-8000", "+86", "13800138000", "008613800138000"},
        {"0086 13800138000", "+86", "13800138000", "008613800138000"},
        {"12593 138 0013 8000", "+86", "13800138000", "008613800138000"},
        {"1795113800138000", "0086", "13800138000", "008613800138000"},
        {"1791113800138000", "+86", "13800138000", "008613800138000"},
        {"13800138000", "+86", "13800138000", "008613800138000"},
        {"++86 13800138000", "+86", "13800138000", "008613800138000"},
        {"010-12345678", "+86", "01012345678", "008601012345678"},
        {"(010) 1234.5678", "+86", "01012345678", "008601012345678"},
        {"138\u00a00013\u00a08000", "+86", "13800138000", "008613800138000"},
        {"+852 1234 5678", "+852", "0085212345678", "0085212345678"},
        {"+852 1234 5678", "+86", "0085212345678", "0085212345678"},
        {"000852 1234 5678", "+852", "0085212345678", "0085212345678"},
        {"0000", "+852", "00", "00"},
        {"(212) 555-1234", "+1", "2125551234", "0012125551234"},
        {"+++", "+86", "+++", "0086+++"},                 // only "+": left as it is
        {"138 0013-8000", "", "138 0013-8000", "138 0013-8000"},
        {"", "+86", "", ""},
        {"0086", "+86", "", "0086"},                      // nothing left: the number as given
    };
    for (const auto& r : rows) {
        EXPECT_EQ(PhoneNumberRules::deleteCountryCodeFromPhoneNumber(QString::fromUtf8(r.number), r.code), QString::fromUtf8(r.removed))
            << r.number << " " << r.code;
        EXPECT_EQ(PhoneNumberRules::addCountryCodeForPhoneNumber(QString::fromUtf8(r.number), r.code), QString::fromUtf8(r.added))
            << r.number << " " << r.code;
    }
}

// The caller's own country code matters twice: it completes a number written without one, and it
// decides whether a Chinese answer names the country.
TEST(PhoneNumberRules, RegionQueriesUseTheInternationalForm)
{
    RegionFileBuilder b;
    b.chinese = {{10, "北京"}, {755, "深圳"}};
    b.foreign = {{1, "美国"}};
    // The single record starts at suffix 0 and names area index 1, so 138 numbers resolve to 深圳
    // with area code 755.
    b.sections = {{138, {{0, 1}}}};
    const QString path = QDir(pavo::test::testHome()).filePath("rules.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.build());
    // Closing flushes the buffered bytes, which must be on disk before the engine opens the file.
    f.close();
    PhoneOnwerShipEngine engine;
    engine.loadDataWithFilePath(path);
    // Loading runs on its own thread, so the queries have to wait for it.
    engine.waitUntilLoaded();
    EXPECT_EQ(PhoneNumberRules::phoneAttributionWithPhoneNumber(engine, "138-0013-8000", "+86"), QString("深圳"));
    EXPECT_EQ(PhoneNumberRules::phoneAttributionWithPhoneNumber(engine, "+86 138-0013-8000", "+1"), QString("中国(深圳)"));
    EXPECT_EQ(PhoneNumberRules::phoneAttributionWithPhoneNumber(engine, "212 555 1234", "+1"), QString("美国"));
    // With "+852" the bare number is completed to 0085213800138000, so it is answered as a Hong
    // Kong number and the 138 section plays no part.
    EXPECT_EQ(PhoneNumberRules::phoneAttributionWithPhoneNumber(engine, "13800138000", "+852"), QString("中国 香港"));
    // The zone query takes no country code: a bare number is treated as Chinese, and a foreign one
    // gives an empty zone.
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "13800138000"), QString("755"));
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "010 12345678"), QString("10"));
    EXPECT_EQ(PhoneNumberRules::phoneZoneWithPhoneNumber(engine, "+1 212 555 1234"), QString(""));
}
