// The engine against a plain re-reading of the search rules, over random
// address books and key sequences: every list, every hit, every range, in
// order. The books have unique names and numbers, so the order is total.
#include "contact/T9SearchEngine.h"
#include "contact/ChineseToPinyin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// The engine's answer and the reference are both reduced to this form, so one comparison covers
// order, group, text and range. location counts bytes from 0. In a name hit, value is the phone
// number while the range points into the name.
struct RefHit {
    int id;
    int group;
    std::string value;
    uint32_t location;
    uint32_t length;
    bool operator==(const RefHit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RefHit& h)
{
    return os << "{" << h.id << " g" << h.group << " " << h.value << " " << h.location << "+" << h.length << "}";
}

// Type numbers are the group numbers of the hits, and any value other than 1, 2 or 3 means the
// initials. The result refers into r, so r has to outlive it.
const std::string& fieldOf(const ContactDetailInfo& r, int type)
{
    return type == 1 ? r.name : type == 2 ? r.phone : type == 3 ? r.pinyin : r.initials;
}

double keyOf(const ContactDetailInfo& r, int type)
{
    return type == 1 ? r.nameSortKey : type == 2 ? r.phoneSortKey : type == 3 ? r.pinyinSortKey : r.initialsSortKey;
}

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The key a byte is printed on, or 10 (off the pad) for a byte of no key.
int t9KeyOf(unsigned char c)
{
    for (int k = 0; k <= 9; ++k)
        if (t9_key_matches(k, c))
            return k;
    return 10;
}

// The hits of a key sequence (or, for text, of typed bytes), straight from the rules.
std::vector<RefHit> reference(const std::vector<ContactDetailInfo>& records, const std::vector<int>& keys, bool text = false)
{
    // first is the start of the match counted from 1; the 1 comes off again when the hit is
    // written out.
    struct Entry { size_t record; uint32_t first; };
    std::vector<Entry> lists[5];
    // The lists are indexed by type, so slot 0 stays empty. Typed text starts at 2, which leaves
    // names out of a text search.
    for (int type = text ? 2 : 1; type <= 4; ++type) {
        std::set<int> listed;
        for (size_t i = 0; i < records.size(); ++i) {
            const ContactDetailInfo& r = records[i];
            // A name hit shows the phone number, so list 1 asks for a phone; the other lists ask
            // for their own field. The check stands before the insert below, so a skipped record
            // does not use up its contact's place.
            if (r.name.empty() || fieldOf(r, type == 1 ? 2 : type).empty())
                continue;
            // A contact with three numbers has three records with the same name. Names, pinyins
            // and initials list just the first one that qualifies, while the phone list takes each
            // number.
            if (type != 2 && !listed.insert(r.contactId).second)
                continue;
            const std::string& f = fieldOf(r, type);
            // One record can enter a list several times: key 1 hits 13800138000 at bytes 0 and 5.
            // Adding to p instead of subtracting from the size keeps the unsigned value from
            // wrapping when the field is shorter than the keys.
            for (size_t p = 0; p + keys.size() <= f.size(); ++p) {
                bool ok = true;
                for (size_t k = 0; k < keys.size() && ok; ++k) {
                    const unsigned char c = static_cast<unsigned char>(f[p + k]);
                    // A pinyin match has to begin at a capital. The text zhang hits ZhangSan at 0,
                    // but hang finds nothing there; otherwise case does not count.
                    if (text)
                        ok = fold(c) == fold(static_cast<unsigned char>(keys[k])) && (k > 0 || type != 3 || (c >= 'A' && c <= 'Z'));
                    else
                        ok = (k == 0 && type == 3) ? t9_key_matches_capital(keys[k], c) : t9_key_matches(keys[k], c);
                }
                if (ok)
                    lists[type].push_back({i, uint32_t(p + 1)});
            }
        }
        // The earlier position comes first, then the smaller sort key, then the texts. Full
        // equality must give false, because std::sort needs a strict ordering.
        std::sort(lists[type].begin(), lists[type].end(), [&](const Entry& x, const Entry& y) {
            if (x.first != y.first)
                return x.first < y.first;
            const auto &a = records[x.record], &b = records[y.record];
            if (keyOf(a, type) != keyOf(b, type))
                return keyOf(a, type) < keyOf(b, type);
            // The row of the list's type names the fields that settle a tie, and 0 ends it. Equal
            // phone keys are settled by phone text, then pinyin, then name.
            static const int ties[5][3] = {{}, {1, 3, 0}, {2, 3, 1}, {3, 2, 1}, {4, 3, 1}};
            for (int t : ties[type]) {
                if (!t)
                    break;
                if (int c = t9_compare_text(fieldOf(a, t), fieldOf(b, t)))
                    return c < 0;
            }
            return false;
        });
    }
    std::vector<RefHit> out;
    std::vector<bool> taken(records.size());
    // Marking is per record, not per contact. For keys 94, a ZhangSan with numbers 1111 and 9400
    // appears by pinyin through the first record and again by phone through the second. As the
    // lists are sorted by position, a record keeps its leftmost match in the first group that has
    // it.
    for (int type : {4, 3, 1, 2}) {
        for (const Entry& e : lists[type]) {
            if (taken[e.record])
                continue;
            taken[e.record] = true;
            const ContactDetailInfo& r = records[e.record];
            out.push_back({r.contactId, type, type == 4 ? r.initials : type == 3 ? r.pinyin : r.phone, e.first - 1,
                           uint32_t(keys.size())});
        }
    }
    return out;
}

// How long the numbers and names of a random book get; with marks, names also
// hold bytes that no key stands for.
struct BookShape {
    // The leading digit is drawn separately, so 6 gives numbers of one to six digits. This and
    // parts serve as divisors and must be at least 1.
    int extraDigits = 6;
    int parts = 3;
    bool marks = false;
};

std::vector<RefHit> hitsOf(const T9ContactRecordList& list)
{
    std::vector<RefHit> got;
    for (const T9ContactRecord r : list)
        got.push_back({r.abRecordID(), int(r.searchGroup()), r.strValue().toStdString(), r.rangeMatch().location,
                       r.rangeMatch().length});
    return got;
}

// The records the engine is built from, without the placeholder.
std::vector<ContactDetailInfo> recordsOf(const QList<T9SearchContact>& book)
{
    // The engine's own conversion supplies the records, so the comparison covers the searching and
    // not how contacts become records.
    ContactDetailList list = T9SearchEngine::createListContainerWithDataSource(book);
    return std::vector<ContactDetailInfo>(list.records.begin() + 1, list.records.end());
}

QList<T9SearchContact> randomBook(std::mt19937& rng, int n, BookShape shape = {})
{
    // Seventeen characters; the modulus 17 below keeps the terminating zero from being drawn.
    const char16_t hanzi[] = u"张王李赵刘陈杨黄周吴小明华强丽芳伟";
    const char* latin[] = {"ann", "Bo", "cy", "Dee", "ed", "Fay", "gus", "Hal", "ivy", "Jo", "kim", "Lu",
                           "o'k", "al-b", "x.y", "Q_r"};
    const unsigned latinCount = shape.marks ? 16 : 12;
    std::set<QString> names;
    std::set<QString> numbers;
    QList<T9SearchContact> book;
    for (int i = 0; i < n; ++i) {
        T9SearchContact c;
        c.abRecordID = 100 + i;
        // A repeated name is drawn anew, since two equal names could tie in the sort and leave
        // their order open.
        do {
            QString name;
            const int parts = 1 + int(rng() % unsigned(shape.parts));
            for (int p = 0; p < parts; ++p) {
                if (rng() % 2)
                    name += QChar(hanzi[rng() % 17]);
                else
                    name += QString::fromLatin1(latin[rng() % latinCount]);
            }
            c.fullName = name;
        } while (!names.insert(c.fullName).second);
        const int count = 1 + int(rng() % 3);
        for (int k = 0; k < count; ++k) {
            QString number;
            // Redrawn when the cleaned number is already used or when cleaning changes it, as with
            // 86 in front of a mobile number. The insert runs first, so the cleaned form of a
            // rejected number counts as used too.
            do {
                number = QString::number(1 + rng() % 9);
                for (int d = int(rng() % unsigned(shape.extraDigits)); d > 0; --d)
                    number += QString::number(rng() % 10);
            } while (!numbers.insert(T9SearchEngine::dealWithPhoneNumber(number)).second ||
                     T9SearchEngine::dealWithPhoneNumber(number) != number);
            c.phones << number;
        }
        book << c;
    }
    return book;
}

}  // namespace

