#pragma once

#include "app/dialogs/CustomPointView.h"
#include "app/kit/ScreenRequest.h"
#include "platform/Scheduler.h"
#include "screens/recharge/payment/PayTypeFlow.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
class Window;
}

// The brand's own prepaid card, redeemed with its password alone (request 30 with the
// brand card's pay type and goods). After a press the button counts down 4 s before it
// takes another; a refused card is told in a full-window tip overlay.
class SSCardRechargeViewController : public ui::ViewController, public CustomPointViewDelegate, public ui::TextFieldDelegate {
public:
    static constexpr int kInputTag = 1;
    static constexpr int kOverlayTag = 1003;
    static constexpr double kSuccessSeconds = 2.0;

    SSCardRechargeViewController();
    ~SSCardRechargeViewController() override;

    void cardRechange();
    void afterClickRearchBtn();
    void textfieldchange(ui::TextField* field);
    void showTipview(const QString& text);
    void dismissCustomPointView() override;

    int intSecondsLeft() const { return intSecondsLeft_; }
    bool isCountingDown() const { return rechargeTimer_ != 0; }

    ui::Label* accountLable() const { return accountLable_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }
    ui::ImageView* pwdTextBgView() const { return pwdTextBgView_; }
    ui::Button* rechangeBtn() const { return rechangeBtn_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::Window* tipWindow();
    void receiveRechargeData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void stopTimer();

    ScreenRequest cardRequest_{PayTypeFlow::kOrderRequestType};
    TimerId rechargeTimer_ = 0;
    int intSecondsLeft_ = 0;
    QString buttonTitle_;
    ui::Label* accountLable_ = nullptr;
    ui::TextField* pwdTextField_ = nullptr;
    ui::ImageView* pwdTextBgView_ = nullptr;
    ui::Button* rechangeBtn_ = nullptr;
};
