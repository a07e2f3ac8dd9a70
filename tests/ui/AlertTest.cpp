// Alerts, action sheets, the progress box and the edit menu, inside the window.
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {
struct Recorder : AlertViewDelegate, ActionSheetDelegate {
    QList<std::pair<int, int>> clicked;  // tag, index
    QList<int> dismissed;
    void alertViewClickedButtonAtIndex(AlertView* a, int i) override { clicked.append({a->tag(), i}); }
    void alertViewDidDismissWithButtonIndex(AlertView*, int i) override { dismissed.append(i); }
    void actionSheetClickedButtonAtIndex(ActionSheet*, int i) override { clicked.append({0, i}); }
    void actionSheetDidDismissWithButtonIndex(ActionSheet*, int i) override { dismissed.append(i); }
};
} // namespace

TEST(Alert, ReportsTheTappedButtonsIndexAndTag)
{
    UiHarness h;
    Recorder r;
    auto* a = new AlertView("提示", "确定要清空通话记录吗？", &r, "取消", {"确定"});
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
    auto* b = new Button(QRectF(0, 0, 320, 480));
    b->addTarget(ControlEvent::TouchUpInside, [&](QWidget*) { ++taps; });
    h.window().addSubview(b);
    auto* a = new AlertView("标题", "内容", nullptr, "好");
    a->show();
    h.finishAnimations();
    h.tap({20, 20});
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    h.tap({20, 20});
    EXPECT_EQ(taps, 1);
}

TEST(Alert, ActionSheetIndexesDestructiveOthersCancel)
{
    UiHarness h;
    Recorder r;
    auto* s = new ActionSheet(QString(), &r, "canner", "删除", {"13800138000", "13900139000"});
    EXPECT_EQ(s->destructiveButtonIndex(), 0);
    EXPECT_EQ(s->cancelButtonIndex(), 3);
    s->showInView(&h.window());
    h.finishAnimations();
    h.tap(s->buttonAtIndex(2));
    h.finishAnimations();
    EXPECT_EQ(r.clicked, (QList<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(r.dismissed, (QList<int>{2}));

    auto* again = new ActionSheet("号码", &r, "canner", QString(), {"1"});
    again->showInView(&h.window());
    h.finishAnimations();
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    EXPECT_EQ(r.clicked.last(), (std::pair<int, int>{0, 1}));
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
    hud->showSuccess(QStringLiteral("已添加"), 1.0);
    EXPECT_EQ(hud->mode(), HUDMode::Success);
    h.advance(900);
    EXPECT_FALSE(hidden);
    h.advance(400);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(ProgressHUD::HUDForView(screen), nullptr);

    ProgressHUD::showHUDAddedTo(screen, false, "loading", false);
    h.tap({50, 50});
    EXPECT_EQ(taps, 1);  // not blocking
    EXPECT_TRUE(ProgressHUD::hideHUDForView(screen, false));
}

TEST(EditMenu, CopyAndPasteThroughTheSystemClipboard)
{
    UiHarness h;
    auto* label = new Label(QRectF(10, 200, 300, 40));
    label->setText("13800138000");
    h.window().addSubview(label);
    QString pasted;
    EditMenu& menu = EditMenu::shared();
    menu.setMenuItems({{QStringLiteral("复制"), [&] { Pasteboard::setString(label->text()); }},
                       {QStringLiteral("粘贴"), [&] { pasted = Pasteboard::string(); }}});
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
    EXPECT_EQ(h.window().overlays().size(), 1);
    h.tap({300, 470});
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_TRUE(pasted.isEmpty());
}
