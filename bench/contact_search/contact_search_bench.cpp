// Measures the dial pad as the subscriber meets it: the time from a key press
// to a hit list whose first screenful is read, over synthetic address books of
// Chinese and Latin names with one to three numbers each.
//
//   contact_search_bench [contacts...]        (default 10000 50000)
//   PAVO_REGION_FILE=path contact_search_bench  also measures region lookups
#include "cli/Arguments.h"
#include "contact/ChineseToPinyin.h"
#include "contact/PhoneOnwerShipEngine.h"
#include "contact/T9SearchEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// makeBook picks single char16_t units from this string and the next, so every character added
// must fit in one UTF-16 unit. A character listed twice, such as 秀 in kGiven, is drawn twice as
// often.
const char16_t* kSurnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
const char16_t* kGiven = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英文华建国红玉兰飞鹏辉玲燕婷宇浩然子轩欣怡梓涵一诺思雨晨阳博文佳琪";
const char* kLatinFirst[] = {"James", "Mary", "John", "Linda", "Robert", "Susan", "Michael", "Karen", "David", "Lisa",
                             "Peter", "Anna", "Tom", "Emma", "Lucas", "Mia", "Noah", "Olivia", "Ethan", "Sophia"};
// The sizes of the Latin and prefix tables are written as numbers where they are drawn from:
// pick(20), pick(18), and 31 in both makeBook and benchRegions. Change those along with a table,
// or the draws run past its end or miss its new entries.
const char* kLatinLast[] = {"Smith", "Johnson", "Brown", "Taylor", "Miller", "Wilson", "Moore", "Clark", "Lewis",
                            "Walker", "Hall", "Young", "King", "Wright", "Scott", "Green", "Baker", "Adams"};
const char* kMobilePrefixes[] = {"130", "131", "132", "133", "135", "136", "137", "138", "139", "150", "151", "152",
                                 "155", "156", "157", "158", "159", "166", "176", "177", "180", "181", "182", "183",
                                 "185", "186", "187", "188", "189", "198", "199"};

// Builds n contacts with record ids 1 to n. Every choice comes from the caller's rng, so adding or
// moving a draw changes all the contacts after it and makes timings incomparable with earlier
// runs.
QList<T9SearchContact> makeBook(int n, std::mt19937& rng)
{
    // Gives 0 to size - 1; size must be above zero.
    auto pick = [&](int size) { return int(rng() % unsigned(size)); };
    const int surnames = int(std::char_traits<char16_t>::length(kSurnames));
    const int given = int(std::char_traits<char16_t>::length(kGiven));
    QList<T9SearchContact> book;
    book.reserve(n);
    for (int i = 0; i < n; ++i) {
        T9SearchContact c;
        c.abRecordID = i + 1;
        // Seven in ten contacts get a Chinese name of two or three characters, the rest a Latin
        // first and last name with a space between.
        if (rng() % 10 < 7) {
            c.fullName = QString(QChar(kSurnames[pick(surnames)]));
            const int len = 1 + pick(2);
            for (int k = 0; k < len; ++k)
                c.fullName += QChar(kGiven[pick(given)]);
        } else {
            c.fullName = QString("%1 %2").arg(kLatinFirst[pick(20)], kLatinLast[pick(18)]);
        }
        const int numbers = 1 + pick(3);
        for (int k = 0; k < numbers; ++k) {
            QString number;
            if (rng() % 5 == 0) {
                // One number in five is a fixed line with an area part of 10 to 899, so the lowest
                // is 010-10000000.
                number = QString("0%1-%2").arg(10 + pick(890)).arg(10000000 + pick(89999999));
            } else {
                // The last part is padded with zeros to eight digits: a draw of 42 after prefix
                // 138 gives "+86 138 00000042".
                number = QString("+86 %1 %2").arg(kMobilePrefixes[pick(31)]).arg(pick(100000000), 8, 10, QChar('0'));
            }
            c.phones << number;
        }
        book << c;
    }
    return book;
}

