// The search result cell's colouring, the operator cell and the result header; the
// call-history views.
#include "screens/calling/dialtab/CallOperatorCell.h"
#include "screens/calling/contacts/ContactCallItemView.h"
#include "screens/calling/contacts/ContactCallView.h"
#include "screens/calling/dialtab/DialSearchContactCell.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The colour that both the shown() helper and the cell test expect on a matched run, so a change
// to the cell's highlight colour has to be made here too.
const QColor kMatch(248, 79, 33);

// The last two arguments are the start and length of the match, counted in bytes of the name's or
// value's UTF-8 form, not in characters.
T9ContactRecord hit(const QString& name, quint32 group, const QString& value, const QString& pinyin, quint32 location,
                    quint32 length)
{
    return T9ContactRecord(0, 1, group, name, value, pinyin, T9Range{location, length});
}

// The coloured text as "text[start,length]..." for compact comparisons.
QString shown(const DialMatchColouring& c)
{
    // The whole text comes first, then one bracket for each run in order: "Anna" with a run at 0
    // of length 2 gives "Anna[An]". Without runs the text stands alone, so one string comparison
    // also proves that nothing was coloured.
    QString out = c.text;
    for (const TextRun& r : c.runs) {
        // An EXPECT, because gtest's ASSERT macros return without a value and so can't be used in
        // a function that returns a string.
        EXPECT_EQ(r.colour, kMatch);
        // mid() counts UTF-16 units, so a byte offset passed through unconverted shows the wrong
        // letter: position 4 of "ZoëMüller" is "ü" in units but "M" in bytes.
        out += QStringLiteral("[%1]").arg(c.text.mid(r.start, r.length));
    }
    return out;
}

} // namespace

TEST(DialSearchCell, ColoursTheMatchedPartOfEachKindOfHit)
{
    // Each row gives one hit and the expected text of both labels. The side that should stay plain
    // is written without brackets, so colouring the wrong label fails the row just as a wrong
    // range does.
    const struct {
        T9ContactRecord hit;
        const char* name;
        const char* value;
    } cases[] = {
        // A Latin name matched by its letters: the name coloured, the number beside it plain.
        {hit("Anna", 1, "13600002222", "13600002222", 0, 2), "Anna[An]", "13600002222"},
        {hit("AnnaSmith", 1, "13600002222", "13600002222", 4, 3), "AnnaSmith[Smi]", "13600002222"},
        // A number match: the typed digits of the number.
        {hit("Anna", 2, "13600002222", "13600002222", 3, 4), "Anna", "13600002222[0000]"},
        // A pinyin match of a Chinese name: the name plain, the typed part of the pinyin.
        {hit("李四", 3, "LiSi", "LiSi", 0, 3), "李四", "LiSi[LiS]"},
        // Initials: the first letter of each matched syllable, in order, ignoring case.
        {hit("王小明", 4, "WXM", "WangXiaoMing", 1, 2), "王小明", "WangXiaoMing[X][M]"},
        {hit("张三", 4, "ZS", "ZhangSan", 0, 2), "张三", "ZhangSan[Z][S]"},
        {hit("Tom张", 4, "TZ", "TomZhang", 0, 2), "Tom张", "TomZhang[T][Z]"},
        // A range past the end colours nothing; the text still shows.
        {hit("Anna", 1, "136", "136", 2, 5), "Anna", "136"},
        {hit("Anna", 2, "136", "136", 1, 3), "Anna", "136"},
        // A zero-length match, or a group outside 1-4: the value plain.
        {hit("Anna", 2, "136", "136", 0, 0), "Anna", "136"},
        {hit("Anna", 7, "136", "136", 0, 2), "Anna", "136"},
        // Ranges count bytes of UTF-8: "M" is byte 4 of "ZoëMüller" but its character 3.
        {hit(QStringLiteral("ZoëMüller"), 1, "188", "188", 4, 1), "ZoëMüller[M]", "188"},
    };
    // The row's name goes into the trace because the two checks below run for every row and a bare
    // failure would not say which. Several rows share the name "Anna", so there the expected value
    // must tell them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hit.strName().toStdString());
        EXPECT_EQ(shown(dialNameColouring(c.hit)), QString::fromUtf8(c.name));
        EXPECT_EQ(shown(dialValueColouring(c.hit)), QString::fromUtf8(c.value));
    }
}

