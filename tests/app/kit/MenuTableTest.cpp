// The menu table of settings-style screens over the row and section nodes: what its cells
// and headers show, what the screen adds to a cell, taps by tag, reloads, and a table that
// outlives its menu.
#include "app/kit/MenuTable.h"
#include "app/views/MoreCellView.h"
#include "support/UiHarness.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

namespace {

// Rows are found by these tags, so each must be unique within the menu. They run from 1 to 4,
// which leaves 99 free as an unknown tag and 13 free for a replacement row.
enum Tag { kBalance = 1, kRecharge, kHelp, kAbout };

class MenuTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_shared<ui::ViewController>();
        h.window().setRootViewController(screen);
        table = new ui::TableView(QRectF(0, 0, 320, 480), ui::TableStyle::Grouped);
        ui::viewOf(screen->view())->addSubview(table);
        menu = std::make_unique<MenuTable>(table);
        // The table already sits in the window's view tree here, so the settle below lays it out
        // and the tests find real cells.
        menu->setSections({
            MenuTable::section(QStringLiteral("账户"), {MenuTable::row(kBalance, QStringLiteral("余额查询"), QStringLiteral("查看余额")),
                                                     MenuTable::row(kRecharge, QStringLiteral("充值"))}),
            MenuTable::section(QStringLiteral("帮助"), {MenuTable::row(kHelp, QStringLiteral("帮助中心")),
                                                     MenuTable::row(kAbout, QStringLiteral("关于我们"))}),
        });
        h.settle();
    }

    // Asks the menu afresh each time, because a reload may give the row a different cell; a kept
    // pointer could then show another row.
    MoreCellView* cell(int tag) { return menu->cellOfTag(tag); }

    pavo::test::UiHarness h;
    std::shared_ptr<ui::ViewController> screen;
    ui::TableView* table = nullptr;
    // Declared last and so destroyed first, while the table it serves still stands.
    std::unique_ptr<MenuTable> menu;
};

} // namespace

TEST_F(MenuTableTest, CellsShowTheRowsAndHeadersTheSections)
{
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(menu->titleForHeaderInSection(table, 1), QStringLiteral("帮助"));
    ASSERT_TRUE(cell(kBalance));
    EXPECT_EQ(cell(kBalance)->textLable()->text(), QStringLiteral("余额查询"));
    EXPECT_EQ(cell(kBalance)->subTextLable()->text(), QStringLiteral("查看余额"));
    EXPECT_EQ(cell(kAbout)->textLable()->text(), QStringLiteral("关于我们"));
    EXPECT_EQ(cell(kAbout)->accessoryType(), ui::CellAccessory::DisclosureIndicator);
    EXPECT_TRUE(cell(kAbout)->tipsImgView()->isHidden());
    // An index path is section, then row: the help row opens the second section, so it is {1, 0}.
    // An unknown tag yields an empty result.
    EXPECT_EQ(menu->indexPathOfTag(kHelp), (ui::IndexPath{1, 0}));
    EXPECT_FALSE(menu->indexPathOfTag(99));
}

TEST_F(MenuTableTest, ATapTellsTheScreenTheRowAndLeavesItUnselected)
{
    QList<int> tapped;
    menu->didSelectRow = [&](const MoreRowNode& row) { tapped << row.tag(); };
    h.tap(cell(kRecharge));
    h.finishAnimations();
    h.tap(cell(kAbout));
    h.finishAnimations();
    EXPECT_EQ(tapped, (QList<int>{kRecharge, kAbout}));
    EXPECT_FALSE(cell(kAbout)->isSelected());
}

TEST_F(MenuTableTest, TheScreenAddsToACellAndReloadsAChangedNode)
{
    // Counted as at least one, since the table may ask for the same cell more than once.
    int balanceShown = 0;
    menu->willShowRow = [&](MoreCellView* c, const MoreRowNode& row) {
        // Other rows are left untouched, so the recharge checks below show whether a change made
        // to one cell leaks into another.
        if (row.tag() != kBalance)
            return;
        ++balanceShown;
        c->tipsImgView()->setHidden(false);
        c->setAccessoryType(ui::CellAccessory::None);
    };
    menu->reload();
    h.settle();
    EXPECT_GE(balanceShown, 1);
    EXPECT_FALSE(cell(kBalance)->tipsImgView()->isHidden());
    EXPECT_EQ(cell(kBalance)->accessoryType(), ui::CellAccessory::None);
    // Reused cells come back plain for the other rows.
    EXPECT_TRUE(cell(kRecharge)->tipsImgView()->isHidden());
    EXPECT_EQ(cell(kRecharge)->accessoryType(), ui::CellAccessory::DisclosureIndicator);

    // Changes the node the menu holds; the cell shows the new text after the reload.
    menu->rowAt({0, 0})->setSubTitle(QStringLiteral("12.50 元"));
    menu->reload();
    h.settle();
    EXPECT_EQ(cell(kBalance)->subTextLable()->text(), QStringLiteral("12.50 元"));
}

TEST_F(MenuTableTest, ATapThatReplacesTheSectionsIsSafe)
{
    // The sections holding the tapped row are replaced while its handler runs. The tag is read
    // before the call: help is 3, so the new row gets 13.
    menu->didSelectRow = [&](const MoreRowNode& row) {
        menu->setSections({MenuTable::section(QString(), {MenuTable::row(row.tag() + 10, QStringLiteral("新"))})});
    };
    h.tap(cell(kHelp));
    h.finishAnimations();
    EXPECT_EQ(table->numberOfSections(), 1);
    ASSERT_TRUE(cell(kHelp + 10));
    EXPECT_EQ(cell(kHelp + 10)->textLable()->text(), QStringLiteral("新"));
}

TEST_F(MenuTableTest, ATableOutlivingItsMenuAsksItNothing)
{
    // With the menu gone, the reload must find no source of rows, hence no visible cells.
    menu.reset();
    table->reloadData();
    h.settle();
    EXPECT_TRUE(table->visibleCells().isEmpty());
}
