#pragma once

// Dial-pad search core: finds the contacts whose name, number, full pinyin or
// pinyin initials contain the typed keys (a key stands for its digit and the
// letters printed on it) as one run of consecutive bytes. Plain records, lists
// and functions with integer results; no locks, one thread per engine at a time.
//
// Per address-book load the engine is built once from one record per phone
// number. The build files every place where a hit can start under its first
// key, its position and the key after it (the start table), so that the lists
// of one key and of two keys are slices of that one table; every further key
// only narrows the lists of the step before. A narrowed list keeps the order
// of its source, which is already the sorted order.
//
// Memory is what limits a large address book, so the lists hold record numbers
// only: everything an entry of a list shares with its neighbours (its list
// type, its matched count, its first position) is kept once per list or per
// run of the list, and the texts live once, in the record store.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// The texts of a column, side by side: entry i is bytes[offset[i], offset[i + 1]).
struct T9TextColumn {
    std::vector<uint32_t> offset{0};
    std::string bytes;

    uint32_t size() const { return static_cast<uint32_t>(offset.size() - 1); }
    std::string_view at(uint32_t i) const
    {
        return std::string_view(bytes.data() + offset[i], offset[i + 1] - offset[i]);
    }
    void append(std::string_view text);
};

// The records of one build. A contact's numbers are records of their own; their
// name, pinyin and initials are stored once, as one person, which the records
// name. Immutable once built, and shared with every hit list made from it.
struct T9RecordStore {
    std::vector<int32_t> contactId;  // per record
    std::vector<uint32_t> person;    // per record
    T9TextColumn phone;              // per record
    T9TextColumn name;               // per person
    T9TextColumn pinyin;             // per person
    T9TextColumn initials;           // per person

    uint32_t recordCount() const { return static_cast<uint32_t>(contactId.size()); }
    uint32_t addPerson(std::string_view nameText, std::string_view pinyinText, std::string_view initialsText);
    void addRecord(int32_t contact, uint32_t personIndex, std::string_view phoneText);
    void reserve(size_t persons, size_t records);
    void shrink();
    // The column of a list type: per record for the phone, per person otherwise.
    const T9TextColumn& column(int32_t type) const
    {
        return type == T9_LIST_PHONE ? phone : type == T9_LIST_NAME ? name : type == T9_LIST_PINYIN ? pinyin : initials;
    }
    std::string_view field(int32_t type, uint32_t record) const
    {
        switch (type) {
        case T9_LIST_PHONE: return phone.at(record);
        case T9_LIST_NAME: return name.at(person[record]);
        case T9_LIST_PINYIN: return pinyin.at(person[record]);
        default: return initials.at(person[record]);
        }
    }
    // Heap bytes held (for the benchmark's figures).
    size_t memoryBytes() const;
};
using T9StoreRef = std::shared_ptr<const T9RecordStore>;

// One way in which one record matches the keys typed so far, as read from a
// list. The matched bytes are always consecutive: first, first + 1, ...
struct SortedContactDetailInfo {
    uint32_t record = 0;   // index into the engine's records
    uint32_t first = 0;    // 1-based position of the first matched byte (0 while unmatched)
    uint32_t matched = 0;  // number of keys matched, 0 to 16
};

// The i-th matched position (1-based byte position); the last one is the
// 0-based index of the byte that the next key must match.
inline uint32_t t9_entry_position(const SortedContactDetailInfo& e, uint32_t i) { return e.first + i; }

// Entries [begin, end) of a list's record array that share their first position.
struct T9Run {
    uint32_t first = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
};

// A list of entries of one type that all matched the same number of keys: the
// record numbers (often a slice of the start table, shared) and the runs over
// them, by ascending first position. Within a run the entries are in sorted
// order; the lists of a first key are the one exception (byNext), whose runs
// are further split by the key that follows, each part in sorted order.
struct SortedContactDetailList {
    int32_t listType = 0;
    uint32_t matched = 0;
    bool byNext = false;
    std::shared_ptr<const std::vector<uint32_t>> records;
    std::vector<T9Run> runs;
    uint32_t total = 0;

    uint32_t count() const { return total; }
    // The i-th entry in list order (a walk over the runs; for tests and diagnostics).
    SortedContactDetailInfo at(uint32_t i) const;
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

// The merged hits of a step, compact: the record numbers in hit order, and runs
// of hits that share their group, location and length.
class T9MergedHits {
public:
    struct Run {
        uint32_t begin;
        int32_t group;
        uint32_t location;
        uint32_t length;
    };