// Finds the plate key whose string holds the character, so 'S' becomes 's', is found in "pqrs7"
// and gives 7. Spaces, '+' and '-' are on no key and give -1.
int keyOf(char c)
{
    static const char* keys[10] = {"0", "1", "abc2", "def3", "ghi4", "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    for (int k = 0; k < 10; ++k)
        if (std::strchr(keys[k], lower))
            return k;
    return -1;
}

// Drops whatever has no key, so "Li 2" becomes 5, 4, 2. Key 0 is a real key, which is why the test
// is k >= 0 and not k != 0.
std::vector<int> keysOfText(const std::string& text)
{
    std::vector<int> out;
    for (char c : text)
        if (int k = keyOf(c); k >= 0)
            out.push_back(k);
    return out;
}

// Key sequences a subscriber types: a number, a name's initials, a full pinyin, or random digits.
std::vector<std::vector<int>> makeQueries(const QList<T9SearchContact>& book, int count, std::mt19937& rng)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < count; ++i) {
        // The remainder needs a book that is not empty; main accepts no size below 1.
        const T9SearchContact& c = book[int(rng() % unsigned(book.size()))];
        // remove() edits in place, so it works on a copy of the name. Without its space, a Latin
        // name is typed as one run of letters.
        const std::string pinyin = ChineseToPinyin::pinyinUtf8(QString(c.fullName).remove(' '));
        std::vector<int> keys;
        // The four kinds take turns, so 2000 queries hold 500 of each.
        switch (i % 4) {
        case 0: keys = keysOfText(T9SearchEngine::dealWithPhoneNumber(c.phones[0]).toStdString()); break;
        case 1: keys = keysOfText(ChineseToPinyin::acronymUtf8(pinyin)); break;
        case 2: keys = keysOfText(pinyin); break;
        default:
            for (int k = 0; k < 7; ++k)
                keys.push_back(int(rng() % 10));
        }
        // Caps the key presses one long name can add to the samples.
        if (keys.size() > 11)
            keys.resize(11);
        out.push_back(keys);
    }
    return out;
}

// Heap bytes in use (arena and mapped blocks), to tell what an engine holds once built.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark for the whole process, so
// the figure for a later book also covers the books before it.
double peakResidentMb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Takes the vector by value, so sorting leaves the caller's samples in order. With 200 samples, p
// 0.5 reads index 100, and p 1.0 gives 200, which is clamped to 199, the maximum.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A screenful: the rows a result table shows first.
size_t readScreen(const T9ContactRecordList& list)
{
    size_t bytes = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), 12); ++i)
        bytes += size_t(list.at(i).strName().size());
    return bytes + size_t(list.size());
}

void benchSearch(int contacts)
{
    // The seed depends on the size, so a given size gets the same book whichever other sizes are
    // run with it.
    std::mt19937 rng(20261212u + unsigned(contacts));
    const QList<T9SearchContact> book = makeBook(contacts, rng);
    int records = 0;
    for (const auto& c : book)
        records += int(c.phones.size());

    // Read after the book is built and before the engine exists, so the difference leaves out the
    // book's own memory.
    size_t heapBefore = heapInUse();
    T9SearchEngine engine;
    auto t0 = Clock::now();
    engine.reloadDataSource(book);
    const double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Both readings become doubles first, because an unsigned difference would wrap if the heap
    // had shrunk.
    const double keyHeld = double(heapInUse()) - double(heapBefore);

    const auto queries = makeQueries(book, 2000, rng);
    std::vector<double> push, pop, first;
    size_t sink = 0;
    for (const auto& q : queries) {
        // Each query starts from no keys, so the sample for i == 0 is a true first key press.
        engine.resetKey();
        for (size_t i = 0; i < q.size(); ++i) {
            const auto a = Clock::now();
            engine.pushOneKey(q[i]);
            sink += readScreen(engine.getSearchResult());
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - a).count();
            push.push_back(us);
            if (i == 0)
                first.push_back(us);
        }
        // One pop for each push, so the last result read here is the one for no keys at all.
        for (size_t i = 0; i < q.size(); ++i) {
            const auto a = Clock::now();
            engine.popOneKey();
            sink += readScreen(engine.getSearchResult());
            pop.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
        }
    }
    std::printf("%6d contacts, %6d numbers: build %.0f ms\n", contacts, records, buildMs);
    std::printf("  push+result  p50 %7.1f us  p99 %7.1f us  max %7.1f us  (%zu keys)\n", percentile(push, 0.5),
                percentile(push, 0.99), percentile(push, 1.0), push.size());
    std::printf("  first key    p50 %7.1f us  p99 %7.1f us\n", percentile(first, 0.5), percentile(first, 0.99));
    std::printf("  pop+result   p50 %7.1f us  p99 %7.1f us  max %7.1f us\n", percentile(pop, 0.5),
                percentile(pop, 0.99), percentile(pop, 1.0));

    // The key engine, the queries and the samples are still alive, but they are in both readings
    // and cancel out, leaving the text engine alone.
    heapBefore = heapInUse();
    T9SearchEngine text;
    t0 = Clock::now();
    text.reloadDataSourceForSearchOnly(book);
    const double textBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double textHeld = double(heapInUse()) - double(heapBefore);
    std::vector<double> textTimes;
    for (int i = 0; i < 200; ++i) {
        // The name is picked before the clock starts. Two characters are a Chinese surname and one
        // given character, or the first two letters of a Latin name.
        const QString name = book[int(rng() % unsigned(book.size()))].fullName.left(2);
        const auto a = Clock::now();
        sink += readScreen(text.searchTextOnly(name));
        textTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
    }
    std::printf("  text search  build %.0f ms, p50 %7.1f us  p99 %7.1f us (two typed characters)\n", textBuildMs,
                percentile(textTimes, 0.5), percentile(textTimes, 0.99));
    // The engines' MB are 10^6 bytes, while the peak is counted in units of 2^20 bytes.
    std::printf("  memory       key engine %.1f MB, text engine %.1f MB (%.0f + %.0f bytes per contact); "
                "peak resident %.1f MB\n",
                keyHeld / 1e6, textHeld / 1e6, keyHeld / contacts, textHeld / contacts, peakResidentMb());
    // Printing on a condition over sink makes its value matter to the output, at the cost of a
    // stray blank at most.
    if (sink == 42)
        std::printf(" ");
}

