// The search core on its own: first-key tables, narrowing, the 16-key limit,
// sort keys and list order.
#include "contact/T9SearchEngine.h"
#include "contact/t9_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct EngineDeleter {
    void operator()(T9EngineState* e) const { t9_engine_free(e); }
};
using Engine = std::unique_ptr<T9EngineState, EngineDeleter>;

Engine buildKeys(const QList<T9SearchContact>& contacts)
{
    Engine e(t9_engine_new());
    ContactDetailList list = T9SearchEngine::createListContainerWithDataSource(contacts);
    EXPECT_EQ(t9_engine_build(e.get(), &list), 0);
    return e;
}

uint32_t listCount(const T9KeyStep* step, int type)
{
    return (step && step->lists[type]) ? step->lists[type]->count() : 0;
}

void pushKeys(T9EngineState* e, std::initializer_list<int> keys)
{
    for (int k : keys)
        t9_engine_push_key(e, k);
}

}  // namespace

TEST(T9Engine, KeyMembership)
{
    const struct { int key; char byte; bool any; bool capital; } rows[] = {
        {0, '0', true, true}, {0, 'o', false, false}, {1, '1', true, true}, {1, 'a', false, false},
        {2, 'a', true, false}, {2, 'C', true, true}, {2, 'd', false, false}, {7, 's', true, false},
        {7, 'S', true, true}, {9, 'z', true, false}, {9, 'W', true, true}, {6, '6', true, true},
        {10, 'a', false, false}, {-1, '0', false, false}, {5, '\xe5', false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(t9_key_matches(r.key, static_cast<unsigned char>(r.byte)), r.any) << r.key << " " << r.byte;
        EXPECT_EQ(t9_key_matches_capital(r.key, static_cast<unsigned char>(r.byte)), r.capital) << r.key << " " << r.byte;
    }
}

TEST(T9Engine, SortKeys)
{
    const double p9 = std::pow(36.0, 9);
    EXPECT_EQ(t9_text_sort_key(""), 0);
    EXPECT_EQ(t9_text_sort_key("a"), 0);
    EXPECT_EQ(t9_text_sort_key("B"), p9);
    EXPECT_EQ(t9_text_sort_key("b"), t9_text_sort_key("B"));
    EXPECT_EQ(t9_text_sort_key("0"), t9_text_sort_key("z"));    // "0" counts as much as "z"
    EXPECT_EQ(t9_text_sort_key("9"), 34 * p9);
    EXPECT_EQ(t9_text_sort_key("-"), 36 * p9);
    EXPECT_EQ(t9_text_sort_key("ab"), std::pow(36.0, 8));
    // Only the first ten bytes count.
    EXPECT_EQ(t9_text_sort_key("aaaaaaaaaaz"), t9_text_sort_key("aaaaaaaaaa"));
    EXPECT_EQ(t9_phone_sort_key("1"), 1e10);
    EXPECT_EQ(t9_phone_sort_key("13800138000"), 13800138000.0);
    EXPECT_EQ(t9_phone_sort_key("138001380009"), 13800138000.0);
    EXPECT_EQ(t9_phone_sort_key("+1"), 1e9);        // below "0" counts 0
    EXPECT_EQ(t9_phone_sort_key("a"), 9e10);        // above "9" counts 9

    EXPECT_LT(t9_compare_text("", "a"), 0);
    EXPECT_EQ(t9_compare_text("ABC", "abc"), 0);
    EXPECT_LT(t9_compare_text("ab", "abc"), 0);
    EXPECT_GT(t9_compare_text("b", "A"), 0);
    EXPECT_GT(t9_compare_text("\xe5", "z"), 0);     // unsigned bytes
}

TEST(T9Engine, PinyinHitsBeginAtSyllables)
{
    Engine e = buildKeys({{1, "张三", {"555"}}});
    pushKeys(e.get(), {9, 4});  // Z, h
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_TRUE(step);
    EXPECT_EQ(listCount(step, T9_LIST_PINYIN), 1u);
    EXPECT_EQ(listCount(step, T9_LIST_INITIALS), 0u);
    t9_engine_reset_keys(e.get());
    pushKeys(e.get(), {9, 7});  // Z, S
    step = t9_engine_current_keys(e.get());
    EXPECT_EQ(listCount(step, T9_LIST_INITIALS), 1u);
    EXPECT_EQ(listCount(step, T9_LIST_PINYIN), 0u);
    t9_engine_reset_keys(e.get());
    pushKeys(e.get(), {4});     // h is inside a syllable: no pinyin hit
    step = t9_engine_current_keys(e.get());
    EXPECT_EQ(listCount(step, T9_LIST_PINYIN), 0u);
    EXPECT_EQ(listCount(step, T9_LIST_INITIALS), 0u);
}

TEST(T9Engine, OneRecordGivesAnEntryPerStart)
{
    // 8 at positions 3 and 8, each followed by 0.
    Engine e = buildKeys({{1, "Bob", {"13805678012"}}});
    pushKeys(e.get(), {8});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_EQ(listCount(step, T9_LIST_PHONE), 2u);
    EXPECT_EQ(step->lists[T9_LIST_PHONE]->at(0).first, 3u);
    EXPECT_EQ(step->lists[T9_LIST_PHONE]->at(1).first, 8u);
    pushKeys(e.get(), {0});
    step = t9_engine_current_keys(e.get());
    ASSERT_EQ(listCount(step, T9_LIST_PHONE), 2u);
    EXPECT_EQ(step->lists[T9_LIST_PHONE]->at(1).matched, 2u);
    EXPECT_EQ(t9_entry_position(step->lists[T9_LIST_PHONE]->at(1), 1), 9u);
}

TEST(T9Engine, SixteenKeyLimit)
{
    Engine e = buildKeys({{1, "Ann", {"1111111111111111111"}}});
    for (int i = 0; i < 15; ++i)
        t9_engine_push_key(e.get(), 1);
    ASSERT_TRUE(t9_engine_current_keys(e.get()));
    const uint32_t hitsAt15 = listCount(t9_engine_current_keys(e.get()), T9_LIST_PHONE);
    EXPECT_EQ(hitsAt15, 5u);  // 19 ones hold a run of 15 at five starts
    t9_engine_push_key(e.get(), 1);
    EXPECT_FALSE(t9_engine_current_keys(e.get()));   // the 16th key gives no hits
    t9_engine_push_key(e.get(), 1);                  // a 17th changes nothing
    EXPECT_EQ(e->typedCount, 16u);
    t9_engine_pop_key(e.get());
    EXPECT_EQ(listCount(t9_engine_current_keys(e.get()), T9_LIST_PHONE), hitsAt15);
}

TEST(T9Engine, KeyOutsideThePadEmptiesLaterSteps)
{
    Engine e = buildKeys({{1, "Ann", {"123"}}});
    pushKeys(e.get(), {1, 12});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_TRUE(step);
    for (int t = 1; t <= 4; ++t)
        EXPECT_FALSE(step->lists[t]);
    pushKeys(e.get(), {2});
    EXPECT_EQ(listCount(t9_engine_current_keys(e.get()), T9_LIST_PHONE), 0u);
    t9_engine_pop_key(e.get());
    t9_engine_pop_key(e.get());
    EXPECT_EQ(listCount(t9_engine_current_keys(e.get()), T9_LIST_PHONE), 1u);
    // Outside the pad as the very first key.
    t9_engine_reset_keys(e.get());
    pushKeys(e.get(), {-3, 1});
    EXPECT_EQ(listCount(t9_engine_current_keys(e.get()), T9_LIST_PHONE), 0u);
}

TEST(T9Engine, ContactsAreListedOncePerNameListAndPerNumber)
{
    Engine e = buildKeys({{7, "Anna", {"222", "2345"}}});
    pushKeys(e.get(), {2});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    EXPECT_EQ(listCount(step, T9_LIST_NAME), 2u);     // "Anna": a at 1 and 4, one record
    EXPECT_EQ(listCount(step, T9_LIST_PINYIN), 1u);
    EXPECT_EQ(listCount(step, T9_LIST_INITIALS), 1u);
    EXPECT_EQ(listCount(step, T9_LIST_PHONE), 4u);    // three 2s of the first number, one of the second
    EXPECT_EQ(t9_engine_record_count(e.get()), 2u);
}

TEST(T9Engine, EmptyBookAndMissingArguments)
{
    Engine e = buildKeys({});
    pushKeys(e.get(), {1});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_TRUE(step);
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(listCount(step, t), 0u);
    EXPECT_FALSE(t9_engine_merge_keys(e.get(), step));
    EXPECT_EQ(t9_engine_build(nullptr, nullptr), -1);
    EXPECT_EQ(t9_engine_build(e.get(), nullptr), -1);
    EXPECT_EQ(t9_engine_free(nullptr), -1);
    T9EngineState stranger;
    EXPECT_EQ(t9_engine_free(&stranger), -3);
    EXPECT_FALSE(t9_engine_current_keys(nullptr));
}

TEST(T9Engine, ListsAreOrderedByStartThenSortKeyThenText)
{
    Engine e = buildKeys({
        {1, "Zed", {"13900000000"}},
        {2, "Bo", {"13800000000"}},
        {3, "Abe", {"500"}},
        {4, "bob", {"600"}},
    });
    pushKeys(e.get(), {2});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_TRUE(step->lists[T9_LIST_NAME]);
    // Starts at byte 1 first (Abe, Bo, bob by name key and text), then later starts (Abe's b, bob's second b).
    // (A first-key list is split by the key after each start as well; here those keys agree with the order.)
    std::vector<std::pair<int, uint32_t>> got;
    for (uint32_t i = 0; i < step->lists[T9_LIST_NAME]->count(); ++i) {
        const SortedContactDetailInfo x = step->lists[T9_LIST_NAME]->at(i);
        got.push_back({e->store->contactId[x.record], x.first});
    }
    const std::vector<std::pair<int, uint32_t>> want{{3, 1}, {2, 1}, {4, 1}, {3, 2}, {4, 3}};
    EXPECT_EQ(got, want);
    // Phone list: numbers in ascending order at equal starts.
    t9_engine_reset_keys(e.get());
    pushKeys(e.get(), {1, 3});
    step = t9_engine_current_keys(e.get());
    ASSERT_EQ(listCount(step, T9_LIST_PHONE), 2u);
    EXPECT_EQ(e->store->contactId[step->lists[T9_LIST_PHONE]->at(0).record], 2);
}

TEST(T9Engine, FirstKeyListsAreSplitByTheNextKeyButItsHitsAreInSortedOrder)
{
    // Key 5 stands at position 2 of both numbers; 159 sorts first, but 951 has the
    // smaller key after the match.
    Engine e = buildKeys({{7, "Ann", {"159"}}, {8, "Bob", {"951"}}});
    pushKeys(e.get(), {5});
    T9KeyStep* step = t9_engine_current_keys(e.get());
    ASSERT_EQ(listCount(step, T9_LIST_PHONE), 2u);
    EXPECT_TRUE(step->lists[T9_LIST_PHONE]->byNext);
    EXPECT_EQ(e->store->contactId[step->lists[T9_LIST_PHONE]->at(0).record], 8);
    const T9MergedRef hits = t9_engine_merge_keys(e.get(), step);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ(e->store->contactId[hits->record(0)], 7);
    EXPECT_EQ(hits->at(1).indexInGroup, 1u);
    EXPECT_EQ(hits->at(1).location, 1u);
    // The second key's list is a slice of the same table, in sorted order.
    pushKeys(e.get(), {9});
    step = t9_engine_current_keys(e.get());
    ASSERT_EQ(listCount(step, T9_LIST_PHONE), 1u);
    EXPECT_FALSE(step->lists[T9_LIST_PHONE]->byNext);
    EXPECT_EQ(e->store->contactId[step->lists[T9_LIST_PHONE]->at(0).record], 7);
}

TEST(T9Engine, ContactNumbersShareOnePersonInTheStore)
{
    Engine e = buildKeys({{7, "Anna", {"222", "2345"}}, {8, "Bo", {"9"}}});
    ASSERT_EQ(e->store->recordCount(), 3u);
    EXPECT_EQ(e->store->name.size(), 2u);
    EXPECT_EQ(e->store->person[0], e->store->person[1]);
    EXPECT_EQ(e->store->field(T9_LIST_PINYIN, 1), "Anna");
    EXPECT_EQ(e->store->field(T9_LIST_PHONE, 1), "2345");
    EXPECT_EQ(e->store->field(T9_LIST_INITIALS, 2), "B");
}
