#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "screens/recharge/cards/CardFlow.h"
#include "screens/recharge/payment/PayTypeFlow.h"
#include "screens/recharge/shared/MoneyInfoNode.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QPointer>

namespace ui {
class Label;
class ScrollView;
class View;
class ImageView;
}

// Recharge with the prepaid cards of a mobile operator (pay kinds "701" to "703"): a card
// number and password per card, sent with request 30; each accepted card counts 100
// towards the goods, so one goods may take several cards, and the form closes itself once
// the goods is covered. Numbers are shown in groups of four.
class RechargeInPutViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TextFieldDelegate {
public:
    static constexpr int kSuccessTag = 1000;
    static constexpr int kInputTag = 1;
    static constexpr double kFieldRowHeight = 40;
    static constexpr double kErrorSeconds = 2.0;

    RechargeInPutViewController();

    // The choice (pay code, kind and type, goods amount and id); what was paid so far
    // comes from the stored "kNowPayMoneyString".
    void setContentInfo(const MoneyInfoNode& info);
    const MoneyInfoNode& moneyInfoObject() const { return moneyInfoObject_; }
    int iIntRechargeMoney() const { return payment_.goods(); }
    int iIntRechargeMoneyCount() const { return payment_.paid(); }

    void payAction();
    void RequestNetStart();
    void textFieldDidChange(ui::TextField* field);
    bool textFieldShouldReturn(ui::TextField* field) override;

    ui::TextField* cardTextField() const { return cardTextField_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    ui::Label* cardTipLabel() const { return cardTipLabel_; }
    ui::Label* pwdTipLabel() const { return pwdTipLabel_; }
    ui::Label* bottomtipLabel() const { return bottomtipLabel_; }
    ui::TableView* cardTableView() const { return cardTableView_; }
    ui::TableView* pwdtableView() const { return pwdtableView_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    QWidget* okButton() const { return okButton_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Table: one field a table.
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void receiveUnAppRechargeData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void refreshCounters();
    void refreshProgress();
    void showSuccessBox();
    void showInputMessage(const QString& key);
    ui::TextField* makeField();

    MoneyInfoNode moneyInfoObject_;
    CardFlow::CardPayment payment_{0, 0};
    ScreenRequest cardRequest_{PayTypeFlow::kOrderRequestType};

    QPointer<ui::TextField> cardTextField_;
    QPointer<ui::TextField> pwdTextField_;
    QPointer<QWidget> okButton_;
    ui::ScrollView* scrollView_ = nullptr;
    ui::ImageView* bgView_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    ui::Label* cardTipLabel_ = nullptr;
    ui::Label* pwdTipLabel_ = nullptr;
    ui::Label* bottomtipLabel_ = nullptr;
    ui::TableView* cardTableView_ = nullptr;
    ui::TableView* pwdtableView_ = nullptr;
};
