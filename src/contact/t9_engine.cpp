#include "t9_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace {

// ---- registry --------------------------------------------------------------

struct T9EngineRegistry {
    T9EngineState* first = nullptr;
    T9EngineState* last = nullptr;
};

std::mutex g_registryLock;
T9EngineRegistry* g_registry = nullptr;

bool registryExists()
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    return g_registry != nullptr;
}

// ---- key membership --------------------------------------------------------

struct KeyTables {
    uint16_t any[256] = {};      // bit k: byte matches key k, either case
    uint16_t capital[256] = {};  // bit k: byte matches key k, upper case only
    KeyTables()
    {
        static const char* letters[10] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
        for (int k = 0; k <= 9; ++k) {
            any['0' + k] |= uint16_t(1u << k);
            capital['0' + k] |= uint16_t(1u << k);
            for (const char* p = letters[k]; *p; ++p) {
                any[static_cast<unsigned char>(*p)] |= uint16_t(1u << k);
                any[static_cast<unsigned char>(*p - 'A' + 'a')] |= uint16_t(1u << k);
                capital[static_cast<unsigned char>(*p)] |= uint16_t(1u << k);
            }
        }
    }
};
const KeyTables g_keys;

inline unsigned char foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// ---- fields ----------------------------------------------------------------

inline std::string_view fieldOf(const T9EngineState* e, int32_t type, uint32_t record)
{
    const T9FieldColumn& c = e->columns[type];
    const uint32_t b = c.offset[record];
    return std::string_view(c.bytes.data() + b, c.offset[record + 1] - b);
}

const std::string& recordText(const ContactDetailInfo& r, int32_t type)
{
    switch (type) {
    case T9_LIST_NAME: return r.name;
    case T9_LIST_PHONE: return r.phone;
    case T9_LIST_PINYIN: return r.pinyin;
    default: return r.initials;
    }
}

double recordSortKey(const ContactDetailInfo& r, int32_t type)
{
    switch (type) {
    case T9_LIST_NAME: return r.nameSortKey;
    case T9_LIST_PHONE: return r.phoneSortKey;
    case T9_LIST_PINYIN: return r.pinyinSortKey;
    default: return r.initialsSortKey;
    }
}

void clearSteps(T9EngineState* e)
{
    for (auto& s : e->keySteps)
        s = T9KeyStep{};
    for (auto& s : e->textSteps)
        s = T9TextStep{};
    e->typedCount = 0;
    std::memset(e->typedKeys, 0, sizeof e->typedKeys);
}

// ---- building --------------------------------------------------------------

bool copyRecords(T9EngineState* e, ContactDetailList* list)
{
    t9_engine_clear(e);
    if (!list)
        return false;
    auto& src = list->records;
    size_t from = 0;
    if (!src.empty() && src[0].index == T9_PLACEHOLDER_ID && src[0].contactId == int32_t(T9_PLACEHOLDER_ID))
        from = 1;
    e->records.assign(src.begin() + static_cast<std::ptrdiff_t>(from), src.end());
    for (int32_t type = T9_LIST_NAME; type <= T9_LIST_INITIALS; ++type) {
        T9FieldColumn& c = e->columns[type];
        c.offset.assign(e->records.size() + 1, 0);
        size_t total = 0;
        for (const auto& r : e->records)
            total += recordText(r, type).size();
        c.bytes.reserve(total);
        for (size_t i = 0; i < e->records.size(); ++i) {
            c.offset[i] = static_cast<uint32_t>(c.bytes.size());
            c.bytes += recordText(e->records[i], type);
        }
        c.offset[e->records.size()] = static_cast<uint32_t>(c.bytes.size());
    }
    return !e->records.empty();
}

