/*
 * Checks the PublicFunction helpers for settings, phone numbers, date texts, hex and device state.
 * Several helpers read process-wide services, so tests install a fixed clock or device first, and
 * the fixture removes both afterwards. Settings tests work on the standard store and follow what a
 * missing key, a null key and a null value each do. The rest are mostly tables in which
 * neighbouring rows differ by one detail, and that detail marks the rule being pinned.
 */
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/DeviceInfo.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"


#include <gtest/gtest.h>

namespace {
class PublicFunctionTest : public pavo::test::SettingsTest {
protected:
    // The clock and device are shared by the whole process. Left installed, a clock standing in
    // March 2026 or a made-up SIM would reach the tests that follow.
    void TearDown() override
    {
        SettingsTest::TearDown();
        Clock::install(nullptr);
        DeviceInfo::install(nullptr);
    }
};
} // namespace

TEST_F(PublicFunctionTest, SettingsNilAndEmptyRules)
{
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("never"), QString(""));
    // A key never written reads as an empty text that is not null; only a null key gives null.
    // QString's == can't tell the two apart, hence isNull().
    EXPECT_FALSE(PublicFunction::getLocalStringDataValue("never").isNull());
    EXPECT_TRUE(PublicFunction::getLocalStringDataValue(QString()).isNull());
    EXPECT_FALSE(PublicFunction::getLocalDataBoolen("never"));
    EXPECT_FALSE(PublicFunction::getLocalDataBoolen(QString()));
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue("never").isValid());

    PublicFunction::setLocalDataString("v", "k");
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("k"), "v");
    PublicFunction::setLocalDataString(QString(), "k");
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("k"), QString(""));
    // Writing a null text removes the entry rather than storing "", which is why the untyped
    // accessor finds nothing.
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue("k").isValid());

    // A nil key writes nothing.
    PublicFunction::setLocalDataString("x", QString());
    PublicFunction::setLocalDataBoolen(true, QString());
    PublicFunction::setLocalIdDataValue(QVariantList{1}, QString());
    // The store can be empty here only because the null value above removed "k" as well.
    EXPECT_TRUE(SettingsStore::standard().keys().isEmpty());

    // A text key holding something else reads as "" through the text accessor.
    settings::vpsHostArray.setValue(QVariantList{QString("a")});
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(settings::vpsHostArray.key()), QString(""));
    // Reading through the wrong accessor leaves the stored list untouched.
    EXPECT_EQ(settings::vpsHostArray.value().toList().size(), 1);

    settings::showHiddenFunction.setValue(true);
    EXPECT_TRUE(settings::showHiddenFunction.value());
    PublicFunction::setLocalDataString("1", "numericText");
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("numericText"));

    EXPECT_EQ(PublicFunction::userKey("10086", "kActivityStateFlagKey"), "10086_kActivityStateFlagKey");
}

