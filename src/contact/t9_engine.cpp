#include "t9_engine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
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

// Every byte stands for at most one key: its digit, or the key its letter is printed on.
struct KeyTables {
    uint16_t any[256];      // the key of a byte, either case, or T9_NEXT_NONE
    uint16_t capital[256];  // the same for digits and upper-case letters only
    KeyTables()
    {
        std::fill(std::begin(any), std::end(any), T9_NEXT_NONE);
        std::fill(std::begin(capital), std::end(capital), T9_NEXT_NONE);
        static const char* letters[10] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
        for (uint16_t k = 0; k <= 9; ++k) {
            any['0' + k] = capital['0' + k] = k;
            for (const char* p = letters[k]; *p; ++p) {
                any[static_cast<unsigned char>(*p)] = capital[static_cast<unsigned char>(*p)] = k;
                any[static_cast<unsigned char>(*p - 'A' + 'a')] = k;
            }
        }
    }
};
const KeyTables g_keys;

inline unsigned char foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// How a build classes bytes: by the key they stand for (dial pad) or by the byte
// itself, folded to lower case (typed text). A pinyin hit starts at a syllable:
// on the dial pad at a digit or capital, in text at a capital.
struct Matcher {
    bool text = false;

    uint16_t startClass(int32_t type, unsigned char c) const
    {
        if (!text)
            return type == T9_LIST_PINYIN ? g_keys.capital[c] : g_keys.any[c];
        if (type == T9_LIST_PINYIN && !(c >= 'A' && c <= 'Z'))
            return T9_NEXT_NONE;
        return foldCase(c);
    }
    uint16_t nextClass(unsigned char c) const { return text ? foldCase(c) : g_keys.any[c]; }
    uint16_t startCount() const { return text ? 256 : 10; }
};

// The list types a build fills; the text search has no name list.
const int32_t kKeyTypes[] = {T9_LIST_NAME, T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_INITIALS};
const int32_t kTextTypes[] = {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_INITIALS};

void clearSteps(T9EngineState* e)
{
    for (auto& s : e->keySteps)
        s = T9KeyStep{};
    for (auto& s : e->textSteps)
        s = T9TextStep{};
    e->typedCount = 0;
    std::memset(e->typedKeys, 0, sizeof e->typedKeys);
}

T9ListRef dropEmpty(T9ListRef list) { return (list && list->count() > 0) ? list : nullptr; }

// ---- base lists ------------------------------------------------------------

// Base list of one type: each contact once through its first qualifying record
// (every number in the phone list), in record order.
std::vector<uint32_t> buildBaseList(const T9RecordStore& store, int32_t type)
{
    std::vector<uint32_t> list;
    std::unordered_set<int32_t> listed;
    const uint32_t n = store.recordCount();
    for (uint32_t i = 0; i < n; ++i) {
        if (store.field(T9_LIST_NAME, i).empty())
            continue;
        if (store.field(type == T9_LIST_NAME ? T9_LIST_PHONE : type, i).empty())
            continue;
        if (type != T9_LIST_PHONE && !listed.insert(store.contactId[i]).second)
            continue;
        if (list.size() >= n) {
            std::printf("WHY TOO MUCH?\n");
            break;
        }
        list.push_back(i);
    }
    return list;
}

double sortKeyOf(const T9RecordStore& store, int32_t type, uint32_t record)
{
    const std::string_view text = store.field(type, record);
    return type == T9_LIST_PHONE ? t9_phone_sort_key(text) : t9_text_sort_key(text);
}

// The first eight bytes of a text folded to lower case, most significant first,
// padded with zeros: where two prefixes differ they order the texts as
// t9_compare_text does (a shorter text is padded below any byte but NUL).
uint64_t foldedPrefix(std::string_view text)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < text.size() ? foldCase(static_cast<unsigned char>(text[i])) : 0u);
    return v;
}

// A text its prefix holds whole: two such texts with equal prefixes compare equal.
bool prefixHoldsAll(std::string_view text)
{
    return text.size() <= 8 && text.find('\0') == std::string_view::npos;
}

