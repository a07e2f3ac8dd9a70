/*
 * Turns the fixed country table into the sections of the choice list: the common block is copied
 * in table order, and the rest is spread over 26 letter buckets by the first pinyin letter. Empty
 * buckets are then dropped.
 */
#include "screens/account/country/SelectCountryFlow.h"

#include "contact/ChineseToPinyin.h"
#include "screens/account/country/CountryTable.h"

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Counts the letters without the terminating zero of kLetters.
constexpr int kLetterCount = 26;

SelectCountryFlow::Country countryOf(const CountryRecord& r)
{
    return {QString::fromLatin1(r.code), QString::fromUtf8(r.chineseName)};
}

} // namespace

SelectCountryFlow::Sections SelectCountryFlow::build()
{
    const auto records = CountryTable::records();
    QList<Country> common;
    for (std::size_t i = 0; i < CountryTable::kCommonCount; ++i)
        common << countryOf(records[i]);

    QList<Country> byLetter[kLetterCount];
    for (std::size_t i = CountryTable::kCommonCount; i < records.size(); ++i) {
        const Country c = countryOf(records[i]);
        const QString pinyin = ChineseToPinyin::pinyinFromChiniseString(c.name);
        // The bucket is the letter's place in kLetters, so C gives 2. The search is
        // case-sensitive: a small letter gives -1, as empty pinyin does, and the country is
        // skipped.
        const int letter = pinyin.isEmpty() ? -1 : int(QLatin1String(kLetters).indexOf(pinyin.front()));
        if (letter >= 0)
            byLetter[letter] << c;
    }

    Sections s;
    s.sectionArray << common;
    s.realTitleArray << QString::fromUtf8(kCommonTitle);
    // Rows and title are appended in pairs, so one index fits both lists.
    for (int i = 0; i < kLetterCount; ++i) {
        if (byLetter[i].isEmpty())
            continue;
        s.sectionArray << byLetter[i];
        s.realTitleArray << QString(QLatin1Char(kLetters[i]));
    }
    return s;
}

const SelectCountryFlow::Sections& SelectCountryFlow::sections()
{
    static const Sections built = build();
    return built;
}
