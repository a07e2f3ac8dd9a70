// How the notice card and the common-contact strip set their text, judged on the picture: the
// card's text runs across the card, the strip's call mark stands apart from the name (a Han
// name too), the tip is its text as the label wraps it. Every probe takes its rectangle from the
// views.
#include "StripTestSupport.h"

#include "app/views/DialExplainItemView.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>

using namespace dialtest;
using namespace striptest;
using namespace ui;

namespace {

// The strip's call mark is green.
bool isCallMark(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 20; }
// Text is drawn dark on white (the card's grey text, the strip's black titles).
bool isInk(const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) < 150 && !isCallMark(c); }

// The columns (x) of a rectangle in which some pixel passes `test`, first and last; -1 when none.
std::pair<int, int> columnsWhere(const QImage& shot, const QRectF& rect, bool (*test)(const QColor&))
{
    const QRect r = rect.toAlignedRect().intersected(shot.rect());
    int first = -1, last = -1;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (test(shot.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The bands of rows of a rectangle that hold ink, top to bottom (first row, last row).
QList<std::pair<int, int>> inkRows(const QImage& shot, const QRectF& rect)
{
    const QRect r = rect.toAlignedRect().intersected(shot.rect());
    QList<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool ink = false;
        for (int x = r.left(); x <= r.right() && !ink; ++x)
            ink = isInk(shot.pixelColor(x, y));
        if (ink && !inBand)
            bands.append({y, y});
        if (ink)
            bands.last().second = y;
        inBand = ink;
    }
    return bands;
}

class StripTextLook : public StripLookTest {
protected:
    QImage picture(const QString& name) { return StripLookTest::picture(QStringLiteral("strip-text-"), name); }
    // The strip of the dial tab `t`, the plate put away, and the picture `name` of it.
    DialCommonContactView* stripOf(DialTabs& t, const QString& name, QImage* shot)
    {
        t.dial->showDialPlate(false);
        *shot = picture(name);
        return t.dial->notices()->explainView()->dialCommonView();
    }
};

} // namespace

TEST_F(StripTextLook, TheCardsTextRunsAcrossTheCard)
{
    storeNotice();
    DialTabs t(h);
    t.dial->showDialPlate(false);
    const QImage shot = picture(QStringLiteral("card"));
    DialExplainItemView* card = t.dial->notices()->explainView()->cards().value(0);
    ASSERT_TRUE(card);
    const QRectF c = inWindow(card);
    const QRectF text = inWindow(card->explanContentLab());
    // The text's rows across the card's whole width, its blue bar on the left left out.
    const auto [first, last] = columnsWhere(shot, QRectF(c.x() + 36, text.y(), c.width() - 36, text.height()), isInk);
    ASSERT_GE(first, 0) << "no text drawn";
    EXPECT_NEAR(first, c.x() + 40, 3);
    // Lines run to within 40 points of the card's right edge (a line break loses at most a
    // character and its spacing), never beyond it.
    EXPECT_GT(last, c.right() - 40 - 16) << "the text wraps at " << (last - c.x()) * 100 / c.width() << " % of the card";
    EXPECT_LE(last, c.right() - 40);
}

TEST_F(StripTextLook, TheCallMarkStandsApartFromAHanName)
{
    storeNotice();
    markCommon({QStringLiteral("王小明")});
    DialTabs t(h);
    QImage shot;
    DialCommonContactView* strip = stripOf(t, QStringLiteral("name"), &shot);
    ASSERT_TRUE(strip);
    auto* button = dynamic_cast<DialCommonButton*>(viewOf(strip->viewWithTag(DialCommonContactView::kFirstContactTag)));
    ASSERT_TRUE(button && button->iconView());
    EXPECT_EQ(button->currentTitle(), QStringLiteral("王 小明"));
    const QRectF b = inWindow(button);
    const QRectF icon = inWindow(button->iconView());
    // Between the button's borders, in the rows of the mark.
    const QRectF row(b.x() + 3, icon.y(), b.width() - 6, icon.height());
    const int markEnd = columnsWhere(shot, row, isCallMark).second;
    const int nameStart = columnsWhere(shot, row, isInk).first;
    ASSERT_GE(markEnd, 0) << "no call mark drawn";
    ASSERT_GE(nameStart, 0) << "no name drawn";
    EXPECT_GE(nameStart - markEnd - 1, 4) << "the mark ends at " << markEnd << ", the name starts at " << nameStart;
}

TEST_F(StripTextLook, TheTipBesideOneCommonContactIsItsTextAsTheLabelWrapsIt)
{
    storeNotice();
    markCommon({QStringLiteral("张三")});
    DialTabs t(h);
    QImage shot;
    DialCommonContactView* strip = stripOf(t, QStringLiteral("tip"), &shot);
    ASSERT_TRUE(strip);
    QWidget* tip = strip->viewWithTag(DialCommonContactView::kTipsTag);
    ASSERT_TRUE(tip);
    const double h = strip->frame().height();
    EXPECT_EQ(viewOf(tip)->frame(), QRectF(214, 1, 94, h - 2));
    auto* label = tip->findChild<Label*>();
    ASSERT_TRUE(label);
    // The text as it is, no break of our own: the label wraps it where its width ends.
    EXPECT_EQ(label->text(), QStringLiteral("点击名称，快速呼叫"));
    EXPECT_EQ(label->frame(), QRectF(0, -1, 94, h));
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(label->font().pixelSize(), 12);
    // Drawn whole, in two lines within the tip (too wide for one).
    const QRectF r = inWindow(tip);
    const auto lines = inkRows(shot, r);
    ASSERT_EQ(lines.size(), 2);
    for (const auto& [top, bottom] : lines) {
        const auto [first, last] = columnsWhere(shot, QRectF(r.x(), top, r.width(), bottom - top + 1), isInk);
        EXPECT_GE(first, r.x());
        EXPECT_LE(last, r.right());
    }
}
