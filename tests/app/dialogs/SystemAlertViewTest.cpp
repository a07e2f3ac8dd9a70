// The system-message pop-up: its card's sizes from the measured texts, the drop-in and the
// rise-out, the answers (text or button 1, close corner 0, the dark outside nothing) reported
// 1 s after the tap, the date of each filling, and a pop-up that is going.
#include "app/dialogs/SystemAlertView.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextMetrics.h"
#include "ui/Window.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Heights by text, as a test sets them; widths are the constraint's.
class TableMetrics final : public TextMetrics {
public:
    // A text that is not listed measures 20 high, so a test names only the texts whose height
    // matters to it.
    QHash<QString, double> heights;
    QSizeF size(const QString& text, const QFont&, QSizeF constraint, LineBreakMode) const override
    {
        // The width handed back is the whole constraint, which makes layouts depend on the heights
        // alone and not on the fonts of the machine.
        return QSizeF(constraint.width(), heights.value(text, 20));
    }
    double lineHeight(const QFont& font) const override { return font.pixelSize() * 1.2; }
};

class Answers : public SystemAlerViewDelegate {
public:
    void systemAlerViewDismissWithButtonIndex(SystemAlertView*, int index) override { got.push_back(index); }
    // Keeps all answers in order, so a repeated answer shows up as a second entry.
    std::vector<int> got;
};

class SystemAlertViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pop-up stores its show date when it is filled; the settings are pointed at a
        // temporary directory to keep that date out of the real ones.
        pavo::test::useSettingsIn(dir.path());
        metrics = std::make_shared<TableMetrics>();
        // Must come before the first popUp(), because the card measures its texts while it is
        // being built.
        TextMetrics::install(metrics);
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
    }
    void TearDown() override
    {
        // The analytics and metrics are global, so they are taken out again; otherwise later tests
        // would measure with this table.
        Analytics::install(nullptr);
        TextMetrics::install(nullptr);
        pavo::test::dropSettings();
    }

    SystemAlertView* popUp(const QString& message)
    {
        // The constructor already fills and lays out the card, but it stays above the screen until
        // the test calls show().
        auto* v = new SystemAlertView(QStringLiteral("新消息"), message, QStringLiteral("去看看"), QStringLiteral("300"),
                                      &answers);
        h.window().addOverlay(v, Window::LevelAlert);
        return v;
    }

    UiHarness h;
    QTemporaryDir dir;
    std::shared_ptr<TableMetrics> metrics;
    std::shared_ptr<RecordingAnalytics> analytics;
    Answers answers;
};

} // namespace

TEST_F(SystemAlertViewTest, TheMessageBlockFollowsTheMeasuredHeight)
{
    // The block is the measured height plus 40, held between 165 and 250. 125 + 40 = 165 is where
    // it starts to grow, 150 gives 190, and from 210 on it stays at 250.
    struct Row {
        double measured, block;
    } rows[] = {{0, 165}, {60, 165}, {124.9, 165}, {125, 165}, {150, 190}, {210, 250}, {211, 250}, {400, 250}};
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(SystemAlertView::messageBlockHeight(r.measured), r.block) << r.measured;
}

TEST_F(SystemAlertViewTest, TheCardIsLaidOutFromItsTexts)
{
    // The empty message in the rows is not listed, so it measures 20 and ends at the smallest
    // block, like the short one.
    metrics->heights = {{QStringLiteral("新消息"), 20}, {QStringLiteral("short"), 100}, {QStringLiteral("middle"), 150}};
    struct Row {
        QString message;
        double block;
        bool tall;
    } rows[] = {{QStringLiteral("short"), 165, false}, {QStringLiteral("middle"), 190, true}, {QString(), 165, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message.toStdString());
        SystemAlertView* v = popUp(r.message);
        // The short message gives a card of 35 + 165 + 139 = 339, the middle one 364.
        const double titleH = 35, card = titleH + r.block + 139;
        EXPECT_EQ(v->frame(), h.window().bounds());
        EXPECT_EQ(v->normalRect(), QRectF(23, 0, 274, card));
        EXPECT_EQ(v->contentView()->frame(), QRectF(23, -card, 274, card)) << "above the top edge until shown";
        EXPECT_EQ(v->titleLabel()->frame(), QRectF(27, 100, 210, titleH));
        EXPECT_EQ(v->messageLabel()->frame(), QRectF(27, 125, 210, r.block - 15));
        // The button hangs from the card's foot: 339 - 47 = 292 on the short card, 364 - 50 = 314
        // on the tall one. Only the tall card needs a stretchable background.
        EXPECT_EQ(v->goButton()->frame(), QRectF(171, card - (r.tall ? 50 : 47), 83, 35));
        EXPECT_EQ(v->textArea()->frame(), QRectF(17, 100, 286, titleH + r.block - 15 - 10));
        EXPECT_EQ(v->closeArea()->frame(), QRectF(173, 30, 100, 100));
        EXPECT_EQ(v->backgroundView()->image().isStretchable(), r.tall);
        EXPECT_EQ(v->goButton()->titleForState(StateNormal), QStringLiteral("去看看"));
        EXPECT_EQ(v->noticeTitle(), QStringLiteral("新消息"));
        EXPECT_EQ(v->noticeMsg(), r.message);
        EXPECT_EQ(v->goPageIndex(), QStringLiteral("300"));
        EXPECT_EQ(v->cancelButtonIndex(), 0);
        // Each row builds a new pop-up, so the old one is disposed of before the next goes on the
        // window.
        v->dispose();
    }
}

