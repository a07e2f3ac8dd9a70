// Alerts, action sheets, the progress box and the edit menu, inside the window.
#include "support/PictureProbes.h"
#include "support/UiHarness.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// One recorder serves both delegate kinds. An alert's click is stored with the alert's tag, a
// sheet's with a fixed 0, so the sheet tests expect pairs such as {0, 2}. Clicks and dismissals go
// into separate lists, which lets a test check each report on its own.
struct Recorder : AlertViewDelegate, ActionSheetDelegate {
    QList<std::pair<int, int>> clicked;  // tag, index
    QList<int> dismissed;
    void alertViewClickedButtonAtIndex(AlertView* a, int i) override { clicked.append({a->tag(), i}); }
    void alertViewDidDismissWithButtonIndex(AlertView*, int i) override { dismissed.append(i); }
    void actionSheetClickedButtonAtIndex(ActionSheet*, int i) override { clicked.append({0, i}); }
    void actionSheetDidDismissWithButtonIndex(ActionSheet*, int i) override { dismissed.append(i); }
};
} // namespace

// The click is checked straight after the tap, the dismissal only once the animations have run to
// their end.
TEST(Alert, ReportsTheTappedButtonsIndexAndTag)
{
    UiHarness h;
    Recorder r;
    auto* a = new AlertView("提示", "确定要清空通话记录吗？", &r, "取消", {"确定"});
    // Any tag but 0 will do: an alert whose tag is not set reports 0, as the table test below
    // expects, so a tag lost on the way to the delegate would show.
    a->setTag(10009);
    a->show();
    h.finishAnimations();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(a->cancelButtonIndex(), 0);
    EXPECT_EQ(a->numberOfButtons(), 2);
    // Two buttons side by side, cancel on the left.
    EXPECT_LT(a->buttonAtIndex(0)->mapTo(&h.window(), QPoint()).x(), a->buttonAtIndex(1)->mapTo(&h.window(), QPoint()).x());
    h.tap(a->buttonAtIndex(1));
    EXPECT_EQ(r.clicked, (QList<std::pair<int, int>>{{10009, 1}}));
    h.finishAnimations();
    EXPECT_EQ(r.dismissed, (QList<int>{1}));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// The expected index follows from the numbering: a cancel button takes 0 and the others count on
// from 1, while without one the others start at 0. In the last case 取消 is 0, 一 is 1 and 二 is 2, so
// Enter gives 1; in the fourth 好 stands alone as 0, and Esc presses it.
TEST(Alert, EnterPressesTheFirstOtherButtonAndEscTheCancelButton)
{
    UiHarness h;
    Recorder r;
    struct Case {
        const char* what;
        QString cancel;
        QStringList others;
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"Enter with cancel and other", "取消", {"确定"}, Qt::Key_Return, 1},
        {"Esc with cancel and other", "取消", {"确定"}, Qt::Key_Escape, 0},
        {"Enter with one cancel button", "知道了", {}, Qt::Key_Return, 0},
        {"Esc without a cancel button, one button", "", {"好"}, Qt::Key_Escape, 0},
        {"Enter with three buttons", "取消", {"一", "二"}, Qt::Key_Enter, 1},
    };
    for (const Case& c : cases) {
        // The recorder is shared by all cases and the whole list is compared below, so a click
        // left from the case before would fail this one.
        r.clicked.clear();
        auto* a = new AlertView("标题", "内容", &r, c.cancel, c.others);
        a->show();
        h.finishAnimations();
        h.key(c.key);
        h.finishAnimations();
        EXPECT_EQ(r.clicked, (QList<std::pair<int, int>>{{0, c.expected}})) << c.what;
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << c.what;
    }
}

TEST(Alert, KeepsTapsFromTheScreenBelow)
{
    UiHarness h;
    int taps = 0;
    // The button fills the window, so a tap that gets past the alert is counted wherever it lands.
    auto* b = new Button(QRectF(0, 0, 320, 480));
    b->addTarget(ControlEvent::TouchUpInside, [&](QWidget*) { ++taps; });
    h.window().addSubview(b);
    auto* a = new AlertView("标题", "内容", nullptr, "好");
    a->show();
    h.finishAnimations();
    h.tap({20, 20});
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    // The alert has no delegate, and its single button still answers Esc and closes it.
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    // The same point is tapped again with the alert gone. Without this the 0 above would prove
    // little, since the tap might never have hit the button at all.
    h.tap({20, 20});
    EXPECT_EQ(taps, 1);
}