// Sorts a base list: the sort key of the type, then its texts. The sort keys are
// those handed over with the records, or else those of the texts.
void sortBaseList(const T9RecordStore& store, int32_t type, std::vector<uint32_t>& list, const std::vector<double>* given)
{
    static const int32_t tieBreaks[5][3] = {
        {0, 0, 0},
        {T9_LIST_NAME, T9_LIST_PINYIN, 0},
        {T9_LIST_PHONE, T9_LIST_PINYIN, T9_LIST_NAME},
        {T9_LIST_PINYIN, T9_LIST_PHONE, T9_LIST_NAME},
        {T9_LIST_INITIALS, T9_LIST_PINYIN, T9_LIST_NAME},
    };
    const int32_t* ties = tieBreaks[type];
    // Many records share a sort key (every name of three Chinese characters has the
    // same one, initials repeat by the hundred), so the first two tie texts are
    // pre-compared by their prefixes; the texts themselves are read only where a
    // prefix cannot decide. Every answer is the one the full comparison gives.
    struct Item {
        double key;
        uint64_t prefix[2];
        uint32_t record;
        bool whole[2];
    };
    std::vector<Item> items;
    items.reserve(list.size());
    for (uint32_t r : list) {
        Item item{given ? (*given)[r] : sortKeyOf(store, type, r), {}, r, {}};
        for (int i = 0; i < 2; ++i) {
            const std::string_view text = store.field(ties[i], r);
            item.prefix[i] = foldedPrefix(text);
            item.whole[i] = prefixHoldsAll(text);
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
        if (x.key != y.key)
            return x.key < y.key;
        for (int i = 0; i < 3 && ties[i]; ++i) {
            if (i < 2) {
                if (x.prefix[i] != y.prefix[i])
                    return x.prefix[i] < y.prefix[i];
                if (x.whole[i] && y.whole[i])
                    continue;
            }
            if (int c = t9_compare_text(store.field(ties[i], x.record), store.field(ties[i], y.record)))
                return c < 0;
        }
        return false;
    });
    for (size_t i = 0; i < items.size(); ++i)
        list[i] = items[i].record;
}

// ---- starts ----------------------------------------------------------------

// ---- narrowing -------------------------------------------------------------

// Narrows a list whose entries have matched at least one key: the entries whose
// next byte is of the class, in the same order.
T9ListRef narrow(const T9RecordStore& store, const SortedContactDetailList& src, uint16_t cls, const Matcher& m)
{
    const int32_t type = src.listType;
    if (type < T9_LIST_NAME || type > T9_LIST_INITIALS) {
        std::printf("WHY NO VALID VALUE? nGroup:%d\n", type);
        return nullptr;
    }
    auto out = std::make_shared<SortedContactDetailList>();
    out->listType = type;
    out->matched = src.matched + 1;
    if (src.matched > T9_MAX_KEYS - 1 || !src.records)
        return out;
    auto records = std::make_shared<std::vector<uint32_t>>();
    const uint32_t* in = src.records->data();
    const T9TextColumn& column = store.column(type);
    const uint32_t* offset = column.offset.data();
    const char* bytes = column.bytes.data();
    const uint32_t* person = type == T9_LIST_PHONE ? nullptr : store.person.data();
    for (const T9Run& run : src.runs) {
        const uint32_t at = run.first - 1 + src.matched;  // 0-based index of the byte the key must match
        const uint32_t begin = static_cast<uint32_t>(records->size());
        for (uint32_t i = run.begin; i < run.end; ++i) {
            const uint32_t r = in[i];
            const uint32_t k = person ? person[r] : r;
            if (at < offset[k + 1] - offset[k] && m.nextClass(static_cast<unsigned char>(bytes[offset[k] + at])) == cls)
                records->push_back(r);
        }
        if (records->size() > begin)
            out->runs.push_back({run.first, begin, static_cast<uint32_t>(records->size())});
    }
    records->shrink_to_fit();
    out->total = static_cast<uint32_t>(records->size());
    out->records = std::move(records);
    return out;
}

