#pragma once

#include "app/navigation/BaseViewController.h"
#include "platform/FeedbackService.h"
#include "screens/more/feedback/FeedbackContactViewController.h"
#include "ui/PullRefreshHeaderView.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QDateTime>

namespace ui {
class Button;
class Label;
} // namespace ui

// The subscriber's conversation with the operator's support through the feedback service:
// the messages and replies as a chat (the support's on the left), a bar at the foot to send
// one (with the device id, account id, bound phone and the contact details entered), a
// fetch at every appearance and when the list is pulled down past the top (or F5). On its
// first display on a device a row offers to leave contact details.
class FeedbackViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextFieldDelegate,
                               public ui::PullRefreshHeaderDelegate,
                               public FeedbackDelegate,
                               public FeedbackContactDelegate {
public:
    static constexpr int kContactLabelTag = 11;

    FeedbackViewController();
    ~FeedbackViewController() override;

    ui::TableView* tableView() const { return mTableView_; }
    ui::View* toolBar() const { return mToolBar_; }
    ui::View* contactView() const { return mContactView_; }
    ui::TextField* textField() const { return mTextField_; }
    ui::Button* sendButton() const { return sendButton_; }
    ui::PullRefreshHeaderView* refreshHeader() const { return refreshHeader_; }
    const QList<QVariantMap>& feedbackData() const { return mFeedbackData_; }
    QString contactInfo() const { return mContactInfo_; }
    bool isReloading() const { return reloading_; }

    void sendFeedback();
    void updateTableView();
    void updateTextField(const QString& error);
    void scrollToBottom();
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();
    void handleSingleTap();
    // F5: a fetch as a pull would start one.
    void refresh();

    // ---- FeedbackDelegate ----
    void feedbackDidFetch(const QString& error) override;
    void feedbackDidPost(const QString& error) override;
    // ---- FeedbackContactDelegate ----
    void feedbackContactDidSave(FeedbackContactViewController* screen, const QString& text) override;
    // ---- PullRefreshHeaderDelegate ----
    void pullRefreshHeaderDidTriggerRefresh(ui::PullRefreshHeaderView* header) override;
    bool pullRefreshHeaderDataSourceIsLoading(ui::PullRefreshHeaderView* header) override;
    QDateTime pullRefreshHeaderDataSourceLastUpdated(ui::PullRefreshHeaderView* header) override;

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* sv) override;
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool willDecelerate) override;

    bool textFieldShouldReturn(ui::TextField* field) override;

private:
    void setBackgroundColor();
    void setupTableView();
    void setupToolbar();
    void setupTextField();
    void setFeedbackClient();

    ui::TableView* mTableView_ = nullptr;
    ui::View* mToolBar_ = nullptr;
    ui::View* mContactView_ = nullptr;
    ui::TextField* mTextField_ = nullptr;
    ui::Button* sendButton_ = nullptr;
    ui::PullRefreshHeaderView* refreshHeader_ = nullptr;
    FeedbackService* feedbackClient_ = nullptr;
    QList<QVariantMap> mFeedbackData_;
    // Each entry's text measured once, when the list came: rows and cells read it.
    QList<QSizeF> textSizes_;
    QString mContactInfo_;
    QDateTime lastUpdated_;
    bool reloading_ = false;
    bool shouldScrollToBottom_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