// Base list of one type: each contact once through its first qualifying record
// (every number in the phone list), unmatched, in record order.
std::shared_ptr<SortedContactDetailList> buildBaseList(const T9EngineState* e, int32_t type)
{
    auto list = std::make_shared<SortedContactDetailList>();
    list->listType = type;
    std::unordered_set<int32_t> listed;
    for (uint32_t i = 0; i < e->records.size(); ++i) {
        const ContactDetailInfo& r = e->records[i];
        if (r.name.empty())
            continue;
        const bool qualifies = type == T9_LIST_PINYIN     ? !r.pinyin.empty()
                             : type == T9_LIST_INITIALS ? !r.initials.empty()
                                                        : !r.phone.empty();
        if (!qualifies)
            continue;
        if (type != T9_LIST_PHONE && !listed.insert(r.contactId).second)
            continue;
        if (list->entries.size() >= e->records.size()) {
            std::printf("WHY TOO MUCH?\n");
            break;
        }
        list->entries.push_back({i, 0, 0});
    }
    return list;
}

void sortList(const T9EngineState* e, SortedContactDetailList& list)
{
    const int32_t type = list.listType;
    std::sort(list.entries.begin(), list.entries.end(),
              [&](const SortedContactDetailInfo& x, const SortedContactDetailInfo& y) {
                  return t9_compare_records(type, e, x, y) < 0;
              });
}

// Orders first-key entries by their first position; entries made in sorted base
// order with equal positions stay in that order, which is the sorted order.
void orderByFirstPosition(std::vector<SortedContactDetailInfo>& entries)
{
    if (entries.empty())
        return;
    uint32_t maxFirst = 0;
    for (const auto& x : entries)
        maxFirst = std::max(maxFirst, x.first);
    std::vector<uint32_t> start(maxFirst + 2, 0);
    for (const auto& x : entries)
        ++start[x.first + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<SortedContactDetailInfo> out(entries.size());
    for (const auto& x : entries)
        out[start[x.first]++] = x;
    entries.swap(out);
}

// Folded bytes whose first-character step the text build makes in advance.
inline bool hasFirstCharEntry(unsigned char folded)
{
    return (folded >= '0' && folded <= '9') || (folded >= 'a' && folded <= 'z');
}

// An entry whose matched bytes run from 1-based position first for count bytes.
inline SortedContactDetailInfo entryAt(std::string_view field, uint32_t record, uint32_t first, uint32_t count)
{
    SortedContactDetailInfo x{record, first, count};
    const uint32_t n = first + count - 1;  // 0-based index of the byte after the match
    if (n < field.size()) {
        x.next = static_cast<uint8_t>(field[n]);
        x.hasNext = 1;
    }
    return x;
}

// Narrows a list by one key (or one typed byte when byKey is false).
T9ListRef narrow(const T9EngineState* e, const SortedContactDetailList* src, int key, unsigned char byte, bool byKey)
{
    if (!src)
        return nullptr;
    const int32_t type = src->listType;
    if (type < T9_LIST_NAME || type > T9_LIST_INITIALS) {
        std::printf("WHY NO VALID VALUE? nGroup:%d\n", type);
        return nullptr;
    }
    auto out = std::make_shared<SortedContactDetailList>();
    out->listType = type;
    const uint16_t bit = (byKey && key >= 0 && key <= 9) ? uint16_t(1u << key) : 0;
    const unsigned char folded = foldCase(byte);
    const bool firstNeedsCapital = type == T9_LIST_PINYIN;
    bool fromBase = false;
    for (const SortedContactDetailInfo& x : src->entries) {
        if (x.matched > T9_MAX_KEYS - 1)
            continue;
        if (x.matched == 0) {
            const std::string_view field = fieldOf(e, type, x.record);
            fromBase = true;
            for (uint32_t i = 0; i < field.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(field[i]);
                bool hit;
                if (byKey)
                    hit = (firstNeedsCapital ? g_keys.capital[c] : g_keys.any[c]) & bit;
                else
                    hit = foldCase(c) == folded && (!firstNeedsCapital || (c >= 'A' && c <= 'Z'));
                if (hit)
                    out->entries.push_back(entryAt(field, x.record, i + 1, 1));
            }
            continue;
        }
        if (!x.hasNext)
            continue;  // the match already reaches the end of the field
        const unsigned char c = x.next;
        const bool hit = byKey ? (g_keys.any[c] & bit) != 0 : foldCase(c) == folded;
        if (hit)
            out->entries.push_back(entryAt(fieldOf(e, type, x.record), x.record, x.first, x.matched + 1));
    }
    if (fromBase)
        orderByFirstPosition(out->entries);
    return out;
}

T9ListRef dropEmpty(T9ListRef list) { return (list && !list->entries.empty()) ? list : nullptr; }

T9MergedRef mergeLists(const T9EngineState* e, const T9ListRef lists[5], bool withName)
{
    size_t total = 0;
    for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t) {
        if ((t != T9_LIST_NAME || withName) && lists[t])
            total += lists[t]->entries.size();
    }
    if (total == 0)
        return nullptr;
    auto hits = std::make_shared<std::vector<T9MergedHit>>();
    hits->reserve(std::min<size_t>(total, e->records.size()));
    std::vector<uint8_t> taken(e->records.size() + 1, 0);
    static const int32_t order[4] = {T9_LIST_INITIALS, T9_LIST_PINYIN, T9_LIST_NAME, T9_LIST_PHONE};
    for (int32_t type : order) {
        if ((type == T9_LIST_NAME && !withName) || !lists[type])
            continue;
        uint32_t made = 0;
        for (const SortedContactDetailInfo& x : lists[type]->entries) {
            if (x.record >= e->records.size() || taken[x.record])
                continue;
            const ContactDetailInfo& r = e->records[x.record];
            const bool complete = !r.name.empty() && !recordText(r, type == T9_LIST_NAME ? T9_LIST_PHONE : type).empty();
            if (!complete)
                continue;
            hits->push_back({x.record, made++, type, x.first > 0 ? x.first - 1 : 0, x.matched});
            taken[x.record] = 1;
        }
    }
    return hits;
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------

T9EngineState* t9_engine_new()
{
    auto* engine = new (std::nothrow) T9EngineState();
    if (!engine)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_registryLock);
    if (!g_registry)
        g_registry = new T9EngineRegistry();
    if (g_registry->last)
        g_registry->last->next = engine;
    else
        g_registry->first = engine;
    g_registry->last = engine;
    return engine;
}