TEST_F(PublicFunctionTest, NumberCleaning)
{
    struct Case {
        const char* in;
        bool chinese;
        const char* want;
    };
    // Everything but ASCII digits goes first, and with the Chinese rule a leading 0086 or 86
    // follows, then dialling prefixes. 17951 is tried before 17911, so "17951 17911 138..." loses
    // both, while "17911 17951 138..." loses only 17911 and keeps 17951. Without the rule, "+86"
    // leaves its 86 in place.
    const Case cases[] = {
        {"+86 138-0013-8000", true, "13800138000"},
        {"0086 12593 138 0013 8000", true, "13800138000"},
        {"17951 17911 13800138000", true, "13800138000"},
        {"17911 17951 13800138000", true, "1795113800138000"},  // each prefix once, in order
        {"12593 12593 13800138000", true, "1259313800138000"},
        {"+86 10 8888 6666", true, "1088886666"},
        {"+86 138-0013-8000", false, "8613800138000"},
        {"(010) 8888-6666 ext", false, "01088886666"},
        {"", true, ""},
        {"中文１２３", true, ""},  // full-width digits are not ASCII digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublicFunction::dealWithPhoneNumber(QString::fromUtf8(c.in), c.chinese), QString(c.want)) << c.in;
}

TEST_F(PublicFunctionTest, MobileAndInternationalTests)
{
    // The same pair serves all three tables below; want is the answer of whichever function the
    // loop calls.
    struct Mobile {
        const char* in;
        bool want;
    };
    // After cleaning, a mobile number has eleven digits and starts with 1, so the rows with ten or
    // twelve digits, or a leading 2, fail.
    const Mobile mobiles[] = {
        {"+8613800138000", true}, {"+86 138 0013 8000", true}, {"23800138000", false},
        {"1380013800", false},    {"0086 13800138000", true},  {"138001380001", false},
    };
    for (const Mobile& m : mobiles)
        EXPECT_EQ(PublicFunction::isMobileNumber(m.in), m.want) << m.in;
    EXPECT_FALSE(PublicFunction::isMobileNumber(QString()));

    // The space decides between the last "+44" rows: "+44 12345" is not a plain integer and
    // passes, "+4412345" is one and lacks the 00. Numbers under 86 are never international here,
    // and a bare country code isn't either.
    const Mobile intl[] = {
        {"00442071838750", true}, {"00861380013800", false}, {"+1 (650) 253-0000", true}, {"+86 1380013800", false},
        {"+44", false},           {"0044", false},           {"13800138000", false},       {"+44 12345", true},
        // Written as one signed integer, only a "00" prefix makes a number international.
        {"+4412345", false},
    };
    for (const Mobile& m : intl)
        EXPECT_EQ(PublicFunction::isInternationalNumber(m.in), m.want) << m.in;
    EXPECT_FALSE(PublicFunction::isInternationalNumber(QString()));

    // Spaces around the number are accepted but not inside it. The 23-digit row passes although it
    // exceeds 64 bits, so true speaks for the form only and does not promise that a conversion
    // will fit.
    const Mobile ints[] = {{"+1234567890123", true}, {" -42 ", true}, {"12 34", false}, {"12-34", false},
                           {"", false},               {"+", false},    {"99999999999999999999999", true}};
    for (const Mobile& m : ints)
        EXPECT_EQ(PublicFunction::isNSStringPureInt(m.in), m.want) << m.in;
}

TEST_F(PublicFunctionTest, DateTexts)
{
    const QTimeZone shanghai("Asia/Shanghai");
    // Both the moment and the zone are fixed, so the expected texts don't depend on the machine's
    // time or location.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(14, 30, 20), shanghai), shanghai);
    Clock::install(clock);
    struct Case {
        const char* when;
        QString want;
    };
    // The calendar day decides, not the hours passed: 23:59:59 the evening before is already "昨天".
    // Older dates show month and day without the year, even across New Year, and unreadable text
    // gives "".
    const Case cases[] = {
        {"2026-03-10 09:05:00", "09:05"},
        {"2026-03-10 14:31:00", "14:31"},  // a moment later today
        {"2026-03-09 23:59:59", QString::fromUtf8("昨天")},
        {"2026-03-09 00:01:00", QString::fromUtf8("昨天")},
        {"2026-03-08 23:00:00", QString::fromUtf8("3月8日")},
        {"2025-12-31 10:00:00", QString::fromUtf8("12月31日")},
        {"not a date", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublicFunction::intervalSinceNow(c.when), c.want) << c.when;

    // The boundary: a moment exactly "today" seconds old (midnight at a whole minute) is
    // not today and not yesterday.
    clock->setNow(QDateTime(QDate(2026, 3, 10), QTime(14, 30, 0), shanghai));
    // At 14:30:00 midnight lies 14 * 3600 + 30 * 60 = 52200 seconds back, exactly the elapsed part
    // of the day, so the answer is the plain date.
    EXPECT_EQ(PublicFunction::intervalSinceNow("2026-03-10 00:00:00"), QString::fromUtf8("3月10日"));
}

TEST_F(PublicFunctionTest, HexHelpers)
{
    EXPECT_EQ(PublicFunction::byteToHex(QByteArray("\x00\x1f\xab", 3)), "001FAB");
    EXPECT_TRUE(PublicFunction::byteToHex(QByteArray()).isNull());
    // Only upper-case digits are accepted, which is the form byteToHex() writes, so its output can
    // be read back.
    EXPECT_EQ(PublicFunction::hexToByte("001FAB"), QByteArray("\x00\x1f\xab", 3));
    // '/' and ':' stand directly before '0' and after '9' in ASCII, so they catch a digit range
    // that is off by one; "0G" does the same for the letters.
    for (const char* bad : {"", "0", "001fab", "0G", "  ", "0/", "0:"})
        EXPECT_TRUE(PublicFunction::hexToByte(bad).isNull()) << bad;
}

TEST_F(PublicFunctionTest, DeviceHelpersFollowTheDevice)
{
    // The test keeps its own pointer to the installed device, so changing network_ or sim_ takes
    // effect on the next call without installing it again.
    auto device = std::make_shared<FixedDeviceInfo>();
    DeviceInfo::install(device);
    struct Case {
        NetworkKind net;
        int type;
        const char* mode;
    };
    for (const Case& c : {Case{NetworkKind::LocalWifi, 1, "wifi"}, Case{NetworkKind::Cellular, 2, "2g"},
                          Case{NetworkKind::None, 0, ""}}) {
        device->network_ = c.net;
        EXPECT_EQ(PublicFunction::getCurrentPhoneNetType(), c.type);
        EXPECT_EQ(PublicFunction::getCurrentPhoneNetMode(), QString(c.mode));
    }
    struct Sim {
        std::optional<SimInfo> sim;
        QString op;
        bool foreign;
    };
    // The operator depends on both codes, but getSimCardType() on the first alone: 460/11 has no
    // known operator and is still not foreign. Having no SIM counts as foreign.
    const Sim sims[] = {
        {std::nullopt, QString(), true},
        {SimInfo{"460", "00"}, "cmcc", false},
        {SimInfo{"460", "02"}, "cmcc", false},
        {SimInfo{"460", "01"}, "cu", false},
        {SimInfo{"460", "03"}, "ct", false},
        {SimInfo{"460", "11"}, QString(), false},
        {SimInfo{"310", "260"}, QString(), true},
    };
    for (const Sim& s : sims) {
        device->sim_ = s.sim;
        EXPECT_EQ(PublicFunction::getSIMOperators(), s.op);
        // Compared separately because == would accept "" where a null operator is expected.
        EXPECT_EQ(PublicFunction::getSIMOperators().isNull(), s.op.isNull());
        EXPECT_EQ(PublicFunction::getSimCardType(), s.foreign);
    }
}
