#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/PavoAdView.h"
#include "platform/AlertPresenter.h"
#include "platform/Scheduler.h"
#include "screens/recharge/list/RechargeListFlow.h"
#include "screens/recharge/shared/MoneyInfoNode.h"
#include "screens/recharge/store/IAPHelper.h"
#include "screens/recharge/store/StorePurchaseFlow.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

#include <QMap>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}

class RechargeSelectPayTypeViewController;

// The recharge tab (tab 2), one for the process: the brand's prepaid card and the server's
// goods, one row each, under a daily tip, the recharge ad strip and a running promotion
// line. A store goods ("apple") is bought from the application store here (the balance gate,
// the store's products, the payment, its outcome); any other goods leads to the pay types,
// the card row to the brand-card screen.
class RechargeListViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public IAPHelperProtocal,
                                   public AlertDelegate {
public:
    static constexpr double kHeaderWidth = style::windowWidth;
    static constexpr double kAdStripHeight = 150;
    static constexpr double kPromotionHeight = 40;
    static constexpr double kPromotionSeconds = 20;
    static constexpr qint64 kPromotionTickMs = 40;
    static constexpr double kTipSlideSeconds = 1.0;
    static constexpr double kSectionGap = 10;

    RechargeListViewController();
    ~RechargeListViewController() override;
    // The one screen of the process.
    static std::shared_ptr<RechargeListViewController> sharedInstance();

    // A new goods list was stored.
    void ReloadView();
    // An ad link of type "1": recharge the advertised goods.
    void buildAndRunAdViewRecharge(const QVariantMap& goods);

    // Makes a goods the current choice and acts on it.
    void doSomethingWithListNode(const std::shared_ptr<RechargeCellNode>& node);
    void goAdWebAction();
    void doGoWebAction() { goAdWebAction(); }
    void goSelectPayTypeAction();
    void goMoreMoneyAction();
    void scrollLabelDisMissAction() { doMissTipAction(); }
    void doMissTipAction();

    // ---- the store purchase ----
    // A store goods is bought here: true when the choice was taken. While a purchase is under
    // way the table takes no taps and a new goods list waits (setPaymentUnderWay).
    static constexpr int kProductsFailedTag = 111;
    bool startStorePurchase(const MoneyInfoNode& choice);
    void requstBalanceInfo();
    void receiveBalanceInfo(const QVariantMap& reply);
    void buyProductWithMoneyStr(const QString& price);
    void serverStateFailTip();
    void trueBuyProductWithMoneyStr(const QString& price);
    void realy_buyProductWithMoneyStr(const QString& price);
    void transactionStatePurchasing();
    void getProductsWithResultSuccess(bool success, const StoreError& error) override;
    void productsRequestFailedWithErro(const StoreError& error);
    void alertClickedButtonAtIndex(int tag, int buttonIndex) override;
    int serverStateType() const { return gate_.state(); }
    QString appBuyMoney() const { return appBuyMoney_; }
    int requestCount() const { return requestCount_; }
    void setPaymentUnderWay(bool on);
    bool isPaymentUnderWay() const { return paymentUnderWay_; }

    const MoneyInfoNode& seletedMoneyInfo() const { return seletedMoneyInfo_; }
    const QMap<QString, QString>& appProductIDArray() const { return appProductIDArray_; }
    const RechargeListFlow::Goods& drawnGoods() const { return goods_.goods(); }
    RechargeSelectPayTypeViewController* selectPayTypeViewController() const { return selectPayType_.get(); }
    bool isTipShowing() const;
    bool isTipTimerRunning() const { return tipMissTimer_ != 0; }
    bool isPromotionRunning() const { return promotionTimer_ != 0; }

    ui::ScrollView* mainScrollView() const { return mainScrollView_; }
    ui::TableView* listTableView() const { return listTableView_; }
    ui::View* tipScrollLabelBg() const { return tipScrollLabelBg_; }
    ui::Label* tipScrollLabel() const { return tipScrollLabel_; }
    ui::Button* tipLabelMissButton() const { return tipLabelMissButton_; }
    ui::Button* goAdwebButton() const { return goAdwebButton_; }
    ui::ImageView* tipGoReachargeBg() const { return tipGoReachargeBg_; }
    PavoAdView* adView() const { return adView_; }
    ui::Label* showLabel() const { return showLabel_; }
    // The promotion line's bar as a control: the offers of the promotion (goMoreMoneyAction).
    ui::Button* moreMoneyButton() const;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForFooterInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void showAdButton();
    void showDailyTip();
    void layoutTable();
    void buildTableHeader();
    void runPromotionLine();
    void stopPromotionLine();
    void openBrandCard();
    void openPayTypes();

    void observeStorePurchase();
    void dropAlert();
    void giveUpPurchase();
    void productPurchased(const QVariantMap& info);
    void productPurchaseFailed(const QVariantMap& info);
    void successRecharge(const QVariantMap& info);
    void failRecharge(const QVariantMap& info);

    MoneyInfoNode seletedMoneyInfo_;
    StorePurchaseFlow::BalanceGate gate_;
    QString appBuyMoney_;
    int requestCount_ = 0;
    std::shared_ptr<ProgressAlert> allert_;
    bool awaitingCredit_ = false;
    std::shared_ptr<bool> storeAlive_ = std::make_shared<bool>(true);
    QMap<QString, QString> appProductIDArray_;
    RechargeListFlow::DrawnGoods goods_;
    std::shared_ptr<RechargeSelectPayTypeViewController> selectPayType_;
    bool paymentUnderWay_ = false;
    bool isNeedNavigationBar_ = false;
    TimerId tipMissTimer_ = 0;
    TimerId promotionTimer_ = 0;

    ui::ScrollView* mainScrollView_ = nullptr;
    ui::TableView* listTableView_ = nullptr;
    ui::View* tipScrollLabelBg_ = nullptr;
    ui::Label* tipScrollLabel_ = nullptr;
    ui::ImageView* tipGoReachargeBg_ = nullptr;
    ui::Label* tipGoReachargeLabel_ = nullptr;
    ui::Button* goAdwebButton_ = nullptr;
    // The recommended goods' panel: kept hidden (a layout may show it).
    ui::View* recommadView_ = nullptr;
    ui::ImageView* recommadBg_ = nullptr;
    ui::Label* recommadTextLabel_ = nullptr;
    ui::Label* recommadSmallTextLabel_ = nullptr;
    ui::Button* recommadButton_ = nullptr;
    ui::Button* recommadBigButton_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    ui::Button* tipLabelMissButton_ = nullptr;
    QPointer<PavoAdView> adView_;
    QPointer<ui::Label> showLabel_;
    QPointer<ui::Button> moreMoneyButton_;
};
