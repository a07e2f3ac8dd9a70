// Time and peak memory of the client facing input made to hurt it.
//   hostile_input_bench reply      a 1 GB chunked API reply (cap 4 MB)
//   hostile_input_bench reply-busy the same while the main thread turns its loop twice a second
//   hostile_input_bench download   a 1 GB chunked image download (cap 8 MB)
//   hostile_input_bench vcard-fold a quoted-printable value folded over 1 MB and 4 MB
//   hostile_input_bench vcard-many a 60 MB vCard of minimal cards into an address book
//   hostile_input_bench region     a 705 KB region file whose 65535 sections name one block
// Each run prints one line: the mode, wall time, peak resident memory, and what happened.

#include "contact/PhoneOnwerShipEngine.h"
#include "platform/HttpClient.h"
#include "core/PavoImageEngine.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardImporter.h"
#include "localplatform/api/HostileHttpServer.h"
#include "cli/Arguments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

// Builds oversized input, runs one client routine on it and times that routine. main picks a
// single mode from the first argument; the network modes read from a server object started by the
// same function, the file modes from a temporary folder that goes when the function returns. The
// clock starts after the input is ready, so building it counts towards the memory figure but not
// the time. A mode that gets past its set-up ends in report, which reads the clock and the peak.
constexpr long long kOneGigabyte = 1024LL * 1024 * 1024;

// Linux gives ru_maxrss in kilobytes, hence the division. It is a high-water mark of the whole
// process and never falls, so a second measurement in one run can't show less than the first.
long peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void report(const char* mode, const QElapsedTimer& t, const QString& outcome)
{
    std::printf("%-10s %8.2f s  peak %6ld MB  %s\n", mode, double(t.elapsed()) / 1000.0, peakMegabytes(),
                qPrintable(outcome));
}

// `busyMs` > 0: the main thread is busy for that long between turns of its event loop.
int reply(int busyMs)
{
    localplatform::HostileHttpServer server;
    server.serveEndless("/api", R"({"result":0,"pad":")", kOneGigabyte);
    if (!server.start())
        return 1;
    QElapsedTimer t;
    t.start();
    // The callback writes got and done by reference and without a lock. This relies on it running
    // inside processEvents on this thread, and on the loop not leaving this frame before done is
    // set.
    HttpResponse got;
    bool done = false;
    HttpClient::shared().post(QUrl(QString::fromStdString(server.baseUrl() + "/api")), "x=1",
                              {{"Content-Type", "application/x-www-form-urlencoded"}}, 600000,
                              [&](const HttpResponse& r) {
                                  got = r;
                                  done = true;
                              });
    int turns = 0;
    // The turn that delivers the reply is counted too: if the callback runs in the third
    // processEvents, turns ends at 3. In the busy case that turn's sleep is also in the time.
    for (; !done; ++turns) {
        if (busyMs > 0) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        } else {
            // The 10 ms is an upper limit, not a wait: with nothing pending the call returns at
            // once and the loop spins.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // The shift rounds down to whole megabytes, so 4.9 MB shows as 4.
    QString outcome = QString("%1; server sent %2 MB").arg(got.failed() ? got.error : QString("accepted"))
                          .arg(server.bytesTaken("/api") >> 20);
    if (busyMs > 0)
        outcome += QString("; refused at the main thread's turn %1 (one turn per %2 ms)").arg(turns).arg(busyMs);
    report(busyMs > 0 ? "reply-busy" : "reply", t, outcome);
    return 0;
}

int download()
{
    localplatform::HostileHttpServer server;
    server.serveEndless("/big.png", "\x89PNG", kOneGigabyte);
    if (!server.start())
        return 1;
    QElapsedTimer t;
    t.start();
    HttpResponse got;
    // fetch hands back its result directly, so it gets its own thread. The immediate join blocks
    // this one and makes got readable without a lock.
    std::thread([&] {
        got = HttpClient::fetch(QUrl(QString::fromStdString(server.baseUrl() + "/big.png")), PavoImageEngine::kTimeoutMs,
                                PavoImageEngine::kDeadlineMs, PavoImageEngine::kMaxImageBytes);
    }).join();
    report("download", t, QString("%1; server sent %2 MB").arg(got.failed() ? got.error : QString("accepted"))
                              .arg(server.bytesTaken("/big.png") >> 20));
    return 0;
}

QByteArray foldedCard(qsizetype bytes)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nTITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    const QByteArray piece = "=E4=BD=A0=E5=A5=BD=E4=B8=96=E7=95=8C=E4=BD=A0=E5=A5=BD=E4=B8=96=E7=95=8C=E4=BD=A0=E5=A5=BD=E4=B8=96=E7";
    // n counts only the 102 characters of each piece, not the three of its soft line break. For 1
    // MB that is 10281 pieces, 1079505 bytes with the breaks.
    for (qsizetype n = 0; n < bytes; n += piece.size())
        card += piece + "=\r\n";
    // This last line has no trailing =, which ends the folded value, and its two bytes complete
    // the character begun by the last piece's =E7.
    return card + "=95=8C\r\nEND:VCARD\r\n";
}

