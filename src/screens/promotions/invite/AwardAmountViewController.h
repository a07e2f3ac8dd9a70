#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "screens/promotions/invite/InviteFlow.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The award money the subscriber's invitations have earned: asked of the server (request
// 42) every time the screen comes into view, shown in yuan ("12.50元", the number large) or
// "查询失败", under the server's praise texts.
class AwardAmountViewController : public BaseViewController {
public:
    AwardAmountViewController();

    // The reply as the money label shows it; one without "result" changes nothing.
    void refreshView(const QVariantMap& reply);
    void clickShareBtn() {}

    ui::Label* topLbl() const { return topLbl_; }
    ui::Label* moneyLbl() const { return moneyLbl_; }
    ui::Label* praiseTipLbl() const { return praiseTipLbl_; }
    ui::Label* praiseTitleLbl() const { return praiseTitleLbl_; }
    ui::Label* praiseTopLbl() const { return praiseTopLbl_; }
    ui::Label* praiseMidLbl() const { return praiseMidLbl_; }
    ui::Label* praiseBottomLbl() const { return praiseBottomLbl_; }
    ui::Button* awardBtn() const { return awardBtn_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    ScreenRequest awardRequest_{InviteFlow::kAwardRequestType};
    ui::Label* topLbl_ = nullptr;
    ui::Label* moneyLbl_ = nullptr;
    ui::Label* praiseTipLbl_ = nullptr;
    ui::Label* praiseTitleLbl_ = nullptr;
    ui::Label* praiseTopLbl_ = nullptr;
    ui::Label* praiseMidLbl_ = nullptr;
    ui::Label* praiseBottomLbl_ = nullptr;
    ui::Button* awardBtn_ = nullptr;
};
