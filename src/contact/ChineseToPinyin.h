#pragma once

#include <QString>

#include <string>
#include <string_view>

// Latin transcription of Chinese names: one capitalised toneless syllable per
// character (张三 -> ZhangSan) and the initials of such a text (ZS). Contacts
// are indexed, sorted and searched by these texts. Stateless; every operation is
// a table access per character.
class ChineseToPinyin {
public:
    // The reading of one UTF-16 code unit, or the empty text when it has none.
    static QString findPinYin(char16_t unit);

    // 张三 -> ZhangSan, 李a1 -> Lia1, ann -> Ann; characters without a reading vanish.
    static QString pinyinFromChiniseString(const QString& text);

    // Every character of the text that is one of "A" to "Z", in order.
    static QString acronymOfPinyingOfChineseString(const QString& text);

    // YES when one character needs more than one byte in GB 18030, i.e. any
    // encodable character outside ASCII.
    static bool hasChineseCharacter(const QString& text);

    // The same conversions straight into UTF-8 for the search core, which
    // keeps its texts as bytes; they give the same texts as the ones above.
    static std::string pinyinUtf8(const QString& text);
    static std::string acronymUtf8(std::string_view pinyin);

    // The raw syllable (lower case) of a code unit, or nullptr.
    static const char* syllable(char16_t unit);
};