// A step's list after a first start class and the class after it: the parts of the table.
T9ListRef sliceOfTable(const T9StartTable& table, int32_t type, uint16_t start, uint16_t next)
{
    if (!table.records || start + 1u >= table.partsOfStart.size())
        return nullptr;
    auto list = std::make_shared<SortedContactDetailList>();
    list->listType = type;
    list->matched = 2;
    list->records = table.records;
    for (uint32_t p = table.partsOfStart[start]; p < table.partsOfStart[start + 1]; ++p) {
        const T9StartPart& part = table.parts[p];
        if (part.next != next)
            continue;
        list->runs.push_back({part.first, part.begin, part.end});
        list->total += part.end - part.begin;
    }
    return dropEmpty(list);
}

// The lists of a first start class: the table's parts of that class.
T9ListRef startsOfTable(const T9StartTable& table, int32_t type, uint16_t start)
{
    if (!table.records || start + 1u >= table.partsOfStart.size())
        return nullptr;
    auto list = std::make_shared<SortedContactDetailList>();
    list->listType = type;
    list->matched = 1;
    list->byNext = true;
    list->records = table.records;
    for (uint32_t p = table.partsOfStart[start]; p < table.partsOfStart[start + 1]; ++p) {
        const T9StartPart& part = table.parts[p];
        if (list->runs.empty() || list->runs.back().first != part.first)
            list->runs.push_back({part.first, part.begin, part.begin});
        list->runs.back().end = part.end;
        list->total += part.end - part.begin;
    }
    return list;
}

// The list of a first typed character in full sorted order (a text engine's): the
// table's parts of each first position joined back through the ranks of the base
// list, by marking ranks and reading the marks in order.
T9ListRef startsInOrder(const T9EngineState* e, int32_t type, uint16_t start)
{
    const T9StartTable& table = e->starts[type];
    const T9ListRef& base = e->textSteps[T9_MAX_KEYS].lists[type];
    const std::vector<uint32_t>& rankOf = e->rankOf[type];
    if (!table.records || !base || !base->records || start + 1u >= table.partsOfStart.size())
        return nullptr;
    const std::vector<uint32_t>& byRank = *base->records;
    const std::vector<uint32_t>& in = *table.records;
    std::vector<uint64_t> marks((byRank.size() + 63) / 64, 0);
    auto list = std::make_shared<SortedContactDetailList>();
    list->listType = type;
    list->matched = 1;
    auto records = std::make_shared<std::vector<uint32_t>>();
    uint32_t p = table.partsOfStart[start];
    const uint32_t end = table.partsOfStart[start + 1];
    while (p < end) {
        const uint32_t first = table.parts[p].first;
        size_t low = marks.size(), high = 0;
        for (; p < end && table.parts[p].first == first; ++p) {
            for (uint32_t i = table.parts[p].begin; i < table.parts[p].end; ++i) {
                const uint32_t rank = rankOf[in[i]];
                marks[rank / 64] |= uint64_t(1) << (rank % 64);
                low = std::min<size_t>(low, rank / 64);
                high = std::max<size_t>(high, rank / 64);
            }
        }
        const uint32_t begin = static_cast<uint32_t>(records->size());
        for (size_t w = low; w <= high && w < marks.size(); ++w) {
            for (uint64_t word = marks[w]; word; word &= word - 1)
                records->push_back(byRank[w * 64 + size_t(__builtin_ctzll(word))]);
            marks[w] = 0;
        }
        list->runs.push_back({first, begin, static_cast<uint32_t>(records->size())});
    }
    list->total = static_cast<uint32_t>(records->size());
    list->records = std::move(records);
    return list;
}

// ---- merging ---------------------------------------------------------------