// One ideograph among Latin letters is enough for a true result. U+4E00 and U+9FFF are the two
// ends of the accepted range and both count as inside it; U+3007 and the full-width letter lie
// outside, and a null string gives false.
TEST(DialSearchCell, OnlyUnifiedIdeographsCountAsChinese)
{
    EXPECT_TRUE(DialSearchContactCell::isContainChinese(QStringLiteral("Tom张")));
    EXPECT_TRUE(DialSearchContactCell::isContainChinese(QString(QChar(0x4E00))));
    EXPECT_TRUE(DialSearchContactCell::isContainChinese(QString(QChar(0x9FFF))));
    EXPECT_FALSE(DialSearchContactCell::isContainChinese(QString(QChar(0x3007))));  // ideographic zero
    EXPECT_FALSE(DialSearchContactCell::isContainChinese(QStringLiteral("ｊ")));    // full-width letter
    EXPECT_FALSE(DialSearchContactCell::isContainChinese(QString()));
}

// One cell is filled twice, as happens when a list reuses its cells. The second fill has to
// replace the text and also remove the runs left by the first, or the new name would be drawn with
// the old name's highlight.
TEST(DialSearchCell, FillsItsLabelsAndDropsAnEarlierColouring)
{
    DialSearchContactCell cell(CellStyle::Default, QStringLiteral("SearchContactIn"));
    EXPECT_EQ(cell.reuseIdentifier(), QStringLiteral("SearchContactIn"));
    EXPECT_EQ(cell.contactNameLab()->frame(), QRectF(10, 3, 100, 32));
    EXPECT_EQ(cell.phoneNumberLab()->frame(), QRectF(110, 3, 160, 32));
    EXPECT_TRUE(cell.contactNameLab()->font().bold());
    EXPECT_EQ(cell.contactNameLab()->font().pixelSize(), 16);
    cell.createCustomColorLabe(hit("Anna", 1, "13600002222", "13600002222", 0, 2));
    // ASSERT stops the test here if there is no run, since the next line indexes element 0.
    ASSERT_EQ(cell.contactNameLab()->textRuns().size(), 1);
    EXPECT_EQ(cell.contactNameLab()->textRuns()[0].colour, kMatch);
    // The range takes two bytes, while "张" alone takes three in UTF-8, so it ends inside the first
    // character. The name is expected to carry no runs at all.
    cell.createCustomColorLabe(hit("张三", 1, "13812345678", "13812345678", 0, 2));
    EXPECT_EQ(cell.contactNameLab()->text(), QStringLiteral("张三"));
    EXPECT_TRUE(cell.contactNameLab()->textRuns().isEmpty());
    EXPECT_EQ(cell.phoneNumberLab()->text(), QStringLiteral("13812345678"));
}

// The operator cell's two frames overlap on purpose of these numbers: the title covers y 3 to 33
// and the description starts at 28. Moving either one means checking the other.
TEST(DialSearchCell, TheOperatorCellsLabelsAndTheTipsBannersLabelHaveTheirFramesColoursAndType)
{
    CallOperatorCell cell(CellStyle::Default, QStringLiteral("op"));
    EXPECT_EQ(cell.operatorTitleLab()->frame(), QRectF(0, 3, 320, 30));
    EXPECT_EQ(cell.operatorDescLab()->frame(), QRectF(0, 28, 320, 20));
    EXPECT_EQ(cell.operatorDescLab()->textColor(), rgb(93, 93, 93));
    EXPECT_EQ(cell.operatorTitleLab()->textAlignment(), TextAlignment::Center);

    DialTipsView tips(QRectF(0, 0, 320, 30));
    EXPECT_EQ(tips.tipsLab()->frame(), QRectF(0, 0, 320, 30));
    EXPECT_EQ(tips.tipsLab()->textColor(), QColor(Qt::white));
    EXPECT_EQ(tips.tipsLab()->font().pixelSize(), 14);
}