int vcardFold()
{
    // The smaller size must run first, because the peak never falls. Linear work takes about 4
    // times as long at the second size, quadratic work about 16 times.
    for (int mb : {1, 4}) {
        const QByteArray card = foldedCard(qsizetype(mb) << 20);
        QElapsedTimer t;
        t.start();
        const auto r = VCardImporter::parse(card);
        report(mb == 1 ? "fold 1MB" : "fold 4MB", t, QString("%1 card").arg(r.cards.size()));
    }
    return 0;
}

int vcardMany()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("many.vcf");
    int cards = 0;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk;
        // Written and pending bytes are added, so the file passes 60 MB by less than one card.
        while (f.size() + chunk.size() < 60LL << 20) {
            chunk += "BEGIN:VCARD\r\nFN:c" + QByteArray::number(cards++) + "\r\nEND:VCARD\r\n";
            // Writing out at about 1 MB keeps the text being built from raising the peak.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        // Writes the last partial chunk; the end of this scope then closes the file before the
        // import reads it.
        f.write(chunk);
    }
    auto book = AddressBook::createWithPath(dir.filePath("AddressBook.sqlite"));
    QElapsedTimer t;
    t.start();
    QString error;
    const int n = VCardImporter::importFile(path, *book, &error);
    report("many", t, QString("%1 cards in the file; %2").arg(cards).arg(n < 0 ? error : QString("%1 imported").arg(n)));
    return 0;
}

int region()
{
    QByteArray block;
    for (quint32 suffix = 0; suffix < 16384; ++suffix) {
        // The largest value, 16383 << 10 = 16776192, still fits the three little-endian bytes
        // written below. Suffix 1 gives 1024, stored as 00 04 00.
        const quint32 v = suffix << 10;
        block.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF));
    }
    // The most a 16-bit count can hold.
    const int sections = 65535;
    // The block begins after the 2-byte count, the 10-byte headers and 4 zero bytes, at offset
    // 655356.
    const quint32 start = quint32(2 + 10 * sections + 4);
    QByteArray file(2 + 10 * sections + 4, '\0');
    qToLittleEndian<quint16>(quint16(sections), file.data());
    for (int i = 0; i < sections; ++i) {
        char* h = file.data() + 2 + 10 * i;
        // Each header holds a number from 130 to 199, then the same offset and length. The
        // 49152-byte block is thus named 65535 times, about 3.2 GB if every section were expanded
        // separately.
        qToLittleEndian<quint16>(quint16(130 + i % 70), h);
        qToLittleEndian<quint32>(start, h + 2);
        qToLittleEndian<quint32>(quint32(block.size()), h + 6);
    }
    file += block;
    QTemporaryDir dir;
    const QString path = dir.filePath("upbkAtt.dat");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return 1;
    f.close();
    PhoneOnwerShipEngine engine;
    QElapsedTimer t;
    t.start();
    engine.loadDataWithFilePath(path);
    // The wait is part of the timing and must come before the result is asked for.
    engine.waitUntilLoaded();
    report("region", t, QString("%1 KB file; %2").arg(file.size() / 1024)
                            .arg(engine.bLoadDataFinished() ? QString("loaded") : engine.lastError()));
    return 0;
}

} // namespace

const char* const kUsage = "usage: hostile_input_bench MODE\n"
                           "  MODE: reply, reply-busy, download, vcard-fold, vcard-many or region; one run a mode,\n"
                           "  so that the peak memory printed is that mode's alone\n";

// Returns 64 for a bad command line and 1 when a mode can't set up its input. A finished run
// returns 0 even if the input was accepted, so the outcome is only in the printed line.
int main(int argc, char** argv)
{
    if (argc > 1 && cli::is_help(argv[1])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2) {
        std::fprintf(stderr, "hostile_input_bench: too many arguments\n%s", kUsage);
        return 64;
    }
    if (mode == "reply")
        return reply(0);
    if (mode == "reply-busy")
        return reply(500);
    if (mode == "download")
        return download();
    if (mode == "vcard-fold")
        return vcardFold();
    if (mode == "vcard-many")
        return vcardMany();
    if (mode == "region")
        return region();
    if (mode.isEmpty())
        std::fprintf(stderr, "hostile_input_bench: MODE is needed\n%s", kUsage);
    else
        std::fprintf(stderr, "hostile_input_bench: %s: not a mode\n%s", argv[1], kUsage);
    return 64;
}