TEST(T9Reference, EngineMatchesTheRulesOnRandomBooks)
{
    std::mt19937 rng(4242);
    size_t hitsSeen = 0;
    for (int round = 0; round < 12; ++round) {
        const QList<T9SearchContact> book = randomBook(rng, 40 + round * 10);
        const std::vector<ContactDetailInfo> records = recordsOf(book);
        T9SearchEngine engine;
        engine.reloadDataSource(book);
        for (int q = 0; q < 60; ++q) {
            engine.resetKey();
            std::vector<int> keys;
            const int length = 1 + int(rng() % 6);
            for (int k = 0; k < length; ++k) {
                keys.push_back(int(rng() % 10));
                engine.pushOneKey(keys.back());
                // Comparing after each key, not just the last, shows a difference at the key where
                // it begins.
                const std::vector<RefHit> got = hitsOf(engine.getSearchResult());
                ASSERT_EQ(got, reference(records, keys)) << "round " << round << " keys " << keys.size();
                hitsSeen += got.size();
            }
            // Popping back gives the earlier answers again.
            while (keys.size() > 1) {
                // One key stays: with none, the reference would match at every position, while the
                // engine answers nothing.
                keys.pop_back();
                engine.popOneKey();
                ASSERT_EQ(hitsOf(engine.getSearchResult()), reference(records, keys)) << "after pop, round " << round;
            }
        }
    }
    EXPECT_GT(hitsSeen, 5000u);  // the comparison is not vacuous
}

