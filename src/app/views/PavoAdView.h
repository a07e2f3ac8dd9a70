#pragma once

#include "core/PavoAdInfoObj.h"
#include "platform/Scheduler.h"
#include "ui/TableView.h"

#include <QList>

#include <memory>

namespace ui {
class PageControl;
class ScrollView;
}

// The ad strip of the dial pad ("000001"), the recharge list ("200001") and the More tab
// ("300001"): a one-row table whose row pages through the slot's ads, one picture per page,
// turning to the next every 3 s; a tap follows the ad like the carousel does (target type 0
// through the application delegate's "adspace" links, others through its page router).
// Its ads are those the store holds at creation; it observes nothing and downloads nothing
// (an ad without a stored picture is a blank page that still follows its target). Pages,
// the scrolled positions and the page dots all use the strip's own width.
class PavoAdView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr qint64 kPageIntervalMs = 3000;
    static constexpr double kRefreshedHeight = 60;

    PavoAdView(const QRectF& frame, const QString& adType, QWidget* parent = nullptr);
    ~PavoAdView() override;

    bool hasData() const { return hasData_; }
    QString adType() const { return adType_; }
    void setAdType(const QString& adType) { adType_ = adType; }
    // Loads the slot's ads again (the strip becomes 60 points high).
    void refreshData();

    QList<std::shared_ptr<PavoAdInfoObj>> adInfoList() const { return adInfoList_; }
    ui::TableView* adTable() const { return adTable_; }
    ui::ScrollView* imageScrollView() const { return imageScrollView_; }
    ui::PageControl* pageIndicator() const { return page_; }
    int timeCount() const { return timeCount_; }
    bool isTimerRunning() const { return adTimer_ != 0; }
    double pageWidth() const { return adTable_->frame().width(); }

    // One tick of the page timer.
    void scrollTimer();
    // A tap on the picture of the ad at an index.
    void click(int index);

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* sv) override;

private:
    void loadAds();
    void buildRow(ui::TableViewCell* cell);
    void follow(const PavoAdInfoObj& ad);
    void stopTimer();

    QString adType_;
    QList<std::shared_ptr<PavoAdInfoObj>> adInfoList_;
    bool hasData_ = false;
    ui::TableView* adTable_ = nullptr;
    ui::ScrollView* imageScrollView_ = nullptr;
    ui::PageControl* page_ = nullptr;
    int timeCount_ = 0;
    TimerId adTimer_ = 0;
};
