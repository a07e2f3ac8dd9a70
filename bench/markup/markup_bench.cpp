// Times the markup parser of server texts (system messages, the offers text) on inputs
// built to hurt it, each at its size and at 2, 4 and 8 times it, so that the growth shows:
//  - prose: 1 MB of Chinese and Latin text with a font tag every 200 characters;
//  - strays: 100,000 "<" that no ">" closes, between words;
//  - tags: 10,000 tags (font, closing font and img in turn) around short words.
// Each figure is the median of RUNS parses (default 9), in milliseconds.
//   markup_bench [RUNS]
#include "app/views/MarkupParser.h"
#include "cli/Arguments.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kGoalMs = 20.0;

QString prose(int scale)
{
    const QString words = QStringLiteral("话费充值优惠 calls to any phone 每月返还通话分钟 ");
    QString out;
    const qsizetype target = qsizetype(1024 * 1024) * scale;
    out.reserve(target + 64);
    int n = 0;
    while (out.size() < target) {
        out += words;
        if (++n % 6 == 0)
            out += QStringLiteral("<font color='red'>");
    }
    return out;
}

QString strays(int scale)
{
    return QStringLiteral("a < b ").repeated(100000 * scale);
}

QString tags(int scale)
{
    const QString three =
        QStringLiteral("<font color='blue' strokeColor='gray'>word</font><img src='a.png' width='20' height='10'>");
    // Three tags per repetition.
    return three.repeated((10000 * scale + 2) / 3);
}

double medianMs(const QString& text, int runs, int* length)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        MarkupParser parser;
        QElapsedTimer t;
        t.start();
        const AttributedText out = parser.attrStringFromMarkup(text);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        *length = out.length();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 9;
    if (argc > 1 && cli::is_help(argv[1])) {
        std::printf("usage: markup_bench [RUNS]\n"
                    "  times the display-text markup parser on a 1 MB text, 100,000 unclosed \"<\" and\n"
                    "  10,000 tags, each also at 2, 4 and 8 times its size (median of RUNS, default 9)\n");
        return 0;
    }
    if (argc > 2) {
        std::fprintf(stderr, "markup_bench: too many arguments\n");
        return 64;
    }
    if (argc == 2 && !cli::read_int("markup_bench", "RUNS", argv[1], 1, 1000, &runs))
        return 64;
    QCoreApplication app(argc, argv);

    struct Input {
        const char* name;
        std::function<QString(int)> make;
    } inputs[] = {{"prose 1 MB", prose}, {"100,000 stray <", strays}, {"10,000 tags", tags}};
    bool met = true;
    std::printf("%-18s %12s %10s %10s %10s %10s  %s\n", "input", "characters", "x1 ms", "x2 ms", "x4 ms", "x8 ms",
                "x8/x1");
    for (const Input& in : inputs) {
        double first = 0, last = 0;
        qsizetype chars = 0;
        std::printf("%-18s", in.name);
        for (int scale : {1, 2, 4, 8}) {
            const QString text = in.make(scale);
            int length = 0;
            const double ms = medianMs(text, int(runs), &length);
            if (scale == 1) {
                first = ms;
                chars = text.size();
                std::printf(" %12lld", static_cast<long long>(chars));
                met = met && ms < kGoalMs;
            }
            last = ms;
            std::printf(" %10.2f", ms);
        }
        std::printf("  %.1f\n", first > 0 ? last / first : 0.0);
    }
    std::printf("goal: each input at its size under %.0f ms, x8 about 8 times x1: %s\n", kGoalMs,
                met ? "met" : "NOT met");
    return 0;
}
