#pragma once

#include "app/navigation/BaseViewController.h"
#include "contact/RecordMegerNode.h"
#include "screens/calling/CallingLinkKeys.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"
#include "ui/Weak.h"

#include <QPointer>

namespace ui {
class ImageView;
}

// What the call log tells its host (the dial screen).
class CallListDelegate : public ui::Referent {
public:
    virtual ~CallListDelegate() = default;
    // The subscriber ended a drag on the log.
    virtual void scrollviewChange() {}
    // The log left editing by itself (its last row deleted, or cleared), so that the host's
    // edit buttons follow.
    virtual void callListEditingEnded() {}
};

// The call log of the dial tab: the calls merged into one row per contact or number, newest
// first, with the call count, the number, the time of the last call and the number's
// region. A tap calls the row's number again; the detail button opens the contact detail
// screen; rows are deleted one by one in editing mode or all at once. The log reloads
// itself whenever a call record is written or the address book is reloaded. Its host places
// its view and drives editing and clearing.
class CallListViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::ActionSheetDelegate {
public:
    static constexpr int kClearSheetTag = 2001;
    // The empty log's picture is drawn smaller to stand whole, down to this share of its size.
    static constexpr double kLeastEmptyPictureScale = 0.6;

    CallListViewController();
    ~CallListViewController() override;

    ui::TableView* callListTable() const { return callListTable_; }
    ui::TableView* oparetorTable() const { return oparetorTable_; }
    ui::ImageView* tipsView() const { return tipsView_; }
    void setCallListDelegate(CallListDelegate* d) { callListDelegate_ = d; }
    QList<RecordMegerNodePtr> callListData() const { return callListData_; }

    // Toggles the editing mode of the record table.
    void callListEdit();
    // Asks whether to clear the whole log.
    void callListClear();
    // Reloads the log (on the main thread).
    void callRecordDataChanged();
    // What of the log's view is not covered by its host's views (the dial plate, the ad
    // strip), in the view's points; null: all of it. The empty log's picture stands whole in
    // it, centred, or is not shown.
    void setVisibleArea(const QRectF& area);

    // The time text of a record date text: "09:05" today, "03月03日" this year, "2013" before.
    static QString callRecordTimeWithDateString(const QString& dateText);
    // The region text of a number (the unknown-region text when there is none).
    static QString attributionText(const QString& phone);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void bindLayout(ui::LayoutBindings& bindings) override;

    // Tables
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void commitEditingStyle(ui::TableView* table, ui::CellEditingStyle style, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool willDecelerate) override;
    // Clear sheet
    void actionSheetClickedButtonAtIndex(ui::ActionSheet* sheet, int buttonIndex) override;

private:
    void reloadCallList();
    void showEmptyState();
    void placeEmptyPicture();
    void deleteRow(int row);
    void adCarouselDataChanged();
    bool carouselCanShow() const;

    ui::TableView* callListTable_ = nullptr;
    ui::TableView* oparetorTable_ = nullptr;
    ui::ImageView* tipsView_ = nullptr;
    QList<RecordMegerNodePtr> callListData_;
    ui::Weak<CallListDelegate> callListDelegate_;
    callingLinks::AdCarousel adCarousel_;
    QPointer<QWidget> adFooter_;  // the ad table's footer that holds the carousel
    ui::View* parking_ = nullptr;  // holds the carousel while it is not the footer
    QRectF visibleArea_;
};
