#pragma once

#include <cstddef>
#include <iterator>
#include <span>

// One country of the country choice: its dialling code (digits without "+", at most four),
// its English name and the Chinese name that the list shows and hands on.
struct CountryRecord {
    const char* code;
    const char* englishName;
    const char* chineseName;
};

// The program's fixed table of countries: the five common ones first (China, Hong Kong,
// Macau, Taiwan, the United States), then all of them in the pinyin order of their Chinese
// names. Several codes belong to more than one country (1: the United States and Canada).
class CountryTable {
public:
    CountryTable() = delete;
    static constexpr std::size_t kCount = 238;
    static constexpr std::size_t kCommonCount = 5;
    static std::span<const CountryRecord> records();
};
