#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "screens/more/display/DisplayPhoneFlow.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/TableView.h"

#include <optional>

// The caller-number display's switches (page 511): the service, its auto-renewal and the
// validity, as the server reports them (request 14). The summary page hands over the state
// it holds; opened otherwise (the settings page, page 511), the page asks the server itself
// when it loads, and stays empty under the failure's notice when that query fails. Each switch sends its own operation, and the
// table is drawn again from the server's answer, or from the last state the server
// reported when it refuses (or its answer cannot be read), so a refused change never leaves
// a switch where it was moved.
class DisplayPhoneViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::AlertViewDelegate {
public:
    using Operation = DisplayPhoneFlow::Operation;
    static constexpr int kConfirmAlertTag = 1;
    static constexpr int kBalanceAlertTag = 1000;
    static constexpr int kRenewAlertTag = 3000;
    static constexpr double kRowHeight = 45;
    static constexpr double kHeaderHeight = 60;

    DisplayPhoneViewController();
    ~DisplayPhoneViewController() override;

    // The state the summary page holds, handed over before the page loads: with it the
    // page draws at once and sends no query.
    void setDisplayOpeState(int status) { handed_.status = status; }
    void setDisplayRenwalState(int flag) { handed_.flag = flag; }
    void setDisplayValidTime(const QString& validTime) { handed_.validTime = validTime; }
    void setHasSearch(bool hasSearch) { hasSearch_ = hasSearch; }

    // Sends an operation behind the progress box.
    void request(Operation op);
    // The switches moved.
    void clickQDSwitch(ui::Switch* sender);
    void clickXFSwitch(ui::Switch* sender);

    // The last state the server reported (none before its first answer).
    std::optional<DisplayPhoneFlow::State> state() const { return state_; }
    ui::TableView* table() const { return table_; }
    // A request of the page is under way.
    bool isWaiting() const { return request_.isWaiting(); }
    ui::Switch* serviceSwitch();
    ui::Switch* renewalSwitch();

    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForFooterInSection(ui::TableView* table, int section) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return false; }
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void refreshView(Operation op, const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void redraw();
    void showAlert(const QString& message, int tag);
    void considerRenewal();

    ScreenRequest request_{DisplayPhoneFlow::kRequestType};
    DisplayPhoneFlow::State handed_;
    bool hasSearch_ = false;
    std::optional<DisplayPhoneFlow::State> state_;
    QList<DisplayPhoneFlow::Section> sections_;
    ui::TableView* table_ = nullptr;
};