TEST(T9Reference, TextSearchMatchesTheRulesOnRandomBooks)
{
    std::mt19937 rng(99);
    size_t hitsSeen = 0;
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789ZXYL";
    for (int round = 0; round < 6; ++round) {
        const QList<T9SearchContact> book = randomBook(rng, 60 + round * 20);
        const std::vector<ContactDetailInfo> records = recordsOf(book);
        T9SearchEngine engine;
        engine.reloadDataSourceForSearchOnly(book);
        for (int q = 0; q < 150; ++q) {
            QString typed;
            std::vector<int> bytes;
            for (int k = 1 + int(rng() % 4); k > 0; --k) {
                const char c = alphabet[rng() % (sizeof alphabet - 1)];
                typed += QChar(c);
                bytes.push_back(c);
            }
            bytes[0] = std::toupper(bytes[0]);  // the pinyin of a text starts upper-cased
            const std::vector<RefHit> got = hitsOf(engine.searchTextOnly(typed));
            ASSERT_EQ(got, reference(records, bytes, true)) << typed.toStdString();
            hitsSeen += got.size();
        }
    }
    EXPECT_GT(hitsSeen, 500u);
}

// Long numbers and names, keys that run past the sixteen-key limit, keys off the
// pad and pops in between: every answer as the rules give it. The keys follow
// real numbers and pinyins, so that long runs of keys keep finding hits.
TEST(T9Reference, LongRunsOfKeysKeysOffThePadAndPops)
{
    std::mt19937 rng(20261213);
    size_t hitsSeen = 0;
    size_t longHits = 0;
    for (int round = 0; round < 4; ++round) {
        const QList<T9SearchContact> book = randomBook(rng, 300, {20, 6, true});
        const std::vector<ContactDetailInfo> records = recordsOf(book);
        T9SearchEngine engine;
        engine.reloadDataSource(book);
        // The engine keeps sixteen keys; the sixteenth already answers nothing.
        const auto expected = [&](const std::vector<int>& keys) {
            return keys.size() >= 16 ? std::vector<RefHit>{} : reference(records, keys);
        };
        for (int q = 0; q < 40; ++q) {
            engine.resetKey();
            const ContactDetailInfo& source = records[rng() % records.size()];
            const std::string& text = rng() % 2 ? source.phone : source.pinyin;
            // The guard avoids a remainder by zero; a run with an empty text then takes random
            // keys.
            size_t from = text.empty() ? 0 : rng() % text.size();
            std::vector<int> typed;
            const int length = 1 + int(rng() % 19);
            for (int k = 0; k < length; ++k) {
                int key;
                // About one key in twenty is forced off the pad, as 10 to 14 or -1. The others
                // follow the chosen text from a random byte, where a mark gives 10 as well, and
                // become random digits once the text is used up.
                if (rng() % 20 == 0)
                    key = rng() % 2 ? 10 + int(rng() % 5) : -1;
                else if (from < text.size())
                    key = t9KeyOf(static_cast<unsigned char>(text[from++]));
                else
                    key = int(rng() % 10);
                engine.pushOneKey(key);
                // Further keys are dropped here as in the engine, so the pops below stay in step.
                // After 19 keys typed holds 16; one pop leaves 15, and hits are possible again.
                if (typed.size() < 16)
                    typed.push_back(key);
                const std::vector<RefHit> got = hitsOf(engine.getSearchResult());
                ASSERT_EQ(got, expected(typed)) << "round " << round << " query " << q << " keys " << typed.size();
                hitsSeen += got.size();
                longHits += typed.size() >= 8 ? got.size() : 0;
            }
            for (int pops = int(rng() % 8); pops > 0 && !typed.empty(); --pops) {
                engine.popOneKey();
                typed.pop_back();
                // An empty sequence is not compared, because the reference would match everywhere.
                if (typed.empty())
                    break;
                ASSERT_EQ(hitsOf(engine.getSearchResult()), expected(typed)) << "after pop, round " << round << " query " << q;
            }
        }
    }
    EXPECT_GT(hitsSeen, 2000u);
    EXPECT_GT(longHits, 50u);  // long runs were really searched
}