TEST(Alert, ActionSheetIndexesDestructiveOthersCancel)
{
    UiHarness h;
    Recorder r;
    // With all kinds present the order is 删除 at 0, the two numbers at 1 and 2, and cancel at 3;
    // the tap on 2 below therefore picks 13900139000.
    auto* s = new ActionSheet(QString(), &r, "canner", "删除", {"13800138000", "13900139000"});
    EXPECT_EQ(s->destructiveButtonIndex(), 0);
    EXPECT_EQ(s->cancelButtonIndex(), 3);
    s->showInView(&h.window());
    h.finishAnimations();
    h.tap(s->buttonAtIndex(2));
    h.finishAnimations();
    EXPECT_EQ(r.clicked, (QList<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(r.dismissed, (QList<int>{2}));

    // A null destructive title takes up no index: "1" becomes 0 and cancel moves to 1, which is
    // what Esc must report. The recorder still holds the first sheet's click, hence last() below.
    auto* again = new ActionSheet("号码", &r, "canner", QString(), {"1"});
    again->showInView(&h.window());
    h.finishAnimations();
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    EXPECT_EQ(r.clicked.last(), (std::pair<int, int>{0, 1}));
}

TEST(Alert, AnActionSheetIsDrawnOnItsOwnOpaqueGround)
{
    // Over a bright red screen: the title stands on the sheet's own ground, not on the dimmed
    // screen, and the buttons let nothing of the screen through.
    UiHarness h;
    auto* screen = new View(QRectF(0, 0, 320, 480));
    screen->setBackgroundColor(QColor(255, 0, 0));
    h.window().addSubview(screen);
    auto* sheet = new ActionSheet(QStringLiteral("选择要拨打的号码"), nullptr, "取消", QString(), {"13800138000", "13900139000"});
    sheet->showInView(&h.window());
    h.finishAnimations();
    const QImage shot = h.grab();
    // Red must lead both other channels by more than 40. Dimmed red such as (128, 0, 0) still
    // counts, while white, grey and black, whose channels are equal, do not.
    auto reddish = [](QColor c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; };
    // Stays empty if no label carries the title; the test then stops, because a share taken over
    // an empty area would show nothing.
    QRectF title;
    for (Label* l : pavo::test::viewsOf<Label>(sheet))
        if (l->text() == QStringLiteral("选择要拨打的号码"))
            title = l->convertRect(l->bounds(), nullptr);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(pavo::test::shareWhere(shot, title, reddish), 0) << "the title floats on the dimmed screen";
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
        Button* b = sheet->buttonAtIndex(i);
        const QRectF r = b->convertRect(b->bounds(), nullptr);
        // Two units are left off on each side, so that only the button's face is judged and not
        // the edge where it meets the ground.
        EXPECT_EQ(pavo::test::shareWhere(shot, r.adjusted(2, 2, -2, -2), reddish), 0) << "button " << i << " is see-through";
    }
}

TEST(ProgressHUD, BlockingOrNotSuccessMarkAndHideAfterADelay)
{
    UiHarness h;
    int taps = 0;
    auto* screen = new View(QRectF(0, 0, 320, 480));
    h.window().addSubview(screen);
    auto* b = new Button(QRectF(0, 0, 320, 100));
    b->addTarget(ControlEvent::TouchUpInside, [&](QWidget*) { ++taps; });
    screen->addSubview(b);

    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(screen, true, QStringLiteral("请稍候..."));
    h.finishAnimations();
    EXPECT_EQ(ProgressHUD::HUDForView(screen), hud);
    h.tap({50, 50});
    EXPECT_EQ(taps, 0);  // blocking
    const QImage img = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, hud->boxFrame().topLeft() + QPointF(10, 10)), QColor(0, 0, 0), 40));

    bool hidden = false;
    hud->setOnHidden([&] { hidden = true; });
    hud->showSuccess(QStringLiteral("已添加"), 1.0, ProgressHUD::Stay::Named);
    EXPECT_EQ(hud->mode(), HUDMode::Success);
    // The delay is 1.0 s: at 900 ms the box must still be there, and at 1300 ms it must be gone,
    // which leaves 300 ms for the hiding itself.
    h.advance(900);
    EXPECT_FALSE(hidden);
    h.advance(400);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(ProgressHUD::HUDForView(screen), nullptr);

    ProgressHUD::showHUDAddedTo(screen, false, "loading", false);
    // The same point as the blocked tap. A count of exactly 1 shows that this box lets the tap
    // through and that the earlier one was not merely delivered late.
    h.tap({50, 50});
    EXPECT_EQ(taps, 1);  // not blocking
    EXPECT_TRUE(ProgressHUD::hideHUDForView(screen, false));
}

