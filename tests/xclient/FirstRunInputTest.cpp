// The first-run pages by keyboard and mouse: the arrow keys turn them both ways, a Right past
// the last page (or a click on the last page's "swipe left to start" prompt) goes on to the
// login screen.
#include "XClient.h"

#include "app/shell/PageScrollView.h"
#include "ui/Window.h"

using namespace xclient;

namespace {

class FirstRunInput : public XClientTest {
protected:
    void SetUp() override
    {
        XClientTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        launch();
        ASSERT_TRUE(waitUntil([&] { return pages() != nullptr; }, 5000));
        settle();
    }
    PageScrollView* pages()
    {
        for (PageScrollView* p : window().findChildren<PageScrollView*>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    // Presses a key and waits for the pages' scroll to come to rest.
    bool turn(Qt::Key k)
    {
        if (!key(k))
            return false;
        run(450);
        settle();
        return true;
    }
};

} // namespace

TEST_F(FirstRunInput, TheArrowKeysTurnThePagesAndRightPastTheLastGoesOn)
{
    PageScrollView* p = pages();
    const int count = int(p->getPages().size());
    ASSERT_GT(count, 1);
    ASSERT_TRUE(turn(Qt::Key_Right));
    EXPECT_EQ(p->getCurrentPage(), 1);
    ASSERT_TRUE(turn(Qt::Key_Left));
    EXPECT_EQ(p->getCurrentPage(), 0);
    // Left on the first page stays there.
    ASSERT_TRUE(turn(Qt::Key_Left));
    EXPECT_EQ(p->getCurrentPage(), 0);
    for (int i = 1; i < count; ++i)
        ASSERT_TRUE(turn(Qt::Key_Right));
    EXPECT_EQ(p->getCurrentPage(), count - 1);
    ASSERT_NE(pages(), nullptr);
    ASSERT_TRUE(turn(Qt::Key_Right));
    EXPECT_TRUE(waitUntil([&] { return pages() == nullptr; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
}

TEST_F(FirstRunInput, AClickOnTheLastPagesPromptGoesOn)
{
    PageScrollView* p = pages();
    const int count = int(p->getPages().size());
    // A click on an earlier page turns nothing.
    ASSERT_TRUE(clickAt(QPointF(160, 400)));
    run(450);
    settle();
    EXPECT_EQ(p->getCurrentPage(), 0);
    for (int i = 1; i < count; ++i)
        ASSERT_TRUE(turn(Qt::Key_Right));
    ASSERT_EQ(p->getCurrentPage(), count - 1);
    ASSERT_TRUE(clickAt(QPointF(160, 400)));
    EXPECT_TRUE(waitUntil([&] { return pages() == nullptr; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
}
