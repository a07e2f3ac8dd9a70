// Long texts from a server (push alerts, reasons, messages) are wrapped in time that grows
// with their length alone, into the very lines QTextLayout would give the whole text.
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/TextMetrics.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ctime>

using namespace ui;

namespace {

QString repeated(const QString& piece, qsizetype chars)
{
    QString text;
    text.reserve(chars + piece.size());
    while (text.size() < chars)
        text += piece;
    return text;
}

// The lines QTextLayout gives the whole text at once, a line feed ending its line.
QList<std::pair<int, int>> wholeLayoutLines(const QString& text, const QFont& font, double width,
                                            QTextOption::WrapMode mode)
{
    QString separated = text;
    separated.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(separated, font);
    QTextOption opt;
    opt.setWrapMode(mode);
    layout.setTextOption(opt);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

QList<std::pair<int, int>> wrappedLines(const QString& text, const QFont& font, double width, QTextOption::WrapMode mode)
{
    QList<std::pair<int, int>> lines;
    wrapText(text, font, width, mode, [&](const WrappedLine& l) {
        lines.append({l.start, l.length});
        return true;
    });
    return lines;
}

// Fastest of five, in ms: the figure least disturbed by other work on the machine.
// The time this thread spent working, in ms: what a frame costs, whatever else the
// machine runs meanwhile.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double fastestMs(const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double start = threadCpuMs();
        work();
        best = std::min(best, threadCpuMs() - start);
    }
    return best;
}

} // namespace

TEST(TextLayout, SlicedWrappingGivesTheLinesOfTheWholeText)
{
    pavo::test::UiHarness h;
    const QFont font = Font::system(14);
    struct Case {
        const char* what;
        QString text;
        QTextOption::WrapMode mode;
    } cases[] = {
        {"words", repeated(QStringLiteral("the platform says hello "), 6000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"Chinese", repeated(QString::fromUtf8("您的余额不足，请充值。"), 6000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one long word", repeated("x", 6000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"long words among short ones",
         repeated(QStringLiteral("ab ") + repeated("y", 700) + QStringLiteral(" cd\n\n"), 9000),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"wrap anywhere", repeated(QStringLiteral("abc def "), 5000), QTextOption::WrapAnywhere},
        {"emoji pairs across slices", repeated(QString::fromUtf8("😀"), 3000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"paragraphs wider than a slice", repeated(repeated("z", 1500) + QStringLiteral("\n"), 6000),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (double width : {254.0, 1e7})
            EXPECT_EQ(wrappedLines(c.text, font, width, c.mode), wholeLayoutLines(c.text, font, width, c.mode))
                << "width " << width;
    }
}

TEST(TextLayout, ALineFeedEndsItsLineAndTwoLeaveAnEmptyOne)
{
    pavo::test::UiHarness h;
    const QFont font = Font::system(15);
    const QString text = QString::fromUtf8("1.奖励话费按照0.10元/分钟；\n\n2.有效期30天；");
    const auto lines = wrappedLines(text, font, 1e7, QTextOption::WrapAtWordBoundaryOrAnywhere);
    ASSERT_EQ(lines.size(), 3) << "two paragraphs and the empty line between them";
    EXPECT_EQ(text.mid(lines[0].first, lines[0].second), QString::fromUtf8("1.奖励话费按照0.10元/分钟；\n"));
    EXPECT_EQ(text.mid(lines[2].first), QString::fromUtf8("2.有效期30天；"));
    // A label as high as three lines shows the second paragraph below the first.
    Label label(QRectF(0, 0, 600, 200));
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setText(text);
    EXPECT_GT(label.sizeThatFits(QSizeF(600, 0)).height(), 2.5 * QFontMetricsF(font).height());
}

TEST(TextLayout, AWordFarLongerThanALineWrapsInLinearTime)
{
    // A quarter of a megabyte and a whole one: four times the text, about four times the
    // time (laid out whole, a long word takes sixteen times as long).
    pavo::test::UiHarness h;
    const QString big = repeated("x", 1 << 20);
    const QString quarter = big.left(big.size() / 4);
    Label label(QRectF(0, 0, 254, 100));
    label.setNumberOfLines(0);
    double bigHeight = 0, quarterHeight = 0;
    const double quarterMs = fastestMs([&] {
        label.setText(QString());
        label.setText(quarter);
        quarterHeight = label.sizeThatFits({254, 0}).height();
    });
    const double bigMs = fastestMs([&] {
        label.setText(QString());
        label.setText(big);
        bigHeight = label.sizeThatFits({254, 0}).height();
    });
    EXPECT_NEAR(bigHeight / quarterHeight, 4.0, 0.01);
    EXPECT_LT(bigMs, 8 * std::max(quarterMs, 1.0)) << quarterMs << " ms for 256 KB, " << bigMs << " ms for 1 MB";
}

TEST(TextLayout, AMegabyteAlertShowsABoundedTextWithinAFrame)
{
    // A megabyte costs what the text it shows costs: on this thread's CPU clock, about the
    // same as an alert whose whole message is that text (the whole megabyte laid out costs
    // some thirty times more).
    pavo::test::UiHarness h;
    const auto shownAndDismissed = [&](const QString& message) {
        auto* alert = new AlertView(QStringLiteral("提示"), message, nullptr, QStringLiteral("知道了"));
        alert->show();
        h.finishAnimations();
        h.grab();
        alert->clickButtonAtIndex(0);
        h.finishAnimations();
    };
    for (const QString& piece : {QStringLiteral("x"), QString::fromUtf8("服务器的消息 ")}) {
        const QString message = repeated(piece, 1 << 20);
        const QString shownPart = message.left(AlertView::kMostMessageShown + 1);
        shownAndDismissed(shownPart);  // the fonts and caches warm
        const double partMs = fastestMs([&] { shownAndDismissed(shownPart); });
        const double wholeMs = fastestMs([&] { shownAndDismissed(message); });
        EXPECT_LT(wholeMs, 2 * partMs + 20) << "a 1 MB alert took " << wholeMs << " ms of CPU to lay out and draw, one of "
                                           << shownPart.size() << " characters " << partMs << " ms";

        auto* alert = new AlertView(QStringLiteral("提示"), message, nullptr, QStringLiteral("知道了"));
        alert->show();
        h.finishAnimations();
        EXPECT_EQ(alert->message(), message) << "the alert keeps the whole text";
        qsizetype shown = 0;
        for (QWidget* w : alert->findChildren<QWidget*>())
            if (const auto* l = dynamic_cast<const Label*>(w))
                shown = std::max(shown, l->text().size());
        EXPECT_EQ(shown, AlertView::kMostMessageShown + 1) << "the text shown ends in an ellipsis after the bound";
        alert->clickButtonAtIndex(0);
        h.finishAnimations();
    }
}