namespace {

// The white ink of a text as the progress box's type draws it on one long line.
int inkOfWholeText(const QString& text)
{
    // Wide enough for the longest notice on one line. The image has one pixel per unit, so the
    // caller must scale the count before comparing it with a grab of the window.
    QImage img(2000, 60, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(Font::boldSystem(16));
    p.drawText(QRectF(10, 10, 1980, 40), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) > 128 ? 1 : 0;
    return n;
}

} // namespace

TEST(ProgressHUD, ANoticeIsShownWholeOnAsManyLinesAsItNeeds)
{
    const struct {
        const char* text;
        int leastLines;
    } cases[] = {
        {"已添加", 1},
        {"注册成功，密码已通过短信发送到您的手机，请查收", 2},
        {"密码已通过短信发送到您绑定的手机，请查收", 2},
        {"开户成功！账号已充值50元，登录密码已通过短信发送到13800138000，请查收后登录。", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each notice gets a window of its own, so nothing of the box before it is in the picture.
        UiHarness h;
        auto* screen = new View(QRectF(0, 0, 320, 480));
        h.window().addSubview(screen);
        ProgressHUD* hud = ProgressHUD::showHUDAddedTo(screen, false);
        hud->showSuccess(QString::fromUtf8(c.text), 3.0);
        h.settle();
        const QRectF box = hud->boxFrame();
        EXPECT_TRUE(QRectF(0, 0, 320, 480).adjusted(10, 10, -10, -10).contains(box)) << box.x() << "," << box.width();
        // Below the mark: the text's lines, each a band of rows with ink, and all of its ink.
        const QImage img = h.grab();
        // The grab may hold more pixels than the window has units: 640 pixels across give 2, and
        // every layout coordinate below is multiplied by it.
        const double scale = double(img.width()) / 320;
        // The strip begins 61 (20 + 37 + 4) below the box's top and takes the height that remains:
        // a box from 200 to 320 gives a top of 261 and a height of 59. These offsets follow the
        // box's layout and must change with it.
        const QRect text = QRectF(box.left(), box.top() + 20 + 37 + 4, box.width(), box.bottom() - (box.top() + 61))
                               .adjusted(1, 0, -1, -1)
                               .toAlignedRect();
        int lines = 0, ink = 0;
        bool inLine = false;
        // A line is counted where a row with ink follows one without. Rows with 0, 5, 7, 0, 3
        // bright pixels make two lines and 15 of ink.
        for (int y = int(text.top() * scale); y <= int(text.bottom() * scale); ++y) {
            int row = 0;
            for (int x = int(text.left() * scale); x <= int(text.right() * scale); ++x)
                row += qGray(img.pixel(x, y)) > 128 ? 1 : 0;
            ink += row;
            if (row > 0 && !inLine)
                ++lines;
            inLine = row > 0;
        }
        EXPECT_GE(lines, c.leastLines);
        const int whole = inkOfWholeText(QString::fromUtf8(c.text));
        // Ink is an area, so it grows with the square of the scale: 1000 pixels in the plain
        // drawing call for more than 3600 at scale 2. The tenth allowed covers differences in
        // smoothed edges; a missing line would cost far more.
        EXPECT_GT(ink, whole * 0.9 * scale * scale) << "the text is cut short";
    }
}

TEST(ProgressHUD, ANoticeWrapsToEvenLinesWithNoCharacterLeftAlone)
{
    // A notice that needs two lines or more is wrapped as narrow as keeps those lines: its
    // last line never holds a character or two alone ("…请查" / "收").
    const char* texts[] = {
        "验证码已发送到13922223333，请查收",
        "注册成功，密码已通过短信发送到您的手机，请查收",
        "密码已通过短信发送到您绑定的手机，请查收",
        "开户成功！账号已充值50元，登录密码已通过短信发送到13800138000，请查收后登录。",
        "已添加",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        UiHarness h;
        auto* screen = new View(QRectF(0, 0, 320, 480));
        h.window().addSubview(screen);
        ProgressHUD* hud = ProgressHUD::showHUDAddedTo(screen, false);
        hud->showSuccess(text, 3.0);
        h.settle();
        const QStringList lines = hud->textLines();
        ASSERT_FALSE(lines.isEmpty());
        // Joined with nothing in between, the lines must give back the text exactly, so a break
        // may neither drop nor add a character, not even a space.
        EXPECT_EQ(lines.join(QString()), text) << "the notice is not shown whole";
        const QRectF box = hud->boxFrame();
        EXPECT_TRUE(QRectF(0, 0, 320, 480).adjusted(10, 10, -10, -10).contains(box));
        // As many lines as the widest box would take, none of them much shorter than the rest.
        QFontMetricsF metrics(Font::boldSystem(16));
        // 320 less 10 outside and 20 inside the box on either side leaves 260 for the text.
        const double widest = 320 - 2 * (10 + 20);
        // A text 600 wide needs 3 lines (600 / 260 is about 2.3). The 0.001 keeps a rounding
        // remainder from asking for another: 520.1 still gives 2. One line more is accepted below,
        // as breaks between characters cannot always fill a line.
        const int needed = int(std::ceil(metrics.horizontalAdvance(text) / widest - 0.001));
        EXPECT_LE(lines.size(), std::max(1, needed) + 1);
        if (lines.size() < 2)
            continue;
        double longest = 0;
        for (const QString& l : lines)
            longest = std::max(longest, metrics.horizontalAdvance(l.trimmed()));
        EXPECT_GT(lines.last().trimmed().size(), 2) << "\"" << lines.last().toStdString() << "\" alone";
        // The count of characters alone would pass three narrow ones, so the width is checked too:
        // with a longest line of 250 the last must be wider than 100.
        EXPECT_GT(metrics.horizontalAdvance(lines.last().trimmed()), longest * 0.4) << lines.join('|').toStdString();
    }
}

TEST(EditMenu, CopyAndPasteThroughTheSystemClipboard)
{
    UiHarness h;
    auto* label = new Label(QRectF(10, 200, 300, 40));
    label->setText("13800138000");
    h.window().addSubview(label);
    QString pasted;
    EditMenu& menu = EditMenu::shared();
    // The items are told apart by what they change: the first writes the clipboard, the second
    // would fill `pasted`, which must still be empty at the end.
    menu.setMenuItems({{QStringLiteral("复制"), [&] { Pasteboard::setString(label->text()); }},
                       {QStringLiteral("粘贴"), [&] { pasted = Pasteboard::string(); }}});
    // The rectangle is in the label's own coordinates, so the label has to be passed with it.
    menu.setTargetRect(label->bounds(), label);
    menu.setArrowDirection(MenuArrowDirection::Down);
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.isMenuVisible());
    QWidget* bubble = menu.menuView();
    EXPECT_LT(bubble->mapTo(&h.window(), QPoint()).y(), 200);  // above the label, pointing down
    auto buttons = bubble->findChildren<Button*>();
    ASSERT_EQ(buttons.size(), 2);
    h.tap(buttons[0]);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("13800138000"));
    // Showing twice does not stack menus; a tap outside hides it.
    menu.setMenuVisible(true);
    menu.setMenuVisible(true);
    // A single overlay also shows that the menu hidden after the copy left nothing behind.
    EXPECT_EQ(h.window().overlays().size(), 1);
    h.tap({300, 470});
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_TRUE(pasted.isEmpty());
}
