#pragma once

#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QDateTime>
#include <QPointer>

namespace ui {

class ActivityIndicator;
class Label;
class PullRefreshHeaderView;
class ScrollView;

class PullRefreshHeaderDelegate : public Referent {
public:
    virtual ~PullRefreshHeaderDelegate() = default;
    // The list was pulled past the header and let go (or a load was started by hand).
    virtual void pullRefreshHeaderDidTriggerRefresh(PullRefreshHeaderView* header) = 0;
    // Whether the list's source is loading now (no new load starts meanwhile).
    virtual bool pullRefreshHeaderDataSourceIsLoading(PullRefreshHeaderView* header) = 0;
    // When the list was last brought up to date (invalid: never).
    virtual QDateTime pullRefreshHeaderDataSourceLastUpdated(PullRefreshHeaderView* header)
    {
        (void)header;
        return {};
    }
};

// The header above a list that refreshes it: pulling the list down past the top shows it
// ("下拉可以刷新", and past kTriggerDistance "松开立即刷新"), letting go there starts a load
// ("正在刷新…" with a spinner, the list held kLoadingInset points down) until the source
// says it has finished. It lies on the list's own view above the content, as tall as the
// list, its texts at its foot. The screen forwards the list's scroll and end-of-drag
// events to it.
class PullRefreshHeaderView : public View {
public:
    static constexpr double kTriggerDistance = 65;
    static constexpr double kLoadingInset = 60;
    enum class State { Normal, Pulling, Loading };

    PullRefreshHeaderView(const QRectF& frame, PullRefreshHeaderDelegate* delegate);

    // Puts the header on `list`, above its content (it follows the content from then on).
    void attachTo(ScrollView* list);
    void setDelegate(PullRefreshHeaderDelegate* d) { delegate_ = d; }

    // Shows when the source was last brought up to date.
    void refreshLastUpdatedDate();
    State state() const { return state_; }
    // The look of a state, without starting or ending anything ("show the loading state").
    void setState(State state);
    // Starts a load as a pull would: the loading state, the list held down, the delegate's
    // trigger.
    void startLoading();

    // The list's events.
    void scrollViewDidScroll(ScrollView* list);
    void scrollViewDidEndDragging(ScrollView* list);
    // The source finished: the list goes back up, the header to its normal state.
    void dataSourceDidFinishedLoading(ScrollView* list);

    Label* statusLabel() const { return status_; }
    Label* lastUpdatedLabel() const { return lastUpdated_; }
    ActivityIndicator* activityView() const { return activity_; }

    // "最后更新：yyyy-MM-dd HH:mm"; "最后更新：无" for never.
    static QString lastUpdatedText(const QDateTime& when);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void place();
    void setInsetTop(double top, bool animated);
    QPointer<ScrollView> list_;
    Weak<PullRefreshHeaderDelegate> delegate_;
    State state_ = State::Normal;
    Label* status_ = nullptr;
    Label* lastUpdated_ = nullptr;
    ActivityIndicator* activity_ = nullptr;
};

} // namespace ui
