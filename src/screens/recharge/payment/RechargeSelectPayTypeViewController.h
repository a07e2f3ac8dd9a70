#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "core/PayTypeNode.h"
#include "platform/CardPaymentPlugin.h"
#include "screens/recharge/payment/AlixPayOb.h"
#include "screens/recharge/payment/PayTypeFlow.h"
#include "screens/recharge/shared/MoneyInfoNode.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace ui {
class ImageView;
class Label;
class ScrollView;
class View;
}
class RechargeInPutViewController;

// The pay types of a goods that the store does not sell: the account, the bound phone and
// the goods, then the server's pay types. A card kind opens the operator-card form; the
// others have the server create the order (request 30) and pay it through the wallet
// program, the wallet's web page or the card network's plug-in. The recharge tab makes one
// and keeps it.
//
// A payment's web page (the wallet's, or the card network's gateway) that ends before it comes
// back (its process killed after the pay tap, say) leaves the payment open: the platform may
// have been paid. The screen then asks the platform's balance and says what it finds: how far
// the balance rose since the page opened, that no rise is seen yet, or that the balance could
// not be read; in each case the person should look at the balance before paying again.
class RechargeSelectPayTypeViewController : public BaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public ui::AlertViewDelegate,
                                            public CardPaymentPluginDelegate {
public:
    static constexpr int kNoWalletTag = 123;
    static constexpr int kNetErrorTag = 124;
    static constexpr int kSuccessTag = 1004;
    static constexpr double kRowHeight = 43;
    static constexpr double kErrorSeconds = 2.0;
    static constexpr char kOrderFailedText[] = "下单失败，请重新提交!";
    static constexpr char kPluginMissingText[] = "银联支付控件不可用，请选择其他支付方式";
    static constexpr int kPageEndedTag = 1005;
    static constexpr char kCheckingPaymentText[] = "支付页面已关闭，正在查询付款结果…";
    // The balance rose by %1 yuan to %2 since the page opened; %3 where to look at what
    // moved it. Whether this payment did, nothing the platform answers tells.
    static constexpr char kBalanceRoseAfterPageEndedText[] =
        "支付页面意外关闭，无法确认这笔付款是否到账。打开支付页面以来余额增加了%1元，当前余额%2元，"
        "可在%3核对是否为这笔付款；确认之前请勿重复付款";
    static constexpr char kBalanceDetailsPlace[] = "余额页的“账户明细”中";
    static constexpr char kBalancePlace[] = "余额页";
    static constexpr char kUnknownAfterPageEndedText[] =
        "支付页面意外关闭，暂未查到这笔付款到账。如已付款，请稍后查询余额，确认未到账前请勿重复付款";
    // The balance could not be read, as the page opened or after it ended: nothing is known.
    static constexpr char kCheckFailedAfterPageEndedText[] =
        "支付页面意外关闭，余额查询失败，无法确认这笔付款是否到账。请稍后查询余额，确认未到账前请勿重复付款";

    RechargeSelectPayTypeViewController();
    ~RechargeSelectPayTypeViewController() override;

    // The goods of the next payment (price, id, name, description); the pay type stays.
    void setSelectInfo(const MoneyInfoNode& info);
    // A pay type chosen by its row.
    void payActionViewIndex(int index);
    void AlixpayRecharge();
    void unionRechargeAction(const MoneyInfoNode& info);
    void showNetErrorAlert();

    // CardPaymentPluginDelegate
    void paymentResult(const QString& result) override;
    // The wallet program's return ("alixpayURL").
    void AlixPayRechargeFinish(const QString& url);
    // The wallet web page's return.
    void webPayFinished(const QString& result);

    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    const MoneyInfoNode& accountInfo() const { return accountInfo_; }
    QString orderNO() const { return orderNO_; }
    const QList<std::shared_ptr<PayTypeNode>>& payTypes() const { return payTypes_; }
    bool isOrderPending() const { return pending_.isWaiting(); }
    RechargeInPutViewController* payInputViewController() const { return payInput_.get(); }
    ui::Label* accountLabel() const { return accountLabel_; }
    ui::Label* phoneLabel() const { return phoneLabel_; }
    ui::Label* chooseMoneyInfoLabel() const { return chooseMoneyInfoLabel_; }
    ui::TableView* mainTableView() const { return mainTableView_; }
    ui::Label* bottomSecondLabel() const { return bottomSecondLabel_; }
    double footViewHeight() const { return footViewHeight_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForFooterInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void sendOrder(const QString& data);
    void receiveRechargeData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void requestAlixPayWithBackUrl(const QString& notifyUrl, ScreenRequest::Ending& ending);
    void requestUnionPay(const QString& bankOrderId, ScreenRequest::Ending& ending);
    void openWebPay(const QString& url, const QString& orderId);
    // The balance as a payment's page opens, and after the page ended without its return.
    void takeBalanceBefore();
    void checkPaymentOfEndedPage();
    void showRechargeSuccessBox(const QString& message = QString());
    void showAlert(int tag, const QString& title, const QString& message, const QString& button);
    QWidget* progressView();

    MoneyInfoNode accountInfo_;
    std::unique_ptr<AlixPayOb> alixPayObject_;
    QString orderNO_;
    std::shared_ptr<RechargeInPutViewController> payInput_;
    QList<std::shared_ptr<PayTypeNode>> payTypes_;
    PayTypeFlow::PendingOrder pending_;
    ScreenRequest orderRequest_{PayTypeFlow::kOrderRequestType};
    ScreenRequest balanceBefore_{PayTypeFlow::kBalanceRequestType};
    ScreenRequest balanceAfter_{PayTypeFlow::kBalanceRequestType};
    std::optional<qint64> centsBefore_;
    double footViewHeight_ = 30;

    ui::ScrollView* scrollView_ = nullptr;
    ui::View* headView_ = nullptr;
    ui::Label* accountLabel_ = nullptr;
    ui::Label* phoneLabel_ = nullptr;
    ui::Label* chooseMoneyInfoLabel_ = nullptr;
    ui::ImageView* tableViewBg_ = nullptr;
    ui::TableView* mainTableView_ = nullptr;
    QPointer<ui::Label> bottomFirstLabel_;
    QPointer<ui::Label> bottomSecondLabel_;
};