TEST_F(SystemAlertViewTest, ItDropsInAndAnswersOneSecondAfterTheTap)
{
    SystemAlertView* v = popUp(QStringLiteral("余额提醒"));
    v->show();
    h.advance(450);
    h.finishAnimations();
    EXPECT_EQ(v->contentView()->frame(), v->normalRect());
    EXPECT_EQ(analytics->events(), QStringList{"SystemMessageShow"});

    // The dark area outside the card does nothing.
    h.tap(QPointF(10, 470));
    // Waits well past the one-second delay, so that a late answer to the outside tap would be
    // caught.
    h.advance(2000);
    EXPECT_TRUE(answers.got.empty());
    EXPECT_FALSE(v->willDismiss());

    // The message text acts as the button.
    h.tap(v->messageLabel());
    EXPECT_TRUE(v->willDismiss());
    EXPECT_TRUE(answers.got.empty()) << "not at the tap";
    h.advance(999);
    EXPECT_TRUE(answers.got.empty());
    // 999 + 1 ms completes the second. By then the card has also risen by its own height, to where
    // it waited before show().
    h.advance(1);
    EXPECT_EQ(answers.got, std::vector<int>{1});
    EXPECT_EQ(v->contentView()->frame(), v->normalRect().translated(0, -v->normalRect().height()));
    EXPECT_EQ(analytics->events(), (QStringList{"SystemMessageShow", "SystemMessageConfirm"}));
    EXPECT_EQ(v->superview(), &h.window()) << "the owner removes it";
}

TEST_F(SystemAlertViewTest, TheTopRightCornerClosesWithAnswerZero)
{
    SystemAlertView* v = popUp(QStringLiteral("余额提醒"));
    v->show();
    h.finishAnimations();
    const QRectF card = v->normalRect();
    // The point lies in the close area, which covers x 173 to 273 and y 30 to 130 of the card.
    h.tap(QPointF(card.x() + 255, card.y() + 45));
    h.advance(1000);
    EXPECT_EQ(answers.got, std::vector<int>{0});
    EXPECT_EQ(v->chooseIndex(), 0);
    EXPECT_EQ(analytics->count("SystemMessageCancel"), 1);
    // A second tap while it rises answers nothing more.
    v->goNext();
    v->cancelView();
    // Long enough for a second delayed answer to arrive if either call had started one.
    h.advance(2000);
    EXPECT_EQ(answers.got, std::vector<int>{0});
}

TEST_F(SystemAlertViewTest, EachFillingStoresTheDateExceptWhileGoing)
{
    const QDateTime first = h.clock().now();
    SystemAlertView* v = popUp(QStringLiteral("a"));
    const int parts = int(v->contentView()->subviews().size());
    EXPECT_EQ(parts, 7);
    EXPECT_EQ(settings::systemAlertShowDate.value().toDateTime(), first) << "filled, not shown";
    // A minute passes so that the refill's date can be told from the first one.
    h.clock().advance(60000);
    v->refreshWithTitle(QStringLiteral("t2"), QStringLiteral("b"), QStringLiteral("ok"), QStringLiteral("1"));
    EXPECT_EQ(settings::systemAlertShowDate.value().toDateTime(), h.clock().now());
    EXPECT_EQ(v->noticeTitle(), QStringLiteral("t2"));
    EXPECT_EQ(v->contentView()->subviews().size(), parts) << "a refill adds no second copy";
    const QDateTime stored = h.clock().now();
    // From here on the pop-up is going, and a refill must change neither its texts nor the stored
    // date. The clock moves on again so that a newly written date would differ from the one kept.
    v->dismiss();
    h.clock().advance(60000);
    v->refreshWithTitle(QStringLiteral("t3"), QStringLiteral("c"), QStringLiteral("ok"), QStringLiteral("2"));
    EXPECT_EQ(v->noticeTitle(), QStringLiteral("t2"));
    EXPECT_EQ(settings::systemAlertShowDate.value().toDateTime(), stored);
}
