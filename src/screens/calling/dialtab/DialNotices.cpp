/*
 * Decides when the notice pop-up replaces the empty call log, and builds it on first need. refresh
 * is the one place that shows, hides or rebuilds it; the event filter calls it when the log's
 * empty picture appears or disappears. It compares the notices' archives with those last shown, so
 * repeated calls leave an unchanged pop-up alone. Taps and drags come back through the delegate
 * methods and act on the dial screen.
 */
#include "screens/calling/dialtab/DialNotices.h"

#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

#include <QEvent>

using namespace ui;

// The log's view must be loaded by now for its empty picture to be watched; otherwise the pop-up
// changes only when refresh is called directly.
DialNotices::DialNotices(DialViewController& dial) : dial_(dial)
{
    const auto log = dial_.myCallListController();
    if (log && log->isViewLoaded() && log->tipsView())
        log->tipsView()->installEventFilter(this);
}

bool DialNotices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        refresh();
    // The base class returns false, so the event still reaches the watched view.
    return QObject::eventFilter(watched, event);
}

DialNotices::~DialNotices() = default;

// Both conditions must hold: one typed key or one call record is enough to put the pop-up away,
// and so is a missing log controller.
bool DialNotices::wanted() const
{
    const auto log = dial_.myCallListController();
    return dial_.t9pushKeyStr().isEmpty() && log && log->callListData().isEmpty();
}

bool DialNotices::isShown() const { return explainView_ && !explainView_->isHidden(); }

void DialNotices::refresh()
{
    if (!dial_.isViewLoaded() || !dial_.myDialView())
        return;
    // The stored notices are read only when they may show (not on every key typed).
    const QList<DialExplainObjPtr> notices = wanted() ? DialExplainObj::assistantNotices() : QList<DialExplainObjPtr>{};
    // Empty both when the pop-up is not wanted and when the account has no stored notices.
    if (notices.isEmpty()) {
        if (explainView_ && !explainView_->isHidden()) {
            // The cards' picture alone is 0.9 MB drawn; they are built anew when it shows again.
            explainView_->setHidden(true);
            explainView_->clearOldViews();
        }
        return;
    }
    if (!explainView_) {
        View* area = dial_.myDialView();
        const auto log = dial_.myCallListController();
        // In the log's place: below the plate's ad strip when that shows.
        const QRectF frame = log && log->isViewLoaded() ? QRectF(log->view()->geometry()) : area->bounds();
        explainView_ = new DialExplainView(frame);
        explainView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        explainView_->setBackgroundColor(style::groupedBackground.color());
        explainView_->setDelegate(this);
        if (log && log->isViewLoaded())
            area->insertSubviewAbove(explainView_, log->view());
        else
            area->insertSubviewBelow(explainView_, dial_.contactSeacrchTable());
    }
    // Compared by content, since the notices are read afresh on each call and their pointers say
    // nothing about a change.
    QList<QByteArray> archives;
    for (const auto& n : notices)
        archives << n->archived();
    // Must be read before the view is unhidden: hiding cleared the cards, so a return from hidden
    // always needs a new layout even with equal archives.
    const bool wasHidden = explainView_->isHidden();
    explainView_->setHidden(false);
    // The banner of a new account's offer comes with its sign-in, after the notices showed.
    const bool bannerChanged = ThirtyMinutesTimerView::canShowTirtyMinutesInfo() != (explainView_->banner() != nullptr);
    if (wasHidden || archives != shown_ || explainView_->cards().isEmpty() || bannerChanged) {
        shown_ = archives;
        explainView_->showWithStyle(0, notices, this);
        // Has to follow showWithStyle, which creates the strip under the first card; the list is
        // not empty here, so the strip exists.
        explainView_->dialCommonView()->setModelViewControler(&dial_);
    }
}

// Whichever card was tapped, the notice list receives all the notices on the pop-up.
void DialNotices::clickedAtIndex(int, const DialExplainObjPtr&)
{
    NavigationController* nav = dial_.navigationController();
    if (!nav)
        return;
    auto list = std::make_shared<NoticeViewController>();
    list->setNoticeDataList(explainView_ ? explainView_->explainDataList() : QList<DialExplainObjPtr>{});
    nav->pushViewController(list, true);
}

void DialNotices::scrollViewWillBeginDragging(ScrollView*)
{
    if (dial_.isDialPlateShown())
        dial_.showDialPlate(false);
}