    uint32_t size() const { return static_cast<uint32_t>(m_records.size()); }
    uint32_t record(uint32_t i) const { return m_records[i]; }
    T9MergedHit at(uint32_t i) const;
    size_t memoryBytes() const;

    // Building: the hits pushed after openRun share its group, location and length.
    void reserve(size_t n) { m_records.reserve(n); }
    void openRun(int32_t group, uint32_t location, uint32_t length)
    {
        if (!m_runs.empty() && m_runs.back().begin == size())
            m_runs.pop_back();  // no hit came after the run before
        if (m_runs.empty() || m_runs.back().group != group)
            m_groupBegin[group] = size();
        m_runs.push_back({size(), group, location, length});
    }
    void push(uint32_t record) { m_records.push_back(record); }
    void shrink();

private:
    std::vector<uint32_t> m_records;
    std::vector<Run> m_runs;
    uint32_t m_groupBegin[5] = {};
};
using T9MergedRef = std::shared_ptr<const T9MergedHits>;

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

// The class after a match when no key (or typed byte) can follow it.
constexpr uint16_t T9_NEXT_NONE = 256;

// Where a match can start, for one list type: a part per first key (or first
// typed byte), first position and the key (or folded byte) after it, each part
// the records in sorted order. The parts of one first key lie side by side.
struct T9StartPart {
    uint32_t first;
    uint16_t next;
    uint32_t begin;
    uint32_t end;
};

struct T9StartTable {
    std::shared_ptr<std::vector<uint32_t>> records;
    std::vector<T9StartPart> parts;
    std::vector<uint32_t> partsOfStart;  // start s: parts [partsOfStart[s], partsOfStart[s + 1])
};

struct T9EngineState {
    T9StoreRef store;
    T9StartTable starts[5];
    // The first-key steps: their lists are the table's parts; their merged hits are
    // made at build time, as the first key must answer at once.
    T9KeyStep firstKeys[10];
    uint32_t typedCount = 0;
    int32_t typedKeys[T9_MAX_KEYS] = {};
    T9KeyStep keySteps[T9_MAX_KEYS];
    T9TextStep textSteps[T9_MAX_KEYS + 1];  // the last one holds the base text lists
    // For text: each record's place in the base list of a type, so that the parts of one
    // typed character can be put back into sorted order.
    std::vector<uint32_t> rankOf[5];
    bool builtForText = false;
    T9EngineState* next = nullptr;
};

T9EngineState* t9_engine_new();
int t9_engine_free(T9EngineState* engine);
int t9_engine_clear(T9EngineState* engine);
int t9_engine_build(T9EngineState* engine, ContactDetailList* list);
int t9_engine_build_text(T9EngineState* engine, ContactDetailList* list);
// The same over a record store made by the caller (the sort keys are those of the texts).
int t9_engine_build_store(T9EngineState* engine, T9StoreRef store);
int t9_engine_build_text_store(T9EngineState* engine, T9StoreRef store);
int t9_engine_push_key(T9EngineState* engine, int key);
int t9_engine_pop_key(T9EngineState* engine);
int t9_engine_reset_keys(T9EngineState* engine);
int t9_engine_push_char(T9EngineState* engine, unsigned char byte);
T9KeyStep* t9_engine_current_keys(T9EngineState* engine);
T9TextStep* t9_engine_current_text(T9EngineState* engine);
uint32_t t9_engine_record_count(const T9EngineState* engine);
// Heap bytes held by a built engine apart from its record store and its typed steps.
size_t t9_engine_memory_bytes(const T9EngineState* engine);

// The merged hits of a step (computed once per step and kept with it).
T9MergedRef t9_engine_merge_keys(T9EngineState* engine, T9KeyStep* step);
T9MergedRef t9_engine_merge_text(T9EngineState* engine, T9TextStep* step);

// Building blocks, exposed for the tests.
bool t9_key_matches(int key, unsigned char byte);
bool t9_key_matches_capital(int key, unsigned char byte);
double t9_text_sort_key(std::string_view text);
double t9_phone_sort_key(std::string_view text);
int t9_compare_text(std::string_view a, std::string_view b);