// Converts the same 10000 names 50 times through each function, 500000 conversions apiece; if
// those take 0.25 s, the line shows 2.00 M names/s. The names are copied out first so that the
// clock covers only the conversions.
void benchPinyin()
{
    std::mt19937 rng(7);
    const QList<T9SearchContact> book = makeBook(10000, rng);
    QStringList names;
    for (const auto& c : book)
        names << c.fullName;
    size_t sink = 0;
    const int rounds = 50;
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const QString& n : names)
            sink += size_t(ChineseToPinyin::pinyinFromChiniseString(n).size());
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("pinyin: %.2f M names/s (QString), ", rounds * names.size() / s / 1e6);
    t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const QString& n : names)
            sink += ChineseToPinyin::pinyinUtf8(n).size();
    s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%.2f M names/s (UTF-8)%s\n", rounds * names.size() / s / 1e6, sink == 1 ? " " : "");
}

void benchRegions(const QString& path)
{
    PhoneOnwerShipEngine engine;
    engine.loadDataWithFilePath(path);
    // The wait must come before the check below, which decides between measuring and reporting the
    // load error. A failed load only skips this part, and main still returns 0.
    engine.waitUntilLoaded();
    if (!engine.bLoadDataFinished()) {
        std::printf("regions: %s not loaded: %s\n", qPrintable(path), qPrintable(engine.lastError()));
        return;
    }
    std::mt19937 rng(11);
    // The numbers are formatted before the clock starts, so string building is not counted as
    // lookup time. The three forms take turns: 0086 with a mobile number, 00860 with an area code,
    // and 00 with a prefix of 1 to 999.
    std::vector<QString> numbers;
    for (int i = 0; i < 100000; ++i) {
        switch (i % 3) {
        case 0: numbers.push_back(QString("0086%1%2").arg(kMobilePrefixes[rng() % 31]).arg(rng() % 100000000, 8, 10, QChar('0'))); break;
        case 1: numbers.push_back(QString("00860%1%2").arg(10 + rng() % 890).arg(10000000 + rng() % 89999999)); break;
        default: numbers.push_back(QString("00%1%2").arg(1 + rng() % 999).arg(1000000 + rng() % 8999999)); break;
        }
    }
    size_t sink = 0;
    const auto t0 = Clock::now();
    // Five passes over the 100000 numbers make 500000 lookups.
    for (int r = 0; r < 5; ++r)
        for (const QString& n : numbers)
            sink += size_t(engine.getPhoneOnwerShipWithNumber(n, false).size());
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("regions: %.2f M lookups/s (mobile, fixed-line and foreign mixed)%s\n", 5 * numbers.size() / s / 1e6,
                sink == 1 ? " " : "");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: contact_search_bench [CONTACTS...]\n"
                        "  Dial-pad search per keystroke over address books of CONTACTS contacts each (default\n"
                        "  10000 50000; from 1 to 2000000), pinyin conversions, and region lookups in the packaged\n"
                        "  region file (PAVO_REGION_FILE names another).\n";
    std::vector<int> sizes;
    // All arguments are read before anything is measured, so a bad last one ends the run at once
    // and not after minutes of work.
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            std::fputs(usage, stdout);
            return 0;
        }
        int n = 0;
        if (!cli::read_int("contact_search_bench", "CONTACTS", argv[i], 1, 2000000, &n)) {
            std::fputs(usage, stderr);
            return 64;
        }
        sizes.push_back(n);
    }
    QCoreApplication app(argc, argv);
    // Sizes given on the command line replace the defaults and do not add to them.
    if (sizes.empty())
        sizes = {10000, 50000};
    for (int n : sizes)
        benchSearch(n);
    benchPinyin();
    QString region = qEnvironmentVariable("PAVO_REGION_FILE");
    // A variable set to nothing counts as unset, and the packaged file is used.
    if (region.isEmpty())
        region = QStringLiteral(PAVO_RESOURCE_DIR "/upbkAtt.dat");
    benchRegions(region);
    return 0;
}
