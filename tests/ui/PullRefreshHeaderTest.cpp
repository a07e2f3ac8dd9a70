// The pull-to-refresh header over a table, driven by drags through the window on virtual
// time: a short pull springs back, a long one triggers one load and holds the list on the
// header until the source finishes; a load started by hand looks the same.
#include "support/UiHarness.h"
#include "ui/ActivityIndicator.h"
#include "ui/Label.h"
#include "ui/PullRefreshHeaderView.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

struct Source : TableViewDataSource, TableViewDelegate, PullRefreshHeaderDelegate {
    PullRefreshHeaderView* header = nullptr;
    int triggers = 0;
    bool loading = false;
    QStringList states;  // the header's state at each scroll

    int numberOfRowsInSection(TableView*, int) override { return 30; }
    TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath& ip) override
    {
        auto* c = new TableViewCell(CellStyle::Default);
        c->textLabel()->setText(QString::number(ip.row));
        return c;
    }
    void scrollViewDidScroll(ScrollView* sv) override { header->scrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(ScrollView* sv, bool) override { header->scrollViewDidEndDragging(sv); }
    void pullRefreshHeaderDidTriggerRefresh(PullRefreshHeaderView*) override
    {
        ++triggers;
        loading = true;
    }
    bool pullRefreshHeaderDataSourceIsLoading(PullRefreshHeaderView*) override { return loading; }
    QDateTime pullRefreshHeaderDataSourceLastUpdated(PullRefreshHeaderView*) override
    {
        return QDateTime(QDate(2026, 12, 13), QTime(9, 30));
    }
};

struct PullWorld {
    UiHarness h;
    Source source;
    TableView* table = nullptr;
    PullRefreshHeaderView* header = nullptr;

    PullWorld()
    {
        table = new TableView(QRectF(0, 0, 320, 400));
        h.window().addSubview(table);
        table->setDataSource(&source);
        table->setDelegate(&source);
        header = new PullRefreshHeaderView(QRectF(0, -400, 320, 400), &source);
        source.header = header;
        header->attachTo(table);
        header->refreshLastUpdatedDate();
        table->reloadData();
        h.settle();
    }

    // A slow pull down by `distance` points from the middle of the list, then let go.
    void pull(double distance, bool letGo = true)
    {
        h.press({160, 100});
        for (double y = 110; y <= 100 + distance; y += 10) {
            h.advance(40);
            h.moveTo({160, y});
        }
        h.advance(200);
        if (letGo)
            h.release({160, 100 + distance});
    }
};

} // namespace

TEST(PullRefreshHeader, AShortPullSpringsBackWithoutALoad)
{
    PullWorld w;
    EXPECT_EQ(w.header->lastUpdatedLabel()->text(), QStringLiteral("最后更新：2026-12-13 09:30"));
    w.pull(100, false);  // the list follows at half the distance: 50 points
    EXPECT_EQ(w.header->state(), PullRefreshHeaderView::State::Normal);
    EXPECT_EQ(w.header->statusLabel()->text(), QStringLiteral("下拉可以刷新"));
    // The header's foot meets the content's top.
    EXPECT_NEAR(w.header->frame().bottom(), -w.table->contentOffset().y(), 1);
    w.h.release({160, 200});
    w.h.advance(1000);
    EXPECT_EQ(w.source.triggers, 0);
    EXPECT_EQ(w.table->contentOffset().y(), 0);
}

TEST(PullRefreshHeader, ALongPullLoadsOnceAndHoldsTheListUntilTheSourceFinishes)
{
    PullWorld w;
    w.pull(160, false);  // 80 points: past the trigger
    EXPECT_EQ(w.header->state(), PullRefreshHeaderView::State::Pulling);
    EXPECT_EQ(w.header->statusLabel()->text(), QStringLiteral("松开立即刷新"));
    w.h.release({160, 260});
    w.h.advance(1000);
    EXPECT_EQ(w.source.triggers, 1);
    EXPECT_EQ(w.header->state(), PullRefreshHeaderView::State::Loading);
    EXPECT_TRUE(w.header->activityView()->isAnimating());
    EXPECT_NEAR(w.table->contentOffset().y(), -PullRefreshHeaderView::kLoadingInset, 1);
    // Pulled again while loading: no second load.
    w.pull(160);
    w.h.advance(1000);
    EXPECT_EQ(w.source.triggers, 1);

    w.source.loading = false;
    w.header->dataSourceDidFinishedLoading(w.table);
    w.h.advance(1000);
    EXPECT_EQ(w.header->state(), PullRefreshHeaderView::State::Normal);
    EXPECT_FALSE(w.header->activityView()->isAnimating());
    EXPECT_EQ(w.table->contentInset().top, 0);
    EXPECT_EQ(w.table->contentOffset().y(), 0);
}

TEST(PullRefreshHeader, ALoadStartedByHandShowsTheHeaderAndAsksTheSource)
{
    PullWorld w;
    w.header->startLoading();
    w.h.advance(1000);
    EXPECT_EQ(w.source.triggers, 1);
    EXPECT_EQ(w.header->statusLabel()->text(), QStringLiteral("正在刷新…"));
    EXPECT_NEAR(w.table->contentOffset().y(), -PullRefreshHeaderView::kLoadingInset, 1);
    // The header is drawn where the list left room for it.
    const QImage shot = w.h.grab();
    const QRectF label = w.header->statusLabel()->frame().translated(w.header->frame().topLeft());
    EXPECT_GT(label.top(), 0);
    EXPECT_GT(UiHarness::share(shot, QRectF(0, 2, 320, 10), QColor(226, 231, 237)), 0.9);
    w.header->dataSourceDidFinishedLoading(w.table);
    w.h.advance(1000);
    EXPECT_EQ(w.table->contentOffset().y(), 0);
}