int t9_engine_free(T9EngineState* engine)
{
    {
        std::lock_guard<std::mutex> lock(g_registryLock);
        if (!engine || !g_registry)
            return -1;
        if (!g_registry->first)
            return -2;
        T9EngineState* prev = nullptr;
        T9EngineState* cur = g_registry->first;
        while (cur && cur != engine) {
            prev = cur;
            cur = cur->next;
        }
        if (!cur)
            return -3;
        if (prev)
            prev->next = cur->next;
        else
            g_registry->first = cur->next;
        if (g_registry->last == cur)
            g_registry->last = prev;
    }
    t9_engine_clear(engine);
    delete engine;
    return 0;
}

int t9_engine_clear(T9EngineState* engine)
{
    if (!engine || !registryExists())
        return -1;
    engine->records.clear();
    for (auto& c : engine->columns)
        c = T9FieldColumn{};
    for (auto& f : engine->firstKeys)
        f = T9KeyStep{};
    for (auto& row : engine->secondKeys)
        for (auto& f : row)
            f = T9KeyStep{};
    for (auto& f : engine->firstChars)
        f = T9TextStep{};
    clearSteps(engine);
    engine->builtForText = false;
    return 0;
}

int t9_engine_build(T9EngineState* engine, ContactDetailList* list)
{
    if (!engine || !list || !registryExists())
        return -1;
    if (!copyRecords(engine, list))
        return 0;
    std::shared_ptr<SortedContactDetailList> base[5];
    for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t) {
        base[t] = buildBaseList(engine, t);
        sortList(engine, *base[t]);
    }
    for (int d = 0; d <= 9; ++d) {
        T9KeyStep& entry = engine->firstKeys[d];
        entry.key = d;
        for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t)
            entry.lists[t] = narrow(engine, base[t].get(), d, 0, true);
        entry.merged = mergeLists(engine, entry.lists, true);
    }
    for (int d = 0; d <= 9; ++d) {
        for (int k = 0; k <= 9; ++k) {
            T9KeyStep& pair = engine->secondKeys[d][k];
            pair.step = 1;
            pair.key = k;
            for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t)
                pair.lists[t] = dropEmpty(narrow(engine, engine->firstKeys[d].lists[t].get(), k, 0, true));
            pair.merged = mergeLists(engine, pair.lists, true);
        }
    }
    return 0;
}