// A timestamp with all its colon-separated parts is cut to hour and minute, so
// "2014-05-06:09:07:30" gives "09:07". Text with too few parts, such as a bare date or "a:b",
// comes back unchanged.
TEST(CallHistoryViews, AnItemShowsTheTimeOfDayDurationAndType)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"2014-05-06:09:07:30", "09:07"}, {"2014-05-06", "2014-05-06"}, {"a:b", "a:b"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ContactCallItemView::dealWithDateString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    // Checked apart from the table because a null QString compares equal to an empty one, so
    // EXPECT_EQ could not tell them apart.
    EXPECT_TRUE(ContactCallItemView::dealWithDateString(QString()).isNull());

    ContactCallItemView summary(QRectF(0, 0, 298, 25));
    EXPECT_EQ(summary.holdingTimeLabel()->frame(), QRectF(10, 0, 80, 25));
    EXPECT_EQ(summary.callTimeLabel()->frame(), QRectF(60, 0, 80, 25));
    EXPECT_EQ(summary.callTypeLabel()->frame(), QRectF(198, 0, 80, 25));
    EXPECT_EQ(summary.callTypeLabel()->textColor(), rgb(135, 135, 135));
    // The factory returns a raw pointer, which the test takes over and deletes through the
    // unique_ptr. The item sits at y 5 but its labels are expected at y 0, as label frames are
    // relative to the item.
    std::unique_ptr<ContactCallItemView> detail(ContactCallItemView::initForDetailWithFrame(QRectF(0, 5, 320, 25)));
    EXPECT_EQ(detail->holdingTimeLabel()->frame(), QRectF(15, 0, 80, 25));
    EXPECT_EQ(detail->callTypeLabel()->frame(), QRectF(270, 0, 80, 25));
    EXPECT_EQ(detail->callTypeLabel()->font().pixelSize(), 16);
    // Only the first argument is reworked, by the same cut to hour and minute as above; the
    // duration and the type are shown as passed.
    detail->holdingTime(QStringLiteral("2014-05-06:09:07:30"), QStringLiteral("59秒"), QStringLiteral("直拨"));
    EXPECT_EQ(detail->holdingTimeLabel()->text(), QStringLiteral("09:07"));
    EXPECT_EQ(detail->callTimeLabel()->text(), QStringLiteral("59秒"));
    EXPECT_EQ(detail->callTypeLabel()->text(), QStringLiteral("直拨"));
}

// Indexes 0, 1 and 2 stand for the three call rows. Filling one must leave the others empty, and
// an index outside that range must change nothing.
TEST(CallHistoryViews, TheSummaryFillsOnlyTheIndexedCall)
{
    ContactCallView view;
    EXPECT_EQ(view.frame(), QRectF(0, 0, 320, 110));
    EXPECT_EQ(view.phoneLabel()->frame(), QRectF(20, 5, 135, 25));
    EXPECT_EQ(view.dateLabel()->frame(), QRectF(180, 5, 120, 25));
    EXPECT_EQ(view.callLabelTwo()->frame(), QRectF(11, 45, 298, 25));
    EXPECT_EQ(view.callDetailButton()->frame(), QRectF(283, 30, 40, 40));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    EXPECT_EQ(view.callDetailButton()->imageEdgeInsets(), (EdgeInsets{8, 13, 8, 13}));
    EXPECT_FALSE(view.callDetailButton()->imageForState(StateNormal).isNull());

    view.holdingTime(QStringLiteral("2014-05-06:09:07:30"), QStringLiteral("1分5秒"), QStringLiteral("回拨"), 0);
    EXPECT_EQ(view.callLabelOne()->holdingTimeLabel()->text(), QStringLiteral("09:07"));
    EXPECT_TRUE(view.callLabelTwo()->holdingTimeLabel()->text().isEmpty());
    EXPECT_TRUE(view.callLabelThree()->callTypeLabel()->text().isEmpty());
    // One index just past the last row and one just before the first. The time differs from the
    // one already shown, so a write that landed on the first row would replace "09:07" and be
    // noticed.
    for (int index : {3, -1}) {
        view.holdingTime(QStringLiteral("2014-05-06:10:00:00"), QStringLiteral("x"), QStringLiteral("y"), index);
        EXPECT_EQ(view.callLabelOne()->holdingTimeLabel()->text(), QStringLiteral("09:07"));
        EXPECT_TRUE(view.callLabelThree()->holdingTimeLabel()->text().isEmpty());
    }
}
