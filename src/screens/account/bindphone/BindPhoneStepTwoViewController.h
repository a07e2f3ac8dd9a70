#pragma once

#include "app/kit/ScreenRequest.h"
#include "screens/account/AccountFormScreen.h"
#include "screens/account/bindphone/BindPhoneFlow.h"

#include <QPointer>

namespace ui {
class Button;
class Label;
} // namespace ui

// The bound phone's second step: the code the server texted to the new number; request type
// 10 binds the number with it. On success the number becomes the stored "mobile", the
// account's bound-phone activity is finished, and 2 s later the stack goes back to its second
// screen (the personal centre when the change began there).
class BindPhoneStepTwoViewController : public AccountFormScreen {
public:
    static constexpr double kRowHeight = 40;

    BindPhoneStepTwoViewController();
    ~BindPhoneStepTwoViewController() override;

    // The new number, handed over by step one.
    void setBindNewPhone(const QString& number) { bindNewPhone_ = number; }
    QString bindNewPhone() const { return bindNewPhone_; }

    ui::TableView* bindPhoneStepTwoTableView() const { return table_; }
    ui::Button* bindNewPhoneBtn() const { return bindNewPhoneBtn_; }
    ui::Label* bindPhoneTip() const { return bindPhoneTip_; }
    ui::Label* headerLabel() const { return header_; }
    ui::Label* newNumberLabel() const { return newNumber_; }
    ui::TextField* verifyNOTextField() const { return code_; }
    bool isRequesting() const { return bind_.isWaiting(); }

    void clickBindNewPhone();
    void receiveDataForBindNewPhone(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void onSuccess();
    void textFieldDidChange();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;


private:
    ScreenRequest bind_{BindPhoneFlow::kBindRequestType};
    QString bindNewPhone_;
    ui::TableView* table_ = nullptr;
    ui::Button* bindNewPhoneBtn_ = nullptr;
    ui::Label* bindPhoneTip_ = nullptr;
    ui::Label* header_ = nullptr;
    ui::Label* newNumber_ = nullptr;
    QPointer<ui::TextField> code_;
};
