// Times the markup parser of server texts (system messages, the offers text) on inputs
// built to hurt it, each at its size and at 2, 4 and 8 times it, so that the growth shows:
//  - prose: 1 MB of Chinese and Latin text with a font tag every 200 characters;
//  - strays: 100,000 "<" that no ">" closes, between words;
//  - tags: 10,000 tags (font, closing font and img in turn) around short words;
//  - img tags: 1 MB of picture tags, one after another.
// Then the link finder of the texts shown (RichTextLabel::webLinks), which the system
// messages and the offers page run over what they show, at 1 MB each:
//  - prose with an address every 200 characters;
//  - one run of 1 MB of letters that ends in "://" (each start a candidate scheme);
//  - runs of 1,000 letters, each ending in "://";
//  - schemes in a row ("httphttp...://").
// Each figure is the median of RUNS runs (default 9), in milliseconds.
//   markup_bench [RUNS]
#include "app/views/MarkupParser.h"
#include "app/views/RichTextLabel.h"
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

QString imgTags(int scale)
{
    const QString tag = QStringLiteral("<img src='pic/a.png' width='20' height='10'>");
    return tag.repeated(qsizetype(1024 * 1024) * scale / tag.size());
}

constexpr qsizetype kMegabyte = 1024 * 1024;

QString linkedProse(int scale)
{
    const QString words = QStringLiteral("话费充值优惠 calls to any phone 每月返还通话分钟 ");
    QString out;
    out.reserve(kMegabyte * scale + 64);
    int n = 0;
    while (out.size() < kMegabyte * scale) {
        out += words;
        if (++n % 6 == 0)
            out += QStringLiteral("http://www.example.com/offer?id=%1 ").arg(n);
    }
    return out;
}

QString letterRun(int scale) { return QString(kMegabyte * scale, u'h') + QStringLiteral("://"); }

QString letterRuns(int scale)
{
    return (QString(1000, u'p') + QStringLiteral("://")).repeated(kMegabyte * scale / 1003);
}

QString schemeRun(int scale) { return QStringLiteral("http").repeated(kMegabyte * scale / 4) + QStringLiteral("://a"); }

using Work = std::function<int(const QString&)>;

int parse(const QString& text)
{
    MarkupParser parser;
    return parser.attrStringFromMarkup(text).length();
}

int findLinks(const QString& text) { return int(RichTextLabel::webLinks(text).size()); }

double medianMs(const Work& work, const QString& text, int runs, int* result)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *result = work(text);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Input {
    const char* name;
    std::function<QString(int)> make;
};

// One line per input: its size, the median at x1, x2, x4 and x8 and how the time grew.
bool table(const char* title, const Work& work, std::initializer_list<Input> inputs, long runs, double goalMs)
{
    bool met = true;
    std::printf("%-22s %12s %10s %10s %10s %10s  %s\n", title, "characters", "x1 ms", "x2 ms", "x4 ms", "x8 ms",
                "x8/x1");
    for (const Input& in : inputs) {
        double first = 0, last = 0;
        std::printf("%-22s", in.name);
        for (int scale : {1, 2, 4, 8}) {
            const QString text = in.make(scale);
            int result = 0;
            const double ms = medianMs(work, text, int(runs), &result);
            if (scale == 1) {
                first = ms;
                std::printf(" %12lld", static_cast<long long>(text.size()));
                met = met && ms < goalMs;
            }
            last = ms;
            std::printf(" %10.2f", ms);
            std::fflush(stdout);
        }
        std::printf("  %.1f\n", first > 0 ? last / first : 0.0);
    }
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 9;
    if (argc > 1 && cli::is_help(argv[1])) {
        std::printf("usage: markup_bench [RUNS]\n"
                    "  times the display-text markup parser on a 1 MB text, 100,000 unclosed \"<\",\n"
                    "  10,000 tags and 1 MB of picture tags, and the link finder on 1 MB texts, each also\n"
                    "  at 2, 4 and 8 times its size (median of RUNS, default 9)\n");
        return 0;
    }
    if (argc > 2) {
        std::fprintf(stderr, "markup_bench: too many arguments\n");
        return 64;
    }
    if (argc == 2 && !cli::read_int("markup_bench", "RUNS", argv[1], 1, 1000, &runs))
        return 64;
    QCoreApplication app(argc, argv);

    const bool parser = table("markup", parse,
                              {{"prose 1 MB", prose},
                               {"100,000 stray <", strays},
                               {"10,000 tags", tags},
                               {"img tags 1 MB", imgTags}},
                              runs, kGoalMs);
    std::printf("goal: each input at its size under %.0f ms, x8 about 8 times x1: %s\n\n", kGoalMs,
                parser ? "met" : "NOT met");
    const bool links = table("link finder", findLinks,
                             {{"linked prose 1 MB", linkedProse},
                              {"letters, then :// 1 MB", letterRun},
                              {"1,000 letters :// 1 MB", letterRuns},
                              {"schemes in a row 1 MB", schemeRun}},
                             runs, kGoalMs);
    std::printf("goal: each input at its size under %.0f ms, x8 about 8 times x1: %s\n", kGoalMs,
                links ? "met" : "NOT met");
    return 0;
}
