// The search engines as the contact engine uses them: records from contacts,
// hits with groups and match ranges, text search, and the rebuild guards.
#include "contact/T9SearchEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Hit {
    qint32 id;
    quint32 group;
    QString value;
    quint32 location;
    quint32 length;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    return os << "{" << h.id << ", g" << h.group << ", " << h.value.toStdString() << ", " << h.location << "+"
              << h.length << "}";
}

std::vector<Hit> hits(const T9ContactRecordList& list)
{
    std::vector<Hit> out;
    for (const T9ContactRecord r : list)
        out.push_back({r.abRecordID(), r.searchGroup(), r.strValue(), r.rangeMatch().location, r.rangeMatch().length});
    return out;
}

std::vector<Hit> typeKeys(T9SearchEngine& engine, const char* keys)
{
    engine.resetKey();
    for (const char* k = keys; *k; ++k)
        engine.pushOneKey(*k - '0');
    return hits(engine.getSearchResult());
}

const QList<T9SearchContact> kBook{
    {1, "张 三", {"+86 138-0013-8000"}},
    {2, "Alice Smith", {"(010) 6552-1234", "139 1234 5678"}},
    {3, "李四", {"13923456789"}},
    {4, "王小明", {"0755-8888-9999"}},
};

}  // namespace

TEST(T9SearchEngine, NumberCleaning)
{
    const struct { const char* in; const char* out; } rows[] = {
        {"+86 138-0013-8000", "13800138000"},
        {"0086 138 0013 8000", "13800138000"},
        {"86 13800138000", "13800138000"},
        {"13800138000", "13800138000"},
        {"013800138000", "13800138000"},     // one 0 in front of a mobile number
        {"010-12345678", "01012345678"},     // Beijing keeps its 0
        {"0755-88889999", "075588889999"},   // 12 digits, but not 01...
        {"(0086)10 1234", "101234"},
        {"abc", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(T9SearchEngine::dealWithPhoneNumber(r.in), QString(r.out)) << r.in;
}

TEST(T9SearchEngine, RecordsFromContacts)
{
    T9RecordTextTable texts;
    ContactDetailList list = T9SearchEngine::createListContainerWithDataSource(kBook, &texts);
    ASSERT_EQ(list.records.size(), 6u);
    EXPECT_EQ(list.records[0].index, T9_PLACEHOLDER_ID);
    EXPECT_EQ(list.records[1].name, "张三");
    EXPECT_EQ(list.records[1].pinyin, "ZhangSan");
    EXPECT_EQ(list.records[1].initials, "ZS");
    EXPECT_EQ(list.records[1].phone, "13800138000");
    EXPECT_EQ(list.records[2].name, "AliceSmith");
    EXPECT_EQ(list.records[3].index, 2u);
    EXPECT_EQ(list.records[3].contactId, 2);
    EXPECT_EQ(list.records[3].phone, "13912345678");
    EXPECT_EQ(texts.size(), 5u);
}

TEST(T9SearchEngine, HitsWithGroupsAndRanges)
{
    T9SearchEngine engine;
    engine.reloadDataSource(kBook);
    const struct { const char* keys; std::vector<Hit> want; } rows[] = {
        // Z, h: ZhangSan's pinyin from byte 0, then Xi inside WangXiaoMing.
        {"94", {{1, 3, "ZhangSan", 0, 2}, {4, 3, "WangXiaoMing", 4, 2}}},
        // Z, S: the initials.
        {"97", {{1, 4, "ZS", 0, 2}}},
        // W, X, M initials.
        {"996", {{4, 4, "WXM", 0, 3}}},
        // "Smith" starts at a capital, so it is a pinyin hit before a name hit.
        {"76484", {{2, 3, "AliceSmith", 5, 5}}},
        // "lic" inside AliceSmith is a name hit (lower case starts no syllable).
        {"542", {{2, 1, "01065521234", 1, 3}}},
        // 1380: ZhangSan's number from byte 0.
        {"1380", {{1, 2, "13800138000", 0, 4}}},
        // 139: two numbers of two contacts, in number order; Alice once only.
        {"139", {{2, 2, "13912345678", 0, 3}, {3, 2, "13923456789", 0, 3}}},
        // 54: Li's pinyin, then "li" in Alice's name; Li's own number is taken already.
        {"54", {{3, 3, "LiSi", 0, 2}, {2, 1, "01065521234", 1, 2}}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(typeKeys(engine, r.keys), r.want) << r.keys;
}

TEST(T9SearchEngine, InitialsWinOverPinyinAndEachRecordShowsOnce)
{
    T9SearchEngine engine;
    engine.reloadDataSource({{5, "安娜", {"111"}}});   // AnNa, initials AN
    // 2, 6: "An" in the pinyin and "AN" in the initials: one hit, as initials.
    const std::vector<Hit> want{{5, 4, "AN", 0, 2}};
    EXPECT_EQ(typeKeys(engine, "26"), want);
}

TEST(T9SearchEngine, PushPopAndResetKeepTheirHits)
{
    T9SearchEngine engine;
    engine.reloadDataSource(kBook);
    const auto one = typeKeys(engine, "1");
    const auto two = typeKeys(engine, "13");
    const auto three = typeKeys(engine, "139");
    engine.popOneKey();
    EXPECT_EQ(hits(engine.getSearchResult()), two);
    engine.popOneKey();
    EXPECT_EQ(hits(engine.getSearchResult()), one);
    engine.popOneKey();
    EXPECT_TRUE(engine.getSearchResult().isNull());
    engine.pushOneKey(1);
    engine.pushOneKey(3);
    engine.pushOneKey(9);
    EXPECT_EQ(hits(engine.getSearchResult()), three);
    // No hit at all is nothing, not an empty list.
    EXPECT_TRUE(engine.getSearchResult().size() > 0);
    EXPECT_TRUE(typeKeys(engine, "00000").empty());
    EXPECT_TRUE(engine.getSearchResult().isNull());
}

TEST(T9SearchEngine, TextSearchUsesThePinyin)
{
    T9SearchEngine text;
    text.reloadDataSourceForSearchOnly(kBook);
    // 张 is searched as Z, h, a, n, g.
    const auto zhang = hits(text.searchTextOnly("张"));
    const std::vector<Hit> want{{1, 3, "ZhangSan", 0, 5}};
    EXPECT_EQ(zhang, want);
    EXPECT_EQ(hits(text.searchTextOnly("zhang")), want);
    // Numbers and initials take part; names do not.
    EXPECT_EQ(hits(text.searchTextOnly("wxm")), (std::vector<Hit>{{4, 4, "WXM", 0, 3}}));
    EXPECT_EQ(hits(text.searchTextOnly("5521")), (std::vector<Hit>{{2, 2, "01065521234", 4, 4}}));
    EXPECT_TRUE(text.searchTextOnly("mith").isNull());
    EXPECT_TRUE(text.searchTextOnly("").isNull());
    EXPECT_TRUE(text.searchTextOnly("丶").isNull());   // no reading: empty pinyin
}

TEST(T9SearchEngine, OneKeyOrOneCharacterListsItsHitsInSortedOrder)
{
    // 5 stands at the same place in both numbers; the smaller number comes first.
    const QList<T9SearchContact> book{{8, "Bob", {"951"}}, {7, "Ann", {"159"}}};
    const std::vector<Hit> want{{7, 2, "159", 1, 1}, {8, 2, "951", 1, 1}};
    T9SearchEngine keys;
    keys.reloadDataSource(book);
    EXPECT_EQ(typeKeys(keys, "5"), want);
    T9SearchEngine text;
    text.reloadDataSourceForSearchOnly(book);
    EXPECT_EQ(hits(text.searchTextOnly("5")), want);
}

TEST(T9SearchEngine, ANameThatUtf8CannotCarryIsShownAsGiven)
{
    // A lone surrogate from a damaged address book has no UTF-8 form.
    const QString name = QStringLiteral("An") + QChar(0xD800) + QStringLiteral("n");
    T9SearchEngine engine;
    engine.reloadDataSource({{3, name, {"123"}}, {4, "Bo", {"124"}}});
    typeKeys(engine, "12");
    const T9ContactRecordList list = engine.getSearchResult();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).strName(), name);
    EXPECT_EQ(list.at(1).strName(), QString("Bo"));
}

TEST(T9SearchEngine, BothEnginesCanShareTheRecordsOfALoad)
{
    const auto texts = T9SearchEngine::createSearchTexts(kBook);
    T9SearchEngine keys;
    T9SearchEngine text;
    keys.reloadDataSourceWithTexts(texts);
    text.reloadDataSourceForSearchOnlyWithTexts(texts);
    T9SearchEngine alone;
    alone.reloadDataSource(kBook);
    EXPECT_EQ(typeKeys(keys, "94"), typeKeys(alone, "94"));
    EXPECT_EQ(hits(text.searchTextOnly("zhang")), (std::vector<Hit>{{1, 3, "ZhangSan", 0, 5}}));
    EXPECT_EQ(texts->store->recordCount(), 5u);
}

TEST(T9SearchEngine, TextOfFifteenBytesIsSearchedSixteenIsNot)
{
    T9SearchEngine text;
    text.reloadDataSourceForSearchOnly({{9, "x", {"1234567890123456789"}}});
    EXPECT_EQ(text.searchTextOnly("123456789012345").size(), 1);
    EXPECT_TRUE(text.searchTextOnly("1234567890123456").isNull());
}

TEST(T9SearchEngine, KeysBeforeABuildAreBlockedUntilReset)
{
    T9SearchEngine engine;
    engine.pushOneKey(1);                       // no engine state yet: nothing happens
    EXPECT_FALSE(engine.bTryToUseButNoInitSuccess());
    engine.reloadDataSource(kBook);
    EXPECT_TRUE(engine.bInitSuccess());
    EXPECT_FALSE(engine.bIniting());
    EXPECT_FALSE(typeKeys(engine, "1").empty());

    // An empty book builds too, and answers nothing.
    engine.reloadDataSource({});
    EXPECT_TRUE(engine.bInitSuccess());
    EXPECT_TRUE(typeKeys(engine, "1").empty());
}

TEST(T9SearchEngine, AHitListOutlivesARebuild)
{
    T9SearchEngine engine;
    engine.reloadDataSource(kBook);
    const T9ContactRecordList before = [&] { typeKeys(engine, "94"); return engine.getSearchResult(); }();
    engine.reloadDataSource({{42, "Zoe", {"999"}}});
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before.at(0).strName(), QString("张三"));
    EXPECT_EQ(before.at(0).strPinyinOfAcronym(), QString("ZhangSan"));
    EXPECT_EQ(typeKeys(engine, "94").size(), 0u);
}

TEST(T9SearchEngine, RemovingRecordIds)
{
    T9SearchEngine engine;
    engine.reloadDataSource(kBook);
    typeKeys(engine, "1");
    const T9ContactRecordList all = engine.getSearchResult();
    ASSERT_GE(all.size(), 3);
    const T9ContactRecordList some = all.withoutRecordIDs({2});
    for (const T9ContactRecord r : some)
        EXPECT_NE(r.abRecordID(), 2);
    EXPECT_EQ(some.size(), all.size() - 2);   // Alice's two numbers
    const T9ContactRecordList none = all.withoutRecordIDs({1, 2, 3, 4});
    EXPECT_FALSE(none.isNull());              // an empty list, not nothing
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(T9ContactRecordList().withoutRecordIDs({1}).isNull());
    const T9ContactRecordList same = some.withoutRecordIDs({});
    ASSERT_EQ(same.size(), some.size());
    for (qsizetype i = 0; i < same.size(); ++i)
        EXPECT_EQ(same.at(i).abRecordID(), some.at(i).abRecordID());
}

TEST(T9SearchEngine, RebuildWhileUsedFromAnotherThread)
{
    // Key input and rebuilds meet on the engine's lock; no torn state, no crash.
    T9SearchEngine engine;
    engine.reloadDataSource(kBook);
    std::atomic<bool> stop{false};
    std::thread typist([&] {
        while (!stop) {
            engine.resetKey();
            engine.pushOneKey(1);
            engine.pushOneKey(3);
            const auto list = engine.getSearchResult();
            for (const T9ContactRecord r : list)
                ASSERT_FALSE(r.strName().isEmpty());
        }
    });
    for (int i = 0; i < 200; ++i)
        engine.reloadDataSource(kBook);
    stop = true;
    typist.join();
}

TEST(T9SearchEngine, KeysDuringARebuildAreRefusedUntilReset)
{
    QList<T9SearchContact> big;
    for (int i = 0; i < 20000; ++i)
        big.append({i, QString("Name%1").arg(i), {QString("138%1").arg(i, 8, 10, QChar('0'))}});
    // A key and a second rebuild that fall inside the big rebuild. Whether they did is
    // known afterwards for certain: the big rebuild was still running once both had
    // returned. A round where the scheduler let it finish first proves nothing and is
    // played again (it is never counted as a pass).
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        T9SearchEngine engine;
        engine.reloadDataSource(kBook);
        std::atomic<bool> built{false};
        std::thread builder([&] {
            engine.reloadDataSource(big);
            built = true;
        });
        // Until the rebuild has reset the engine (or already ended).
        while (!(engine.bIniting() && !engine.bInitSuccess()) && !built)
            std::this_thread::yield();
        engine.pushOneKey(1);
        const bool refusedDuringBuild = engine.bTryToUseButNoInitSuccess();
        engine.reloadDataSource(kBook);   // a second rebuild meanwhile is skipped
        const bool insideTheRebuild = engine.bIniting();
        builder.join();
        if (!insideTheRebuild)
            continue;
        EXPECT_TRUE(refusedDuringBuild);
        EXPECT_TRUE(engine.getSearchResult().isNull());
        engine.pushOneKey(1);             // still blocked until the dial pad resets
        EXPECT_TRUE(engine.getSearchResult().isNull());
        engine.resetKey();
        engine.pushOneKey(1);
        engine.pushOneKey(3);
        engine.pushOneKey(8);
        EXPECT_EQ(engine.getSearchResult().size(), 20000);   // the big book was built, not kBook
        return;
    }
    FAIL() << "in 50 rounds the big rebuild never outlasted one key press";
}
