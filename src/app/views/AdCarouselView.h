#pragma once

#include "core/PavoAdInfoObj.h"
#include "platform/Scheduler.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"
#include "ui/Weak.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class AdCarouselView;
class AdCarouselItemView;
class AdPageControl;
namespace ui {
class Button;
class ImageView;
}

// Told whenever the carousel rebuilt itself or took in one more ad (on the main thread).
class AdCarouselViewDelegate : public ui::Referent {
public:
    virtual ~AdCarouselViewDelegate() = default;
    virtual void AdCarouselViewDataChanged(AdCarouselView* carousel) = 0;
};

class AdCarouselItemDelegate : public ui::Referent {
public:
    virtual ~AdCarouselItemDelegate() = default;
    virtual void itemClicked(AdCarouselItemView* item) = 0;
    // The pointer went down on the page, and let go again (a tap, or a drag's end).
    virtual void itemPressed(AdCarouselItemView*) {}
    virtual void itemReleased(AdCarouselItemView*) {}
};

// The pictures of the ad views: stored image files and downloaded bytes, read with their
// size checked first, and kept no larger than the view shows them.
class AdImages {
public:
    static constexpr int kMaxSide = 4096;
    // Null when the bytes are no picture, or one of more than kMaxSide pixels a side.
    static ui::Image fromData(const QByteArray& bytes, const QSizeF& viewSize);
    static ui::Image fromFile(const QString& path, const QSizeF& viewSize);
};

// One page of a carousel: the ad's picture and a transparent control over it. A tap is the
// page's where the pointer went down: let go on the carousel after the page moved from under
// it (the carousel turned), it still counts for this page.
class AdCarouselItemView : public ui::View {
public:
    static constexpr const char* kPlaceholderImage = "play_top.png";

    explicit AdCarouselItemView(const QRectF& frame, QWidget* parent = nullptr);
    ~AdCarouselItemView() override;

    // Shows the stored picture of the key (the placeholder when the file is no picture), or
    // asks for the download and shows nothing until it arrives. Empty texts change nothing.
    void setImageKey(const QString& key, const QString& url);
    QString imageKey() const { return imgKey_; }
    QString imageUrl() const { return imgUrl_; }
    ui::ImageView* adImageView() const { return adImageView_; }
    ui::Button* tapControl() const { return tap_; }

    void setDelegate(AdCarouselItemDelegate* delegate) { delegate_ = delegate; }
    AdCarouselItemDelegate* delegate() const { return delegate_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void imageDataChanged(const QString& key, const QByteArray& data);

    QString imgKey_, imgUrl_;
    ui::ImageView* adImageView_ = nullptr;
    ui::Button* tap_ = nullptr;
    ui::Weak<AdCarouselItemDelegate> delegate_;
    // Work posted to the main thread runs only while the page lives.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The paging ad banner of one ad slot. It shows the slot's ads whose pictures are stored,
// one per page, pages on by itself every 2 s (display modes 1 and 2), snaps to a page after
// a drag, and on a tap follows the ad: target type 0 through the application delegate's
// "adspace" links, 1 and 2 through its page router with the ad's name as title.
//
// It keeps itself current: a new ad list ("kNotificationAdListInfoFinish") rebuilds it, and
// an ad whose picture arrives ("kNotificationAdImageFinish", on the downloader's thread) is
// added as a page on the main thread; the downloader never waits for the main thread. With
// no ads it is hidden. Main thread only.
//
// Display modes: 0 pages side by side, no timer; 1 one page replaced by the next every
// 2 s, no dots; 2 pages side by side scrolled on every 2 s (every embedding screen).
class AdCarouselView : public ui::View, public AdCarouselItemDelegate, public ui::ScrollViewDelegate {
public:
    static constexpr qint64 kPageIntervalMs = 2000;
    static constexpr int kFirstPageTag = 1001;

    AdCarouselView(const QString& adType, const QRectF& frame, int showType, AdCarouselViewDelegate* delegate,
                   QWidget* parent = nullptr);
    ~AdCarouselView() override;

    // Ads to show and the feature switch "kShowHiddenFunction" on.
    bool isCanShowAd() const;
    // Builds the whole carousel anew from the store and tells the delegate.
    void refresh();
    void refreshWithAdType(const QString& adType);

    QList<std::shared_ptr<PavoAdInfoObj>> adCarouselList() const { return adCarouselList_; }
    void setAdCarouselList(const QList<std::shared_ptr<PavoAdInfoObj>>& list) { adCarouselList_ = list; }
    AdCarouselViewDelegate* delegate() const { return adDelegate_; }
    // Not owned; one that is gone is not called.
    void setDelegate(AdCarouselViewDelegate* delegate) { adDelegate_ = delegate; }
    QString adType() const { return adType_; }
    int adShowType() const { return adShowType_; }
    int curSelectedIndex() const { return curSelectedIndex_; }
    bool isTimerRunning() const { return adCarouselTimer_ != 0; }
    ui::ScrollView* scrollView() const { return adScrollView_; }
    AdPageControl* pageControl() const { return pageControl_; }
    // The page view of an index (tag 1001 + index), or null.
    AdCarouselItemView* pageAt(int index) const;

    // The usage event of a tap on an ad of a slot; empty for slots that log none.
    static QString clickEventForAdType(const QString& adType);

    // AdCarouselItemDelegate: a page held under the pointer does not turn away.
    void itemClicked(AdCarouselItemView* item) override;
    void itemPressed(AdCarouselItemView* item) override;
    void itemReleased(AdCarouselItemView* item) override;
    // ScrollViewDelegate: a drag that ends snaps to a page.
    void scrollViewWillBeginDragging(ui::ScrollView* sv) override;
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* sv) override;

    // The page dots were touched: one page on, whichever dot it was.
    void adPageValueChanged();
    // One tick of the page timer.
    void adCarouselChanged();
    // The ad with this id of the slot got its picture: it joins as the last page.
    void newAddComeInMain(const QString& adId);

private:
    QList<std::shared_ptr<PavoAdInfoObj>> createCarouselData();
    void createCarouselView();
    void clearPages();
    AdCarouselItemView* addPage(int index, const QRectF& frame);
    void placePageControl();
    void scrollViewChanged();
    void newAddJioned(const QString& imageKey);
    void startCarouselTimer();
    void stopCarsouselTimer();
    void tellDelegate();
    double pageWidth() const { return frame().width(); }

    QString adType_;
    int adShowType_ = 2;
    ui::Weak<AdCarouselViewDelegate> adDelegate_;
    QList<std::shared_ptr<PavoAdInfoObj>> adCarouselList_;
    ui::ScrollView* adScrollView_ = nullptr;
    AdPageControl* pageControl_ = nullptr;
    int curSelectedIndex_ = 0;
    TimerId adCarouselTimer_ = 0;
    bool held_ = false;  // a page is under a pressed pointer
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