// The hits of a step's lists, each record once: initials, pinyin, name, phone.
// The lists must be in sorted order within their runs (not split by next key).
// Every entry has the texts its hit shows: the base lists admit only records
// with a name and with the list's own text (the number, for the name list).
T9MergedRef mergeLists(const T9RecordStore& store, const T9ListRef lists[5], bool withName, bool keep)
{
    size_t total = 0;
    for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t) {
        if ((t != T9_LIST_NAME || withName) && lists[t])
            total += lists[t]->count();
    }
    if (total == 0)
        return nullptr;
    auto hits = std::make_shared<T9MergedHits>();
    const uint32_t recordCount = store.recordCount();
    hits->reserve(std::min<size_t>(total, recordCount));
    std::vector<uint64_t> taken((size_t(recordCount) + 64) / 64, 0);
    static const int32_t order[4] = {T9_LIST_INITIALS, T9_LIST_PINYIN, T9_LIST_NAME, T9_LIST_PHONE};
    for (int32_t type : order) {
        if ((type == T9_LIST_NAME && !withName) || !lists[type] || !lists[type]->records)
            continue;
        const SortedContactDetailList& list = *lists[type];
        const uint32_t* records = list.records->data();
        for (const T9Run& run : list.runs) {
            hits->openRun(type, run.first > 0 ? run.first - 1 : 0, list.matched);
            for (uint32_t i = run.begin; i < run.end; ++i) {
                const uint32_t r = records[i];
                if (r >= recordCount)
                    continue;
                uint64_t& word = taken[r / 64];
                const uint64_t bit = uint64_t(1) << (r % 64);
                if (word & bit)
                    continue;
                word |= bit;
                hits->push(r);
            }
        }
    }
    // Hits kept with the engine are trimmed; a keystroke's are read and dropped.
    if (keep)
        hits->shrink();
    return hits;
}

// ---- building --------------------------------------------------------------

std::shared_ptr<T9RecordStore> storeFromList(const ContactDetailList& list, std::vector<double> keys[5])
{
    auto store = std::make_shared<T9RecordStore>();
    const auto& src = list.records;
    size_t from = 0;
    if (!src.empty() && src[0].index == T9_PLACEHOLDER_ID && src[0].contactId == int32_t(T9_PLACEHOLDER_ID))
        from = 1;
    for (int32_t t = T9_LIST_NAME; t <= T9_LIST_INITIALS; ++t)
        keys[t].reserve(src.size() - from);
    const ContactDetailInfo* previous = nullptr;
    uint32_t person = 0;
    for (size_t i = from; i < src.size(); ++i) {
        const ContactDetailInfo& r = src[i];
        // A contact's numbers come one after another and share its texts.
        if (!previous || previous->contactId != r.contactId || previous->name != r.name ||
            previous->pinyin != r.pinyin || previous->initials != r.initials)
            person = store->addPerson(r.name, r.pinyin, r.initials);
        store->addRecord(r.contactId, person, r.phone);
        keys[T9_LIST_NAME].push_back(r.nameSortKey);
        keys[T9_LIST_PHONE].push_back(r.phoneSortKey);
        keys[T9_LIST_PINYIN].push_back(r.pinyinSortKey);
        keys[T9_LIST_INITIALS].push_back(r.initialsSortKey);
        previous = &r;
    }
    store->shrink();
    return store;
}

// A record still being filed: where its field's bytes are.
struct Filing {
    uint32_t record;
    uint32_t offset;
    uint32_t length;
};

// The first-key hits of one list type and one key in the making: each record
// once, at its first start of the key, by that position and then sorted order.
struct FirstHits {
    std::vector<uint32_t> records;
    std::vector<T9Run> runs;
};

