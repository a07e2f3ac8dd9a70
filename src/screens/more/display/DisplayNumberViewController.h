#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "screens/more/ScreenTimers.h"
#include "screens/more/display/DisplayPhoneFlow.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"

// The caller-number display's summary: the account, the bound phone and the number callees
// see now, from the stored state at once and from the server's answer (request 14) when it
// comes; its button leads to the switches with the state it holds (they then ask the server
// nothing), or without a bound phone to binding one.
class DisplayNumberViewController : public BaseViewController, public ui::AlertViewDelegate {
public:
    static constexpr int kBindAlertTag = 8888;
    static constexpr qint64 kLeaveDelayMs = 1000;

    DisplayNumberViewController();
    ~DisplayNumberViewController() override;

    void displayPhoneNumber();
    void updateView();
    int openStatus() const { return openStatus_; }
    bool isWaiting() const { return request_.isWaiting(); }

    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    ui::Label* accountLab() const { return accountLab_; }
    ui::Label* phoneLab() const { return phoneLab_; }
    ui::Label* displayPhoneLab() const { return displayPhoneLab_; }
    ui::View* displayView() const { return displayView_; }
    ui::Button* displayButton() const { return displayButton_; }
    ui::Label* tipsLab() const { return tipsLab_; }
    ui::Label* phoneShowDescLab() const { return phoneShowDescLab_; }
    ui::Label* phoneShowLab() const { return phoneShowLab_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void receiveDataForDisplayPhone(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void keep(const DisplayPhoneFlow::State& state);

    ScreenRequest request_{DisplayPhoneFlow::kRequestType};
    ScreenTimers timers_;
    // The state handed over to the switch page: the service from the stored state and every
    // successful answer; renewal and validity from the answers, this page's query's and the
    // switch page's changes' alike.
    int openStatus_ = 0;
    int renewalStatus_ = 0;
    QString validTime_;
    bool loaded_ = false;
    ui::Label* accountLab_ = nullptr;
    ui::Label* phoneLab_ = nullptr;
    ui::Label* displayPhoneLab_ = nullptr;
    ui::View* displayView_ = nullptr;
    ui::Button* displayButton_ = nullptr;
    ui::Label* tipsLab_ = nullptr;
    ui::Label* phoneShowDescLab_ = nullptr;
    ui::Label* phoneShowLab_ = nullptr;
};