int t9_engine_build_text(T9EngineState* engine, ContactDetailList* list)
{
    if (!engine || !list || !registryExists())
        return -1;
    const bool any = copyRecords(engine, list);
    engine->builtForText = true;
    if (!any)
        return 0;
    T9TextStep& baseStep = engine->textSteps[T9_MAX_KEYS];
    for (int32_t t : {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_INITIALS}) {
        auto base = buildBaseList(engine, t);
        sortList(engine, *base);
        baseStep.lists[t] = base;
    }
    // Every letter and digit as a first character; other bytes are narrowed when typed.
    for (int c = 0; c < 256; ++c) {
        if (!hasFirstCharEntry(static_cast<unsigned char>(c)))
            continue;
        T9TextStep& first = engine->firstChars[c];
        for (int32_t t : {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_INITIALS})
            first.lists[t] = dropEmpty(narrow(engine, baseStep.lists[t].get(), 0, static_cast<unsigned char>(c), false));
        first.merged = mergeLists(engine, first.lists, false);
    }
    return 0;
}

// ---- keys and characters -------------------------------------------------

int t9_engine_push_key(T9EngineState* engine, int key)
{
    if (!engine || !registryExists())
        return 0;
    const uint32_t t = engine->typedCount;
    if (t > T9_MAX_KEYS - 1)
        return 0;
    T9KeyStep& step = engine->keySteps[t];
    step = T9KeyStep{};
    step.step = t;
    step.key = key;
    if (key >= 0 && key <= 9) {
        if (t == 0) {
            // Shared with the first-key table: the lists are never changed once built.
            step = engine->firstKeys[key];
        } else if (t == 1 && engine->typedKeys[0] >= 0 && engine->typedKeys[0] <= 9) {
            step = engine->secondKeys[engine->typedKeys[0]][key];
        } else {
            const T9KeyStep& before = engine->keySteps[t - 1];
            for (int32_t type = T9_LIST_NAME; type <= T9_LIST_INITIALS; ++type) {
                if (before.lists[type])
                    step.lists[type] = dropEmpty(narrow(engine, before.lists[type].get(), key, 0, true));
            }
        }
    }
    step.step = t;
    step.key = key;
    engine->typedKeys[t] = key;
    engine->typedCount = t + 1;
    return 0;
}

int t9_engine_push_char(T9EngineState* engine, unsigned char byte)
{
    if (!engine || !registryExists())
        return 0;
    const uint32_t t = engine->typedCount;
    if (t > T9_MAX_KEYS - 1)
        return 0;
    T9TextStep& step = engine->textSteps[t];
    if (t == 0 && engine->builtForText && !engine->records.empty() && hasFirstCharEntry(foldCase(byte))) {
        step = engine->firstChars[foldCase(byte)];
        step.step = 0;
        engine->typedCount = 1;
        return 0;
    }
    const T9TextStep& before = t == 0 ? engine->textSteps[T9_MAX_KEYS] : engine->textSteps[t - 1];
    step = T9TextStep{};
    step.step = t;
    for (int32_t type : {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_INITIALS}) {
        if (before.lists[type])
            step.lists[type] = dropEmpty(narrow(engine, before.lists[type].get(), 0, byte, false));
    }
    engine->typedCount = t + 1;
    return 0;
}

int t9_engine_pop_key(T9EngineState* engine)
{
    if (!engine || !registryExists())
        return 0;
    if (engine->typedCount > 0) {
        const uint32_t last = engine->typedCount - 1;
        engine->keySteps[last] = T9KeyStep{};
        engine->textSteps[last] = T9TextStep{};
        engine->typedKeys[last] = 0;
        engine->typedCount = last;
    }
    return 0;
}

int t9_engine_reset_keys(T9EngineState* engine)
{
    if (!engine || !registryExists())
        return 0;
    const T9TextStep base = engine->textSteps[T9_MAX_KEYS];
    clearSteps(engine);
    engine->textSteps[T9_MAX_KEYS] = base;
    return 0;
}

