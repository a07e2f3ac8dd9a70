// Region files whose few bytes would stand for far more data than they hold, and loading
// when memory runs short: the loader refuses such a file, and whatever happens on its
// thread, it reports a failure and the process goes on.
#include "RegionFileBuilder.h"

#include "contact/PhoneOnwerShipEngine.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kMostRecords = 16384;  // a section's suffixes are 14 bits, strictly ascending

// A whole file written by hand: `sections` headers, no areas, and the record block each
// header names: the same one for all when `aliased`, else one block each.
QByteArray sectionsFile(int sections, bool aliased)
{
    QByteArray block;
    for (quint32 suffix = 0; suffix < kMostRecords; ++suffix) {
        const quint32 v = suffix << 10;
        block.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF));
    }
    const quint32 start0 = quint32(2 + 10 * sections + 4);
    QByteArray file;
    RegionFileBuilder::u16(file, quint32(sections));
    for (int i = 0; i < sections; ++i) {
        RegionFileBuilder::u16(file, quint32(130 + i % 70));
        RegionFileBuilder::u32(file, aliased ? start0 : start0 + quint32(i) * quint32(block.size()));
        RegionFileBuilder::u32(file, quint32(block.size()));
    }
    RegionFileBuilder::u16(file, 0);  // Chinese areas
    RegionFileBuilder::u16(file, 0);  // foreign areas
    for (int i = 0; i < (aliased ? 1 : sections); ++i)
        file += block;
    return file;
}

QString writeRegionFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(pavo::test::testHome()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// Two sections of records, the second's header then pointed where a case wants it.
QByteArray twoSections(qint64 secondStartDelta, qint64 secondLength)
{
    RegionFileBuilder b;
    b.chinese = {{10, "北京"}};
    b.sections = {{138, {{0, 0}, {10, 0}, {20, 0}}}, {139, {{5, 0}, {6, 0}}}};
    QByteArray file = b.build();
    const quint32 first = qFromLittleEndian<quint32>(file.constData() + 4);
    QByteArray header;
    RegionFileBuilder::u32(header, quint32(qint64(first) + secondStartDelta));
    RegionFileBuilder::u32(header, quint32(secondLength));
    file.replace(2 + 10 + 2, 8, header);
    return file;
}

// Leaves `headroom` bytes of address space above what the process maps now.
void limitAddressSpace(rlim_t headroom)
{
    std::ifstream status("/proc/self/status");
    rlim_t mappedKb = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            mappedKb = std::strtoull(line.c_str() + 7, nullptr, 10);
    const rlimit limit{mappedKb * 1024 + headroom, mappedKb * 1024 + headroom};
    setrlimit(RLIMIT_AS, &limit);
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;  // they map far more than they use; a limit on mappings means nothing
#else
    return false;
#endif
}

}  // namespace

TEST(RegionFileLimits, SectionsSharingBytesAreRefused)
{
    const qint64 record = 3;
    const struct {
        const char* name;
        QByteArray bytes;
        bool accepted;
    } rows[] = {
        {"one after the other", twoSections(3 * record, 2 * record), true},
        {"the same bytes", twoSections(0, 3 * record), false},
        {"starting inside the one before", twoSections(2 * record, 2 * record), false},
        {"holding the one before", twoSections(-record, 5 * record), false},
        {"empty, inside another", twoSections(record, 0), true},
        {"every header naming one block", sectionsFile(65535, true), false},
        {"every header with a block of its own", sectionsFile(40, false), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QString error;
        EXPECT_EQ(PhoneOnwerShipEngine::parse(r.bytes, nullptr, &error), r.accepted) << qPrintable(error);
        if (!r.accepted) {
            EXPECT_TRUE(error.contains("overlap")) << qPrintable(error);
        }
    }
}

TEST(RegionFileLimits, CountsTheFileCannotHoldAreRefusedBeforeAnythingIsMade)
{
    QByteArray headers;
    RegionFileBuilder::u16(headers, 65535);
    headers += QByteArray(100, '\0');
    QByteArray areas;
    RegionFileBuilder::u16(areas, 0);
    RegionFileBuilder::u16(areas, 65535);  // Chinese areas, with 20 bytes after them
    areas += QByteArray(20, '\0');
    for (const QByteArray& bytes : {headers, areas}) {
        QString error;
        EXPECT_FALSE(PhoneOnwerShipEngine::parse(bytes, nullptr, &error));
        EXPECT_TRUE(error.contains("do not fit")) << qPrintable(error);
    }
}

// A 705 KB file whose 65535 headers all name one block would take over 4 GB. Under a
// limit on memory, loading it must end in a reported failure, not in an allocation
// failure that escapes the loading thread and ends the process; so must loading a sound
// file that needs more memory than the limit leaves.
TEST(RegionFileLimits, UnderAMemoryLimitTheLoaderReportsFailureAndTheProcessGoesOn)
{
    if (sanitized())
        GTEST_SKIP() << "address-space limits do not work under a sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        QByteArray bytes;
        rlim_t headroom;
        const char* reason;
    } rows[] = {
        {"aliased sections", sectionsFile(65535, true), rlim_t(512) << 20, "overlap"},
        {"a sound file larger than memory", sectionsFile(1000, false), rlim_t(24) << 20, "more memory"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = writeRegionFile("limited.dat", r.bytes);
        EXPECT_EXIT(
            {
                limitAddressSpace(r.headroom);
                PhoneOnwerShipEngine engine;
                engine.loadDataWithFilePath(path);
                engine.waitUntilLoaded();
                std::fprintf(stderr, "%s\n", qPrintable(engine.lastError()));
                const int status = engine.bLoadDataFinished() ? 3 : 0;
                // The child ran the test from its start in a home of its own, file included;
                // _Exit runs no destructor, so it takes its home away itself.
                QDir(pavo::test::testHome()).removeRecursively();
                std::_Exit(status);
            },
            ::testing::ExitedWithCode(0), r.reason);
    }
}
