#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

namespace ui {

class ScrollView;

// What a scroll view tells as it moves. Dragging is the user's drag; decelerating the
// glide (or the page settling) after a drag lets go.
class ScrollViewDelegate : public Referent {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* sv) { (void)sv; }
    virtual void scrollViewWillBeginDragging(ScrollView* sv) { (void)sv; }
    virtual void scrollViewDidEndDragging(ScrollView* sv, bool willDecelerate) { (void)sv, (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(ScrollView* sv) { (void)sv; }
    virtual void scrollViewDidEndDecelerating(ScrollView* sv) { (void)sv; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* sv) { (void)sv; }
};

// A view whose subviews lie on a content plane of `contentSize`, shown from
// `contentOffset`. A mouse drag anywhere on it (also starting on a button inside, which
// then is not pressed) scrolls along the axes the content overflows, with the handset's
// rubber band at the edges and a glide after a quick release; with paging the release
// settles on the nearest page. The wheel scrolls too (with paging, a page per notch or per
// stroke of a touchpad); Shift turns a vertical wheel sideways, and a vertical wheel over a
// view that moves only sideways (a carousel row) scrolls the list around it. Glides and
// settling run on the Scheduler, so tests drive whole drags with virtual time.
class ScrollView : public ViewBase<QWidget> {
public:
    explicit ScrollView(QWidget* parent = nullptr);
    explicit ScrollView(const QRectF& frame, QWidget* parent = nullptr);
    ~ScrollView() override;

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const { return offset_; }
    void setContentOffset(const QPointF& offset) { setContentOffset(offset, false); }
    // Animated: 0.3 s, then scrollViewDidEndScrollingAnimation.
    void setContentOffset(const QPointF& offset, bool animated);
    void scrollRectToVisible(const QRectF& rect, bool animated);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    // The wheel turns whole pages as with paging, while drags are left to the owner (a
    // carousel that snaps by itself when a drag ends).
    bool wheelTurnsPages() const { return paging_ || wheelPages_; }
    void setWheelTurnsPages(bool on) { wheelPages_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceV_ = on; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceH_ = on; }
    bool showsVerticalScrollIndicator() const { return showV_; }
    void setShowsVerticalScrollIndicator(bool on) { showV_ = on; }
    bool showsHorizontalScrollIndicator() const { return showH_; }
    void setShowsHorizontalScrollIndicator(bool on) { showH_ = on; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }
    ScrollViewDelegate* delegate() const { return delegate_; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // The largest offset the content allows.
    QPointF maximumOffset() const;
    QPointF minimumOffset() const;

    QWidget* contentContainer() const override { return content_; }
    QVariant presentationValue(Property p) const override;
    void applyPresentation(Property p, const QVariant& value) override;
    void layoutSubviews() override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    // Moves the content plane; subclasses (tables) place their rows after it.
    virtual void contentOffsetChanged() {}
    // A drag took over the touch: whatever the press started (a highlighted row) is off.
    virtual void touchTakenByDrag() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void applyOffset(const QPointF& offset, bool tell);
    void placeContent();
    QPointF clamp(const QPointF& p) const;
    QPointF rubberBand(const QPointF& p) const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    bool overflowsVertically() const;
    // A list around this view moves up and down (it takes a vertical wheel).
    bool scrollerAboveMovesVertically() const;
    void turnPagesByWheel(QWheelEvent* e, const QPointF& delta, bool pixels);
    void endDrag();
    void startGlide(QPointF velocity);
    void settleTo(const QPointF& target, bool fromDrag);
    void stopMotion();
    void flashIndicators();

    ContentContainer* content_ = nullptr;
    View* indicators_ = nullptr;
    QSizeF contentSize_;
    QPointF offset_;
    EdgeInsets inset_;
    bool paging_ = false, wheelPages_ = false, scrollEnabled_ = true, bounces_ = true;
    bool alwaysBounceV_ = false, alwaysBounceH_ = false;
    bool showV_ = true, showH_ = true;
    Weak<ScrollViewDelegate> delegate_;

    // The touch.
    bool tracking_ = false, dragging_ = false, decelerating_ = false;
    QPointF pressGlobal_, lastGlobal_, dragStartOffset_;
    qint64 lastMoveMs_ = 0;
    QPointF velocity_;  // points per second
    QPointer<QWidget> pressTarget_;
    const QEvent* lastEvent_ = nullptr;
    int lastType_ = 0;
    quint64 lastStamp_ = 0;
    TimerId motion_ = 0;
    TimerId indicatorTimer_ = 0;
    bool indicatorsShown_ = false;
    bool settling_ = false;  // to a page or an edge, towards settleTarget_
    QPointF settleTarget_;

    // The wheel's travel not yet turned into a page, and the touchpad's stroke.
    double wheelTravel_ = 0;
    qint64 wheelLastMs_ = 0;
    bool strokeTurned_ = false;
    friend class ScrollIndicators;
};

} // namespace ui
