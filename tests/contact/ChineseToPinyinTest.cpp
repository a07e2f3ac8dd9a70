/*
 * Checks pinyin conversion at three levels: single UTF-16 units, the syllable table behind them,
 * and whole texts. A unit without a reading must give a string that is empty but not null. For
 * whole texts the pinyin is made first and the initials are then taken from that pinyin, not from
 * the original characters. The UTF-8 variants are held to the same expected values as the QString
 * ones.
 */
#include "contact/ChineseToPinyin.h"
#include "contact/ChineseToPinyinTable.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QString unit(char16_t u) { return QString(QChar(u)); }

}  // namespace

// The readings the client's users know these characters by, whatever the
// reading list puts first.
TEST(ChineseToPinyin, TellingRowsHold)
{
    // Several of these characters can be read in more than one way, and a row fixes the single
    // reading returned: 0x884C must give "xing", not "hang".
    const struct { char16_t unit; const char* reading; } rows[] = {
        {0x4E00, "yi"},   {0x884C, "xing"}, {0x957F, "chang"}, {0x91CD, "zhong"}, {0x5355, "dan"},
        {0x66FE, "zeng"}, {0x4EC7, "qiu"},  {0x6734, "po"},    {0x533A, "qu"},    {0x4E50, "yue"},
        {0x89E3, "jie"},  {0x85CF, "zang"}, {0x7387, "lu"},    {0x90FD, "du"},    {0x8FD8, "hai"},
        {0x5462, "ni"},   {0x54EA, "na"},   {0x4F1A, "kuai"},  {0x7ED9, "ji"},    {0x4E86, "le"},
        {0x7740, "zhe"},  {0x7684, "de"},   {0x5730, "di"},    {0x5F97, "de"},    {0x548C, "he"},
        {0x5DEE, "cha"},  {0x5F39, "dan"},  {0x6C88, "shen"},  {0x67E5, "cha"},   {0x7FDF, "zhai"},
        {0x7F2A, "mou"},  {0x5C09, "wei"},  {0x5452, "m"},     {0x55EF, "ng"},    {0x8FD9, "zhei"},
        {0x8C01, "shei"}, {0x9D01, "yiao"}, {0x3007, "ling"},  {0x9FA5, "yue"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChineseToPinyin::findPinYin(row.unit), QString(row.reading)) << std::hex << int(row.unit);
}

// The edge values are direct neighbours of characters with a reading: 0x3006 and 0x3008 surround
// 0x3007, 0x4DFF precedes 0x4E00, and 0x9FA6 follows 0x9FA5.
TEST(ChineseToPinyin, TableEdgesAndUnreadCharacters)
{
    // Outside the table and the characters deliberately left unread.
    for (char16_t u : {char16_t(0x3006), char16_t(0x3008), char16_t(0x4DFF), char16_t(0x3400), char16_t(0x9FA6),
                       char16_t(0x4E06), char16_t(0x4E36), char16_t(0x4E37), char16_t(0x4E44), char16_t(0x4E5B),
                       char16_t(0xFF4A), char16_t(0xD800), char16_t('a')}) {
        EXPECT_EQ(ChineseToPinyin::findPinYin(u), QString("")) << std::hex << int(u);
        // A null QString compares equal to an empty one, so the comparison above cannot tell them
        // apart.
        EXPECT_FALSE(ChineseToPinyin::findPinYin(u).isNull());
    }
}

TEST(ChineseToPinyin, EveryReadingIsAKnownSyllable)
{
    QSet<QString> syllables;
    // The index runs from 1 up to and including kSyllableCount, so entry 0 is not taken as a
    // syllable.
    for (unsigned i = 1; i <= pinyin_table::kSyllableCount; ++i)
        syllables.insert(QString::fromLatin1(pinyin_table::kSyllables[i]));
    // A set drops duplicates, so a syllable listed twice would make this count fall short.
    ASSERT_EQ(syllables.size(), 403);
    int read = 0;
    for (unsigned u = pinyin_table::kFirst; u <= pinyin_table::kLast; ++u) {
        const QString r = ChineseToPinyin::findPinYin(char16_t(u));
        if (r.isEmpty())
            continue;
        ++read;
        ASSERT_TRUE(syllables.contains(r)) << std::hex << u;
        // U+3007 is the one character below the ideograph block that may have a reading.
        ASSERT_TRUE(u == 0x3007 || u >= 0x4E00) << std::hex << u;
    }
    // Nearly all of the 20,902 basic ideographs are read.
    EXPECT_GT(read, 20300);
    // The block 0x4E00 to 0x9FA5 holds 20902 characters.
    EXPECT_LE(read, 20902);
}

TEST(ChineseToPinyin, PinyinOfTexts)
{
    // The initials are the capitals A to Z of the pinyin column, in order: "Lia1" gives "L",
    // "IBMZhang" gives "IBMZ", and the accented capital in "Éa" does not count.
    const struct { QString text; QString pinyin; QString initials; } rows[] = {
        {"张三", "ZhangSan", "ZS"},
        {"王小明", "WangXiaoMing", "WXM"},
        {"李a1", "Lia1", "L"},
        {"ann", "Ann", "A"},
        {"Tom张", "TomZhang", "TZ"},
        {"IBM张", "IBMZhang", "IBMZ"},
        {"ｊ", "", ""},                       // full-width letter: above U+3006, no reading
        {" 张", " Zhang", "Z"},                // a leading space stays
        {"éa", "Éa", ""},                     // the first plain character is upper-cased
        {unit(0x3006) + "x", unit(0x3006) + "x", ""},
        {unit(0x3007), "Ling", "L"},
        {unit(0x3008) + "b", "b", ""},         // dropped; "b" is no longer at place 0
        {unit(0x9FA5) + unit(0x9FA6), "Yue", "Y"},
        {QString::fromUtf8("😀张"), "Zhang", "Z"},  // surrogate halves are dropped
        {"", "", ""},
        {QString(), "", ""},
    };
    for (const auto& row : rows) {
        const QString p = ChineseToPinyin::pinyinFromChiniseString(row.text);
        EXPECT_EQ(p, row.pinyin) << qPrintable(row.text);
        // The last row passes a null text, and even that must come back as non-null.
        EXPECT_FALSE(p.isNull());
        EXPECT_EQ(ChineseToPinyin::acronymOfPinyingOfChineseString(p), row.initials) << qPrintable(row.text);
        EXPECT_EQ(QString::fromStdString(ChineseToPinyin::pinyinUtf8(row.text)), row.pinyin) << qPrintable(row.text);
        EXPECT_EQ(QString::fromStdString(ChineseToPinyin::acronymUtf8(p.toStdString())), row.initials);
    }
}

TEST(ChineseToPinyin, HasChineseCharacter)
{
    EXPECT_TRUE(ChineseToPinyin::hasChineseCharacter("abc张"));
    // An accented Latin letter counts too, and so does the emoji below, so a true result does not
    // prove that the text holds an ideograph.
    EXPECT_TRUE(ChineseToPinyin::hasChineseCharacter("é"));
    EXPECT_TRUE(ChineseToPinyin::hasChineseCharacter(QString::fromUtf8("😀")));
    EXPECT_FALSE(ChineseToPinyin::hasChineseCharacter("abc 123"));
    EXPECT_FALSE(ChineseToPinyin::hasChineseCharacter(""));
    EXPECT_FALSE(ChineseToPinyin::hasChineseCharacter(QString()));
}
