#pragma once

#include "app/navigation/BaseViewController.h"
#include "core/DialExplainObj.h"
#include "ui/TableView.h"

class DialTipsView;

// The list of dial notices: a banner on top, one row per notice with its title, time and
// text. It shows what its owner sets before it loads.
class NoticeViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 105;

    NoticeViewController();
    ~NoticeViewController() override;

    QList<DialExplainObjPtr> noticeDataList() const { return noticeDataList_; }
    void setNoticeDataList(const QList<DialExplainObjPtr>& list);
    ui::TableView* noticeTable() const { return noticeTable_; }
    DialTipsView* noticeNotifyView() const { return noticeNotifyView_; }

    // Back to the screen below, sliding in from the left.
    void backToPreController();

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    QList<DialExplainObjPtr> noticeDataList_;
    ui::TableView* noticeTable_ = nullptr;
    DialTipsView* noticeNotifyView_ = nullptr;
};
