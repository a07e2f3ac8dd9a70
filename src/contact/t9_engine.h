#pragma once

// Dial-pad search core: finds the contacts whose name, number, full pinyin or
// pinyin initials contain the typed keys (a key stands for its digit and the
// letters printed on it) as one run of consecutive bytes. Plain records, lists
// and functions with integer results; no locks, one thread per engine at a time.
//
// Per address-book load the engine is built once from one record per phone
// number; the hits of each digit as a first key are precomputed, and every
// further key only narrows the lists of the step before. A narrowed list keeps
// the order of its source, which is already the sorted order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum T9ListType : int32_t {
    T9_LIST_NAME = 1,
    T9_LIST_PHONE = 2,
    T9_LIST_PINYIN = 3,
    T9_LIST_INITIALS = 4,
};

constexpr uint32_t T9_MAX_KEYS = 16;
constexpr uint32_t T9_PLACEHOLDER_ID = 888888;

// One phone number of one contact. Empty texts stand for "none".
struct ContactDetailInfo {
    uint32_t index = 0;
    int32_t contactId = 0;
    std::string name;      // display name without spaces, UTF-8
    std::string phone;     // cleaned number
    std::string pinyin;    // capitalised syllables
    std::string initials;  // upper-case letters of the pinyin
    double nameSortKey = 0;
    double phoneSortKey = 0;
    double pinyinSortKey = 0;
    double initialsSortKey = 0;
};

// The record list handed to a build: the placeholder record first, then the records.
struct ContactDetailList {
    std::vector<ContactDetailInfo> records;
};

// One way in which one record matches the keys typed so far. The matched bytes
// are always consecutive, so the positions are first, first + 1, ...
struct SortedContactDetailInfo {
    uint32_t record = 0;   // index into the engine's records
    uint32_t first = 0;    // 1-based position of the first matched byte
    uint32_t matched = 0;  // number of keys matched, 0 to 16
    // The byte the next key must match, kept here so that narrowing reads the
    // list alone; hasNext is 0 when the match reaches the end of the field.
    uint8_t next = 0;
    uint8_t hasNext = 0;
};

// The i-th matched position (1-based byte position); the last one is the
// 0-based index of the byte that the next key must match.
inline uint32_t t9_entry_position(const SortedContactDetailInfo& e, uint32_t i) { return e.first + i; }

struct SortedContactDetailList {
    int32_t listType = 0;
    std::vector<SortedContactDetailInfo> entries;
    uint32_t count() const { return static_cast<uint32_t>(entries.size()); }
};
using T9ListRef = std::shared_ptr<const SortedContactDetailList>;

// One hit after merging a step's lists: each record at most once, groups in the
// order initials, pinyin, name, phone, each in its list's order.
struct T9MergedHit {
    uint32_t record;
    uint32_t indexInGroup;
    int32_t group;
    uint32_t location;  // 0-based byte index of the first matched byte
    uint32_t length;    // matched keys or characters
};
using T9MergedRef = std::shared_ptr<const std::vector<T9MergedHit>>;

// Lists by type; index 0 unused so that lists[T9_LIST_PHONE] reads naturally.
struct T9KeyStep {
    uint32_t step = 0;
    int32_t key = 0;
    T9ListRef lists[5];
    T9MergedRef merged;  // filled on first request
};

struct T9TextStep {
    uint32_t step = 0;
    T9ListRef lists[5];  // phone, pinyin, initials only
    T9MergedRef merged;
};

// The bytes of one text field of every record, side by side, so that narrowing
// reads compact memory.
struct T9FieldColumn {
    std::vector<uint32_t> offset;  // record i: bytes[offset[i], offset[i + 1])
    std::string bytes;
};

struct T9EngineState {
    std::vector<ContactDetailInfo> records;
    T9FieldColumn columns[5];
    T9KeyStep firstKeys[10];
    // The steps of every two-key start, made at build time from the first-key
    // table exactly as a second key would narrow it: the second key is the one
    // that narrows the longest lists.
    T9KeyStep secondKeys[10][10];
    // The first typed character of the text search, per folded byte.
    T9TextStep firstChars[256];
    uint32_t typedCount = 0;
    int32_t typedKeys[T9_MAX_KEYS] = {};
    T9KeyStep keySteps[T9_MAX_KEYS];
    T9TextStep textSteps[T9_MAX_KEYS + 1];  // the last one holds the base text lists
    bool builtForText = false;
    T9EngineState* next = nullptr;
};

T9EngineState* t9_engine_new();
int t9_engine_free(T9EngineState* engine);
int t9_engine_clear(T9EngineState* engine);
int t9_engine_build(T9EngineState* engine, ContactDetailList* list);
int t9_engine_build_text(T9EngineState* engine, ContactDetailList* list);
int t9_engine_push_key(T9EngineState* engine, int key);
int t9_engine_pop_key(T9EngineState* engine);
int t9_engine_reset_keys(T9EngineState* engine);
int t9_engine_push_char(T9EngineState* engine, unsigned char byte);
T9KeyStep* t9_engine_current_keys(T9EngineState* engine);
T9TextStep* t9_engine_current_text(T9EngineState* engine);
uint32_t t9_engine_record_count(const T9EngineState* engine);

// The merged hits of a step (computed once per step and kept with it).
T9MergedRef t9_engine_merge_keys(T9EngineState* engine, T9KeyStep* step);
T9MergedRef t9_engine_merge_text(T9EngineState* engine, T9TextStep* step);

// Building blocks, exposed for the tests.
bool t9_key_matches(int key, unsigned char byte);
bool t9_key_matches_capital(int key, unsigned char byte);
double t9_text_sort_key(const std::string& text);
double t9_phone_sort_key(const std::string& text);
int t9_compare_text(const std::string& a, const std::string& b);
int t9_compare_records(int32_t type, const T9EngineState* engine, const SortedContactDetailInfo& x,
                       const SortedContactDetailInfo& y);