// Files every start of a sorted base list in the type's start table, one
// position at a time: a count and a fill over the records long enough to have
// that position put each start straight into its part, so every byte is read
// a few times in all. On the dial pad the first start of every key in every
// record is noted as well, for the first-key hits.
void fileStarts(T9EngineState* e, const Matcher& m, int32_t type, const std::vector<uint32_t>& base,
                std::vector<FirstHits>* firstHits)
{
    const T9RecordStore& store = *e->store;
    const T9TextColumn& column = store.column(type);
    const uint32_t startCount = m.startCount();
    constexpr uint32_t nextCount = T9_NEXT_NONE + 1;
    uint16_t startOf[256];
    uint16_t nextOf[256];
    for (int c = 0; c < 256; ++c) {
        startOf[c] = m.startClass(type, static_cast<unsigned char>(c));
        nextOf[c] = m.nextClass(static_cast<unsigned char>(c));
    }
    const char* bytes = column.bytes.data();

    std::vector<Filing> active;
    active.reserve(base.size());
    std::vector<uint32_t> perStart(startCount, 0);
    std::vector<uint32_t> recordsPerStart(startCount, 0);
    for (uint32_t r : base) {
        const uint32_t i = type == T9_LIST_PHONE ? r : store.person[r];
        const Filing f{r, column.offset[i], column.offset[i + 1] - column.offset[i]};
        uint32_t keys = 0;  // the keys a record starts with, for sizing the first-key hits
        for (uint32_t k = 0; k < f.length; ++k) {
            const uint16_t s = startOf[static_cast<unsigned char>(bytes[f.offset + k])];
            if (s < startCount) {
                ++perStart[s];
                if (firstHits)
                    keys |= 1u << s;  // ten keys
            }
        }
        for (uint32_t s = 0; keys && s < startCount; ++s)
            recordsPerStart[s] += (keys >> s) & 1u;
        if (f.length > 0)
            active.push_back(f);
    }
    std::vector<uint32_t> cursor(startCount, 0);
    size_t total = 0;
    for (uint32_t s = 0; s < startCount; ++s) {
        cursor[s] = static_cast<uint32_t>(total);
        total += perStart[s];
        if (firstHits)
            (*firstHits)[s].records.reserve(recordsPerStart[s]);
    }
    T9StartTable& table = e->starts[type];
    table.records = std::make_shared<std::vector<uint32_t>>(total);
    std::vector<uint32_t>& records = *table.records;
    std::vector<std::vector<T9StartPart>> partsOf(startCount);
    std::vector<uint16_t> seen(firstHits ? store.recordCount() : 0, 0);

    std::vector<uint32_t> count(size_t(startCount) * nextCount, 0);
    std::vector<uint32_t> slot(count.size(), 0);
    std::vector<uint32_t> touched;
    std::vector<uint32_t> partOf(active.size());
    constexpr uint32_t kNoStart = UINT32_MAX;
    for (uint32_t p = 1; !active.empty(); ++p) {
        const uint32_t at = p - 1;  // every active record has a byte there
        touched.clear();
        for (size_t a = 0; a < active.size(); ++a) {
            const Filing& f = active[a];
            const uint16_t s = startOf[static_cast<unsigned char>(bytes[f.offset + at])];
            if (s >= startCount) {
                partOf[a] = kNoStart;
                continue;
            }
            const uint16_t next = at + 1 < f.length ? nextOf[static_cast<unsigned char>(bytes[f.offset + at + 1])] : T9_NEXT_NONE;
            const uint32_t idx = uint32_t(s) * nextCount + next;
            partOf[a] = idx;
            if (count[idx]++ == 0)
                touched.push_back(idx);
        }
        std::sort(touched.begin(), touched.end());
        for (uint32_t idx : touched) {
            const uint32_t s = idx / nextCount;
            partsOf[s].push_back({p, uint16_t(idx % nextCount), cursor[s], cursor[s] + count[idx]});
            slot[idx] = cursor[s];
            cursor[s] += count[idx];
            count[idx] = 0;
        }
        for (size_t a = 0; a < active.size(); ++a) {
            const uint32_t idx = partOf[a];
            if (idx == kNoStart)
                continue;
            const uint32_t r = active[a].record;
            records[slot[idx]++] = r;
            const uint32_t s = idx / nextCount;
            if (firstHits && !((seen[r] >> s) & 1u)) {
                seen[r] |= uint16_t(1u << s);
                FirstHits& hits = (*firstHits)[s];
                if (hits.runs.empty() || hits.runs.back().first != p)
                    hits.runs.push_back({p, uint32_t(hits.records.size()), uint32_t(hits.records.size())});
                hits.records.push_back(r);
                ++hits.runs.back().end;
            }
        }
        active.erase(std::remove_if(active.begin(), active.end(), [p](const Filing& f) { return f.length <= p; }),
                     active.end());
    }
    size_t parts = 0;
    for (const auto& list : partsOf)
        parts += list.size();
    table.parts.reserve(parts);
    table.partsOfStart.assign(size_t(startCount) + 1, 0);
    for (uint32_t s = 0; s < startCount; ++s) {
        table.partsOfStart[s] = static_cast<uint32_t>(table.parts.size());
        table.parts.insert(table.parts.end(), partsOf[s].begin(), partsOf[s].end());
    }
    table.partsOfStart[startCount] = static_cast<uint32_t>(table.parts.size());
}

