// The country choice's list through the pinyin engine: the five common countries first, a
// section per letter that has a country, in table order inside a section, no letter without
// one; the check marks by "+" code, shared by every country of that code.
#include "contact/ChineseToPinyin.h"
#include "screens/account/country/CountryTable.h"
#include "screens/account/country/SelectCountryFlow.h"

#include <gtest/gtest.h>

namespace {

using Country = SelectCountryFlow::Country;

QStringList namesOf(const QList<Country>& section)
{
    QStringList out;
    for (const Country& c : section)
        out << c.name;
    return out;
}

// Every row whose check mark is on for an opener's code, as "section title: name".
QStringList chosenRows(const SelectCountryFlow::Sections& s, const QString& code)
{
    QStringList out;
    for (int i = 0; i < s.sectionArray.size(); ++i)
        for (const Country& c : s.sectionArray[i])
            if (SelectCountryFlow::isChosen(c, code))
                out << s.realTitleArray[i] + ": " + c.name;
    return out;
}

} // namespace

TEST(SelectCountryFlowTest, TheCommonCountriesComeFirstThenEveryLetterThatHasACountry)
{
    ASSERT_EQ(CountryTable::records().size(), 238u);
    const SelectCountryFlow::Sections& s = SelectCountryFlow::sections();
    ASSERT_EQ(s.sectionArray.size(), s.realTitleArray.size());
    ASSERT_FALSE(s.realTitleArray.isEmpty());
    EXPECT_EQ(s.realTitleArray.first(), QStringLiteral("常用"));
    EXPECT_EQ(namesOf(s.sectionArray.first()),
              (QStringList{QStringLiteral("中国"), QStringLiteral("中国香港特别行政区"), QStringLiteral("中国澳门特别行政区"),
                           QStringLiteral("台湾"), QStringLiteral("美国")}));
    EXPECT_EQ(s.sectionArray.first().first().areaCode(), "+86");
    EXPECT_EQ(s.sectionArray.first()[2].areaCode(), "+853");

    // The letters that begin no country's pinyin have no section and no index entry.
    const QStringList letters = s.indexTitles();
    EXPECT_EQ(letters, s.realTitleArray.mid(1));
    for (const char* none : {"I", "U", "V"}) {
        EXPECT_FALSE(letters.contains(QLatin1String(none))) << none;
        EXPECT_EQ(s.sectionOfTitle(QLatin1String(none)), -1) << none;
    }
    EXPECT_EQ(s.sectionOfTitle(QStringLiteral("Z")), int(s.realTitleArray.size()) - 1);

    // Every other country is under the capital its pinyin starts with, in table order, and
    // none is lost.
    int rows = 0;
    for (int i = 1; i < s.sectionArray.size(); ++i) {
        const QString title = s.realTitleArray[i];
        ASSERT_EQ(title.size(), 1);
        if (i > 1) {
            EXPECT_LT(s.realTitleArray[i - 1], title) << "letters in alphabetical order";
        }
        EXPECT_FALSE(s.sectionArray[i].isEmpty()) << title.toStdString();
        for (const Country& c : s.sectionArray[i])
            EXPECT_TRUE(ChineseToPinyin::pinyinFromChiniseString(c.name).startsWith(title)) << c.name.toStdString();
        rows += int(s.sectionArray[i].size());
    }
    EXPECT_EQ(rows, 233);
    EXPECT_EQ(namesOf(s.sectionArray[s.sectionOfTitle("Z")]),
              (QStringList{QStringLiteral("赞比亚"), QStringLiteral("乍得"), QStringLiteral("直布罗陀"), QStringLiteral("智利"),
                           QStringLiteral("中非共和国"), QStringLiteral("中国"), QStringLiteral("中国澳门特别行政区"),
                           QStringLiteral("中国香港特别行政区")}));
    EXPECT_EQ(namesOf(s.sectionArray[s.sectionOfTitle("A")]).mid(0, 3),
              (QStringList{QStringLiteral("阿尔巴尼亚"), QStringLiteral("阿尔及利亚"), QStringLiteral("阿富汗")}));
}

TEST(SelectCountryFlowTest, TheCheckMarksFollowTheOpenersCode)
{
    const SelectCountryFlow::Sections& s = SelectCountryFlow::sections();
    const struct {
        QString code;
        QStringList rows;
    } cases[] = {
        {"+86", {QStringLiteral("常用: 中国"), QStringLiteral("Z: 中国")}},
        {"+1", {QStringLiteral("常用: 美国"), QStringLiteral("J: 加拿大"), QStringLiteral("M: 美国")}},
        {"+61", {QStringLiteral("A: 澳大利亚"), QStringLiteral("K: 科科斯群岛"), QStringLiteral("S: 圣诞岛")}},
        {"+44", {QStringLiteral("M: 曼岛"), QStringLiteral("Y: 英国")}},
        {"86", {}},   // only the "+" form matches
        {"+999", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenRows(s, c.code), c.rows) << c.code.toStdString();

    // Choosing 加拿大 hands on "+1".
    const auto j = s.sectionArray[s.sectionOfTitle("J")];
    const auto canada = std::find_if(j.begin(), j.end(), [](const Country& c) { return c.name == QStringLiteral("加拿大"); });
    ASSERT_NE(canada, j.end());
    EXPECT_EQ(canada->areaCode(), "+1");
}
