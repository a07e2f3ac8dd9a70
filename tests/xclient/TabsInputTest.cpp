// The tabs by mouse, signed in: each tab's navigation bar shows only that tab's buttons; the
// contacts' search keeps the keyboard while its text is typed and typed away.
#include "XClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/SearchBar.h"
#include "ui/Window.h"

using namespace xclient;

namespace {

class TabsInput : public SignedInTest {};

} // namespace

TEST_F(TabsInput, TheContactsTabsBackupAndAddButtonsLeaveWithIt)
{
    ASSERT_TRUE(selectTab(1));
    ASSERT_EQ(shownButtons(QStringLiteral("备份")).size(), 1);
    const QPointF backupAt = centreOf(shownButtons(QStringLiteral("备份")).first());
    ASSERT_NE(tabs().navigationItem().rightBarButtonItem(), nullptr);
    // The More tab puts its own buttons in the bar: the notices on the left, the customer
    // service on the right, and neither of the contacts tab's.
    ASSERT_TRUE(selectTab(3));
    EXPECT_TRUE(shownButtons(QStringLiteral("备份")).isEmpty());
    EXPECT_EQ(shownButtons(QStringLiteral("公告")).size(), 1);
    EXPECT_EQ(shownButtons(QStringLiteral("客服")).size(), 1);
    {
        // The recharge tab has none.
        ASSERT_TRUE(selectTab(2));
        EXPECT_TRUE(shownButtons(QStringLiteral("备份")).isEmpty());
        EXPECT_EQ(tabs().navigationItem().leftBarButtonItem(), nullptr);
        EXPECT_EQ(tabs().navigationItem().rightBarButtonItem(), nullptr);
        // A click where the backup button stood opens nothing.
        ui::ViewController* before = topOfTabStack();
        ASSERT_TRUE(clickAt(backupAt));
        settle();
        EXPECT_EQ(topOfTabStack(), before);
    }
    ASSERT_TRUE(selectTab(1));
    EXPECT_EQ(shownButtons(QStringLiteral("备份")).size(), 1);
}

TEST_F(TabsInput, TheContactSearchKeepsTheKeyboardWhenItsTextIsTypedAway)
{
    ASSERT_TRUE(selectTab(1));
    ui::SearchBar* bar = nullptr;
    for (QWidget* w : window().findChildren<QWidget*>())
        if (auto* b = dynamic_cast<ui::SearchBar*>(w); b && b->isVisible())
            bar = b;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(click(bar->textField()));
    settle();
    ASSERT_EQ(focus(), bar->textField());
    ASSERT_TRUE(type("ab"));
    ASSERT_TRUE(key(Qt::Key_Backspace));
    ASSERT_TRUE(key(Qt::Key_Backspace));
    settle();
    EXPECT_EQ(bar->text(), QString());
    EXPECT_EQ(focus(), bar->textField());
    ASSERT_TRUE(type("c"));
    settle();
    EXPECT_EQ(bar->text(), "c");
}