// The first-key hits of one key from the noted first starts of every list.
T9MergedRef mergeFirstHits(const T9RecordStore& store, std::vector<FirstHits> firstHits[5], uint32_t key)
{
    T9ListRef lists[5];
    for (int32_t type : kKeyTypes) {
        FirstHits& hits = firstHits[type][key];
        auto list = std::make_shared<SortedContactDetailList>();
        list->listType = type;
        list->matched = 1;
        list->total = static_cast<uint32_t>(hits.records.size());
        list->runs = std::move(hits.runs);
        list->records = std::make_shared<const std::vector<uint32_t>>(std::move(hits.records));
        lists[type] = std::move(list);
    }
    return mergeLists(store, lists, true, true);
}

std::vector<uint32_t> sortedBase(const T9RecordStore& store, int32_t type, const std::vector<double>* keys)
{
    std::vector<uint32_t> list = buildBaseList(store, type);
    sortBaseList(store, type, list, keys);
    return list;
}

int buildForKeys(T9EngineState* e, std::shared_ptr<const T9RecordStore> store, const std::vector<double>* keys)
{
    t9_engine_clear(e);
    e->store = std::move(store);
    if (!e->store || e->store->recordCount() == 0)
        return 0;
    std::vector<uint32_t> base[5];
    std::vector<FirstHits> firstHits[5];
    for (int32_t t : kKeyTypes) {
        base[t] = sortedBase(*e->store, t, keys ? &keys[t] : nullptr);
        firstHits[t].resize(10);
        fileStarts(e, Matcher{false}, t, base[t], &firstHits[t]);
        base[t] = {};
    }
    for (uint16_t k = 0; k <= 9; ++k) {
        T9KeyStep& entry = e->firstKeys[k];
        entry.key = k;
        for (int32_t t : kKeyTypes)
            entry.lists[t] = startsOfTable(e->starts[t], t, k);
        // The first key is answered from here at once. Its lists are split by the
        // key after it, so its hits come from the first starts noted while filing.
        entry.merged = mergeFirstHits(*e->store, firstHits, k);
    }
    return 0;
}

int buildForText(T9EngineState* e, std::shared_ptr<const T9RecordStore> store, const std::vector<double>* keys)
{
    t9_engine_clear(e);
    e->store = std::move(store);
    e->builtForText = true;
    if (!e->store || e->store->recordCount() == 0)
        return 0;
    std::vector<uint32_t> base[5];
    for (int32_t t : kTextTypes) {
        base[t] = sortedBase(*e->store, t, keys ? &keys[t] : nullptr);
        fileStarts(e, Matcher{true}, t, base[t], nullptr);
    }
    // The base lists stay, with the rank of each record in them: a text of one character
    // is answered from the table's parts put back into their order.
    T9TextStep& baseStep = e->textSteps[T9_MAX_KEYS];
    for (int32_t t : kTextTypes) {
        e->rankOf[t].assign(e->store->recordCount(), UINT32_MAX);
        for (uint32_t rank = 0; rank < base[t].size(); ++rank)
            e->rankOf[t][base[t][rank]] = rank;
        auto list = std::make_shared<SortedContactDetailList>();
        list->listType = t;
        list->total = static_cast<uint32_t>(base[t].size());
        list->runs.push_back({0, 0, list->total});
        list->records = std::make_shared<const std::vector<uint32_t>>(std::move(base[t]));
        baseStep.lists[t] = std::move(list);
    }
    return 0;
}

// A handed-over record list keeps the sort keys it came with.
int buildFromList(T9EngineState* engine, ContactDetailList* list, bool forText)
{
    if (!engine || !list || !registryExists())
        return -1;
    std::vector<double> keys[5];
    auto store = storeFromList(*list, keys);
    return forText ? buildForText(engine, std::move(store), keys) : buildForKeys(engine, std::move(store), keys);
}

}  // namespace

// ---- record store ----------------------------------------------------------

void T9TextColumn::append(std::string_view text)
{
    bytes.append(text);
    offset.push_back(static_cast<uint32_t>(bytes.size()));
}

