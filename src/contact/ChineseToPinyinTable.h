#pragma once

// The reading table behind ChineseToPinyin: one syllable index per UTF-16 code
// unit from U+3007 to U+9FA5 (0 = no reading). The table itself is generated
// by tools/pinyin_table/make_pinyin_table.py into ChineseToPinyinTable.cpp.
namespace pinyin_table {

constexpr unsigned kFirst = 0x3007;
constexpr unsigned kLast = 0x9FA5;
constexpr unsigned kSyllableCount = 403;

// kSyllables[0] is the empty text; 1..403 the toneless syllables in order.
extern const char* const kSyllables[kSyllableCount + 1];
extern const unsigned short kReadings[kLast - kFirst + 1];

}  // namespace pinyin_table
