#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/recharge/balance/BalanceFlow.h"

#include <QVariantList>

#include <memory>

class MenuTable;
namespace ui {
class Button;
class Label;
class TableView;
class View;
} // namespace ui

// The balance (page 504): account, bound phone, balance, validity, VIP validity, and the
// rows that open the packages and the coupons. Every appearance asks for the wallet
// (request type 11); the rows are rebuilt from every wallet reply, whoever asked (the
// recharge tab asks too). By the packaged flags it also offers the tariff in the bar, the
// account-detail and call-cost pages (the latter behind the privacy code when the account
// set one) and the server's payment tip, which leads to the recharge tab like the recharge
// button. The account's pages carry the enciphered password in their address: they open
// only in the client's own web screen.
class QueryBalanceViewController : public BaseViewController {
public:
    static constexpr int kAccountDetailTag = 1100;
    static constexpr int kCheckCostTag = 1101;
    static constexpr double kRowHeight = 40;
    static constexpr double kHeaderHeight = 10;
    static constexpr double kFooterHeight = 1;
    static constexpr double kFooterViewHeight = 110;
    static constexpr char kTariffButtonTitle[] = "资费";
    static constexpr int kRechargeTab = 2;

    QueryBalanceViewController();
    ~QueryBalanceViewController() override;

    // Rebuilds the rows from a wallet reply (nothing for a reply without "result" or a
    // server failure).
    void refreshView(const QVariantMap& reply);
    void showTrafficInfoViewController();
    // The footer buttons, by tag.
    void showWebViewVithTag(int tag);
    // The privacy code's verdict: on YES the code screen goes and the call costs open.
    void verifyPwdDidFinish(bool success, ui::ViewController* view);
    void clickCharge();
    void goRechargeView();

    // Outlets and parts, for tests.
    ui::TableView* queryBalanceTableView() const { return queryBalanceTableView_; }
    ui::Button* chargeBtn() const { return chargeBtn_; }
    ui::Button* accountDetailButton() const { return accountDetailButton_; }
    ui::Button* checkCostButton() const { return checkCostButton_; }
    ui::Button* favirationButton() const { return favirationButton_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    ui::Button* tariffButton() const;
    const QVariantList& monthBagArray() const { return monthBagArray_; }
    const QVariantList& couponArray() const { return couponArray_; }
    const BalanceFlow::Flags& flags() const { return flags_; }
    // The rows shown, in order.
    QList<BalanceFlow::RowText> rows() const;
    int requestsSent() const { return requestsSent_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showRows(const QList<BalanceFlow::RowText>& rows);
    void buildFooter();
    void openMonthBag(const QVariantList& entries, int type);
    void push(const std::shared_ptr<ui::ViewController>& screen, bool animated = true);
    void openCallCosts();
    void selectRechargeTab();

    BalanceFlow::Flags flags_;
    QVariantList monthBagArray_, couponArray_;
    std::unique_ptr<MenuTable> menu_;
    int requestsSent_ = 0;

    ui::TableView* queryBalanceTableView_ = nullptr;
    ui::Button* chargeBtn_ = nullptr;
    ui::Button* accountDetailButton_ = nullptr;
    ui::Button* checkCostButton_ = nullptr;
    ui::Button* favirationButton_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
};