uint32_t T9RecordStore::addPerson(std::string_view nameText, std::string_view pinyinText, std::string_view initialsText)
{
    name.append(nameText);
    pinyin.append(pinyinText);
    initials.append(initialsText);
    return name.size() - 1;
}

void T9RecordStore::addRecord(int32_t contact, uint32_t personIndex, std::string_view phoneText)
{
    contactId.push_back(contact);
    person.push_back(personIndex);
    phone.append(phoneText);
}

void T9RecordStore::reserve(size_t persons, size_t records)
{
    contactId.reserve(records);
    person.reserve(records);
    phone.offset.reserve(records + 1);
    for (T9TextColumn* c : {&name, &pinyin, &initials})
        c->offset.reserve(persons + 1);
}

void T9RecordStore::shrink()
{
    contactId.shrink_to_fit();
    person.shrink_to_fit();
    for (T9TextColumn* c : {&phone, &name, &pinyin, &initials}) {
        c->offset.shrink_to_fit();
        c->bytes.shrink_to_fit();
    }
}

size_t T9RecordStore::memoryBytes() const
{
    size_t bytes = contactId.capacity() * sizeof(int32_t) + person.capacity() * sizeof(uint32_t);
    for (const T9TextColumn* c : {&phone, &name, &pinyin, &initials})
        bytes += c->offset.capacity() * sizeof(uint32_t) + c->bytes.capacity();
    return bytes;
}

// ---- lists and hits ----------------------------------------------------------

SortedContactDetailInfo SortedContactDetailList::at(uint32_t i) const
{
    for (const T9Run& run : runs) {
        if (i < run.end - run.begin)
            return {(*records)[run.begin + i], run.first, matched};
        i -= run.end - run.begin;
    }
    return {};
}

void T9MergedHits::shrink()
{
    if (!m_runs.empty() && m_runs.back().begin == size())
        m_runs.pop_back();
    m_records.shrink_to_fit();
    m_runs.shrink_to_fit();
}

T9MergedHit T9MergedHits::at(uint32_t i) const
{
    const auto next = std::upper_bound(m_runs.begin(), m_runs.end(), i, [](uint32_t v, const Run& r) { return v < r.begin; });
    const Run& run = *(next - 1);
    return {m_records[i], i - m_groupBegin[run.group], run.group, run.location, run.length};
}

size_t T9MergedHits::memoryBytes() const
{
    return m_records.capacity() * sizeof(uint32_t) + m_runs.capacity() * sizeof(Run);
}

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
    engine->store.reset();
    for (auto& t : engine->starts)
        t = T9StartTable{};
    for (auto& r : engine->rankOf)
        r = {};
    for (auto& f : engine->firstKeys)
        f = T9KeyStep{};
    clearSteps(engine);
    engine->builtForText = false;
    return 0;
}

int t9_engine_build(T9EngineState* engine, ContactDetailList* list)
{
    return buildFromList(engine, list, false);
}

int t9_engine_build_text(T9EngineState* engine, ContactDetailList* list)
{
    return buildFromList(engine, list, true);
}

int t9_engine_build_store(T9EngineState* engine, T9StoreRef store)
{
    if (!engine || !store || !registryExists())
        return -1;
    return buildForKeys(engine, std::move(store), nullptr);
}

int t9_engine_build_text_store(T9EngineState* engine, T9StoreRef store)
{
    if (!engine || !store || !registryExists())
        return -1;
    return buildForText(engine, std::move(store), nullptr);
}

