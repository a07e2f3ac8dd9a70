/*
 * Turns text into capitalised toneless syllables in two table steps: a code unit picks an index,
 * and the index picks a syllable. The QString and UTF-8 conversions share that lookup. The UTF-8
 * one handles ASCII and looked-up units itself and hands the whole text to the QString one when it
 * meets anything else, so both give the same result. Acronyms are taken afterwards from the
 * capitals of a converted text.
 */
#include "ChineseToPinyin.h"

#include "ChineseToPinyinTable.h"

namespace {

// Code units up to this one pass through unchanged; above it they are looked up.
constexpr char16_t kLastPlain = 0x3006;

void appendCapitalised(QString& out, const char* syllable)
{
    // The syllable must start with a lower-case ASCII letter: 'z' becomes 'Z'. The empty text at
    // index 0 never gets here, because syllable() answers nullptr for it.
    out.append(QChar(syllable[0] - 'a' + 'A'));
    out.append(QLatin1String(syllable + 1));
}

void appendCapitalised(std::string& out, const char* syllable)
{
    out.push_back(static_cast<char>(syllable[0] - 'a' + 'A'));
    out.append(syllable + 1);
}

}  // namespace

const char* ChineseToPinyin::syllable(char16_t unit)
{
    // Checked before the subtraction, which would otherwise index outside the table. U+4E00 reads
    // entry 0x1DF9; surrogate halves lie above the last entry and have no reading.
    if (unit < pinyin_table::kFirst || unit > pinyin_table::kLast)
        return nullptr;
    const unsigned short index = pinyin_table::kReadings[unit - pinyin_table::kFirst];
    return index ? pinyin_table::kSyllables[index] : nullptr;
}

QString ChineseToPinyin::findPinYin(char16_t unit)
{
    const char* s = syllable(unit);
    return s ? QString::fromLatin1(s) : QString("");
}

QString ChineseToPinyin::pinyinFromChiniseString(const QString& text)
{
    QString out("");
    if (text.isEmpty())
        return out;
    out.reserve(text.size() * 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > kLastPlain) {
            if (const char* s = syllable(c.unicode()))
                appendCapitalised(out, s);
        } else {
            // Only position 0 is upper-cased, so a张b gives AZhangb.
            out.append(i == 0 ? c.toUpper() : c);
        }
    }
    return out;
}

QString ChineseToPinyin::acronymOfPinyingOfChineseString(const QString& text)
{
    QString out("");
    for (const QChar c : text) {
        // Capitals typed in the original text count too: LiAB gives LAB.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            out.append(c);
    }
    return out;
}

bool ChineseToPinyin::hasChineseCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        // A lone surrogate half cannot be encoded at all; a pair can (4 bytes).
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                return true;
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        return true;
    }
    return false;
}

std::string ChineseToPinyin::pinyinUtf8(const QString& text)
{
    std::string out;
    if (text.isEmpty())
        return out;
    out.reserve(static_cast<size_t>(text.size()) * 4);
    bool plainOnly = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u > kLastPlain) {
            if (const char* s = syllable(u))
                appendCapitalised(out, s);
        } else if (u < 0x80) {
            char c = static_cast<char>(u);
            if (i == 0 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            out.push_back(c);
        } else {
            // What was built so far is dropped, since the QString conversion starts again from the
            // first unit.
            plainOnly = false;
            break;
        }
    }
    if (plainOnly)
        return out;
    // Rare: Latin-1 and other characters below U+3007 need Qt's case mapping.
    return pinyinFromChiniseString(text).toStdString();
}

std::string ChineseToPinyin::acronymUtf8(std::string_view pinyin)
{
    std::string out;
    for (const char c : pinyin) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(c);
    }
    return out;
}