T9KeyStep* t9_engine_current_keys(T9EngineState* engine)
{
    if (!engine || !registryExists())
        return nullptr;
    const uint32_t t = engine->typedCount;
    return (t >= 1 && t <= T9_MAX_KEYS - 1) ? &engine->keySteps[t - 1] : nullptr;
}

T9TextStep* t9_engine_current_text(T9EngineState* engine)
{
    if (!engine || !registryExists())
        return nullptr;
    const uint32_t t = engine->typedCount;
    return (t >= 1 && t <= T9_MAX_KEYS - 1) ? &engine->textSteps[t - 1] : nullptr;
}

uint32_t t9_engine_record_count(const T9EngineState* engine)
{
    if (!engine || !registryExists())
        return 0;
    return engine->typedCount ? static_cast<uint32_t>(engine->records.size()) : 0;
}

T9MergedRef t9_engine_merge_keys(T9EngineState* engine, T9KeyStep* step)
{
    if (!engine || !step)
        return nullptr;
    if (!step->merged)
        step->merged = mergeLists(engine, step->lists, true);
    return step->merged;
}

T9MergedRef t9_engine_merge_text(T9EngineState* engine, T9TextStep* step)
{
    if (!engine || !step)
        return nullptr;
    if (!step->merged)
        step->merged = mergeLists(engine, step->lists, false);
    return step->merged;
}

// ---- matching and order ----------------------------------------------------

bool t9_key_matches(int key, unsigned char byte)
{
    return key >= 0 && key <= 9 && (g_keys.any[byte] >> key) & 1u;
}

bool t9_key_matches_capital(int key, unsigned char byte)
{
    return key >= 0 && key <= 9 && (g_keys.capital[byte] >> key) & 1u;
}

namespace {
// Powers of 36 and 10 as exact doubles: the sort keys are computed for every name and number
// at each load, and pow() was most of the load's time.
constexpr std::array<double, 10> kPow36 = [] {
    std::array<double, 10> p{};
    double v = 1;
    for (size_t i = 0; i < p.size(); ++i, v *= 36)
        p[i] = v;
    return p;
}();
constexpr std::array<double, 11> kPow10 = [] {
    std::array<double, 11> p{};
    double v = 1;
    for (size_t i = 0; i < p.size(); ++i, v *= 10)
        p[i] = v;
    return p;
}();
} // namespace

double t9_text_sort_key(const std::string& text)
{
    double value = 0;
    for (size_t place = 0; place < 10; ++place) {
        int digit = 0;
        if (place < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[place]);
            if (c >= 'A' && c <= 'Z')
                digit = c - 'A';
            else if (c >= 'a' && c <= 'z')
                digit = c - 'a';
            else if (c >= '0' && c <= '9')
                digit = c - '0' + 25;
            else
                digit = 36;
        }
        value += digit * kPow36[9 - place];
    }
    return value;
}

double t9_phone_sort_key(const std::string& text)
{
    double value = 0;
    for (size_t place = 0; place < 11; ++place) {
        int digit = 0;
        if (place < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[place]);
            digit = c < '0' ? 0 : c > '9' ? 9 : c - '0';
        }
        value += digit * kPow10[10 - place];
    }
    return value;
}

int t9_compare_text(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = foldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = foldCase(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int t9_compare_records(int32_t type, const T9EngineState* engine, const SortedContactDetailInfo& x,
                       const SortedContactDetailInfo& y)
{
    if (x.matched > 0 && x.first != y.first)
        return x.first < y.first ? -1 : 1;
    const ContactDetailInfo& a = engine->records[x.record];
    const ContactDetailInfo& b = engine->records[y.record];
    const double ka = recordSortKey(a, type), kb = recordSortKey(b, type);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    static const int32_t tieBreaks[5][3] = {
        {0, 0, 0},
        {T9_LIST_NAME, T9_LIST_PINYIN, 0},
        {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_NAME},
        {T9_LIST_PINYIN, T9_LIST_PHONE, T9_LIST_NAME},
        {T9_LIST_INITIALS, T9_LIST_PINYIN, T9_LIST_NAME},
    };
    for (int32_t field : tieBreaks[type]) {
        if (!field)
            break;
        if (int c = t9_compare_text(recordText(a, field), recordText(b, field)))
            return c;
    }
    return 0;
}