size_t t9_engine_memory_bytes(const T9EngineState* engine)
{
    if (!engine)
        return 0;
    size_t bytes = 0;
    for (const T9StartTable& t : engine->starts) {
        if (t.records)
            bytes += t.records->capacity() * sizeof(uint32_t);
        bytes += t.parts.capacity() * sizeof(T9StartPart) + t.partsOfStart.capacity() * sizeof(uint32_t);
    }
    for (const T9KeyStep& f : engine->firstKeys) {
        if (f.merged)
            bytes += f.merged->memoryBytes();
        for (const T9ListRef& l : f.lists)
            if (l)
                bytes += l->runs.capacity() * sizeof(T9Run);
    }
    for (const T9ListRef& l : engine->textSteps[T9_MAX_KEYS].lists)
        if (l && l->records)
            bytes += l->records->capacity() * sizeof(uint32_t);
    for (const auto& r : engine->rankOf)
        bytes += r.capacity() * sizeof(uint32_t);
    return bytes;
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
    if (key >= 0 && key <= 9) {
        if (t == 0) {
            // Shared with the first-key table: the lists are never changed once built.
            step = engine->firstKeys[key];
        } else if (t == 1 && engine->typedKeys[0] >= 0 && engine->typedKeys[0] <= 9 && engine->store) {
            // Two keys: slices of the start table.
            for (int32_t type = T9_LIST_NAME; type <= T9_LIST_INITIALS; ++type) {
                if (engine->keySteps[0].lists[type])
                    step.lists[type] = sliceOfTable(engine->starts[type], type, uint16_t(engine->typedKeys[0]), uint16_t(key));
            }
        } else if (engine->store) {
            const T9KeyStep& before = engine->keySteps[t - 1];
            for (int32_t type = T9_LIST_NAME; type <= T9_LIST_INITIALS; ++type) {
                if (before.lists[type])
                    step.lists[type] = dropEmpty(narrow(*engine->store, *before.lists[type], uint16_t(key), Matcher{false}));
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
    const uint16_t cls = foldCase(byte);
    T9TextStep& step = engine->textSteps[t];
    step = T9TextStep{};
    step.step = t;
    // Only an engine built for text has lists for characters; others answer nothing.
    const bool built = engine->builtForText && engine->store && engine->store->recordCount() > 0;
    for (int32_t type : kTextTypes) {
        if (!built)
            break;
        if (t == 0) {
            step.lists[type] = dropEmpty(startsOfTable(engine->starts[type], type, cls));
        } else if (t == 1) {
            if (engine->textSteps[0].lists[type])
                step.lists[type] = sliceOfTable(engine->starts[type], type, uint16_t(engine->typedKeys[0]), cls);
        } else if (engine->textSteps[t - 1].lists[type]) {
            step.lists[type] = dropEmpty(narrow(*engine->store, *engine->textSteps[t - 1].lists[type], cls, Matcher{true}));
        }
    }
    engine->typedKeys[t] = cls;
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
    return (engine->typedCount && engine->store) ? engine->store->recordCount() : 0;
}

T9MergedRef t9_engine_merge_keys(T9EngineState* engine, T9KeyStep* step)
{
    if (!engine || !step || !engine->store)
        return nullptr;
    // A first-key step carries its hits from the build.
    if (!step->merged)
        step->merged = mergeLists(*engine->store, step->lists, true, false);
    return step->merged;
}

T9MergedRef t9_engine_merge_text(T9EngineState* engine, T9TextStep* step)
{
    if (!engine || !step || !engine->store)
        return nullptr;
    if (step->merged)
        return step->merged;
    // The lists of one typed character are split by the character after it; their
    // hits are merged from the same entries put back into full order.
    T9ListRef lists[5];
    for (int32_t type : kTextTypes) {
        const T9ListRef& list = step->lists[type];
        lists[type] = list && list->byNext ? startsInOrder(engine, type, uint16_t(engine->typedKeys[0])) : list;
    }
    step->merged = mergeLists(*engine->store, lists, false, false);
    return step->merged;
}

// ---- matching and order ----------------------------------------------------

bool t9_key_matches(int key, unsigned char byte)
{
    return key >= 0 && key <= 9 && g_keys.any[byte] == key;
}

bool t9_key_matches_capital(int key, unsigned char byte)
{
    return key >= 0 && key <= 9 && g_keys.capital[byte] == key;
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

double t9_text_sort_key(std::string_view text)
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

double t9_phone_sort_key(std::string_view text)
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

int t9_compare_text(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    const size_t n = std::min(a.size(), b.size());
    // Equal bytes are equal folded: skip them at memcmp speed (sorting meets many equal names).
    size_t from = 0;
    while (from < n && a[from] == b[from])
        ++from;
    for (size_t i = from; i < n; ++i) {
        const unsigned char x = foldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = foldCase(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
