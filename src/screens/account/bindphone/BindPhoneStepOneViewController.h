#pragma once

#include "app/kit/ScreenRequest.h"
#include "screens/account/AccountFormScreen.h"
#include "screens/account/bindphone/BindPhoneFlow.h"

#include <QPointer>

namespace ui {
class Button;
class Label;
} // namespace ui

// The bound phone's first step: the new number and the account password; request type 9
// has the server text a code to the new number, and 2 s after its success the second step
// follows with the number.
class BindPhoneStepOneViewController : public AccountFormScreen {
public:
    static constexpr int kMessageBoxTag = 1;
    static constexpr int kNumberFieldTag = 99;
    static constexpr int kPasswordFieldTag = 100;
    static constexpr double kRowHeight = 40;

    BindPhoneStepOneViewController();
    ~BindPhoneStepOneViewController() override;

    ui::TableView* bindPhoneStepOneTableView() const { return table_; }
    ui::Button* getVerifyNOBtn() const { return getVerifyNOBtn_; }
    ui::Label* bindPhoneTip() const { return bindPhoneTip_; }
    ui::Label* headerLabel() const { return header_; }
    ui::TextField* newBindPhoneTextField() const { return number_; }
    ui::TextField* passwordTextField() const { return password_; }
    bool isRequesting() const { return code_.isWaiting(); }

    void clickGetVerifyNO();
    void receiveDataForGetVerifyNO(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void onSuccess();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;

    bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length, const QString& replacement) override;

private:
    ScreenRequest code_{BindPhoneFlow::kCodeRequestType};
    QString sentNumber_;
    ui::TableView* table_ = nullptr;
    ui::Button* getVerifyNOBtn_ = nullptr;
    ui::Label* bindPhoneTip_ = nullptr;
    ui::Label* header_ = nullptr;
    QPointer<ui::TextField> number_, password_;
};