// Text search over the same kind of book, with typed texts taken from the
// records (up to and past the fifteen-byte limit) and with marks no key has.
TEST(T9Reference, TextSearchOfLongTextsAndMarks)
{
    std::mt19937 rng(31337);
    size_t hitsSeen = 0;
    for (int round = 0; round < 3; ++round) {
        const QList<T9SearchContact> book = randomBook(rng, 300, {20, 6, true});
        const std::vector<ContactDetailInfo> records = recordsOf(book);
        T9SearchEngine engine;
        engine.reloadDataSourceForSearchOnly(book);
        for (int q = 0; q < 150; ++q) {
            const ContactDetailInfo& source = records[rng() % records.size()];
            const std::string& text = q % 3 == 0 ? source.phone : q % 3 == 1 ? source.pinyin : source.initials;
            if (text.empty())
                continue;
            const size_t from = rng() % text.size();
            // Asks for 1 to 17 bytes, which substr cuts at the end of the text. With the mark that
            // may follow, up to 18 bytes reach the engine.
            std::string typed = text.substr(from, 1 + rng() % 17);
            if (rng() % 10 == 0)
                typed += "-'."[rng() % 3];
            std::vector<int> bytes(typed.begin(), typed.end());
            // The range test also keeps negative char values away from toupper, which is not
            // defined for them.
            if (bytes[0] >= 'a' && bytes[0] <= 'z')
                bytes[0] = std::toupper(bytes[0]);  // the pinyin of a text starts upper-cased
            const std::vector<RefHit> got = hitsOf(engine.searchTextOnly(QString::fromStdString(typed)));
            // Length counts in bytes: fifteen are still searched, sixteen give no hits.
            const std::vector<RefHit> want = bytes.size() >= 16 ? std::vector<RefHit>{} : reference(records, bytes, true);
            ASSERT_EQ(got, want) << typed;
            hitsSeen += got.size();
        }
    }
    EXPECT_GT(hitsSeen, 300u);
}
