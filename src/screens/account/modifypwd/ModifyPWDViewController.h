#pragma once

#include "app/kit/ScreenRequest.h"
#include "screens/account/AccountFormScreen.h"
#include "screens/account/modifypwd/ModifyPwdFlow.h"

#include <QPointer>

class VoiceAccount;
namespace ui {
class Button;
}

// Replaces the account password: the old one and the new one twice, checked on the handset,
// then request type 13 with both enciphered under the server key. The new password is stored
// only once the server took it (a mark stands while the outcome is unknown, so that a stop
// in between makes the next start ask for the password; AccountRecord); 2 s later the SIP
// account lets go of its registration, so that the next direct call registers with the new
// password, and the screen leaves.
class ModifyPWDViewController : public AccountFormScreen {
public:
    static constexpr int kMessageBoxTag = 1;
    static constexpr double kRowHeight = 40;

    ModifyPWDViewController();
    ~ModifyPWDViewController() override;

    // The SIP account that registers afresh after a change (CallManager's unless set).
    static void setVoiceAccount(VoiceAccount* account);

    ui::TableView* modifyPwdTableView() const { return modifyPwdTableView_; }
    ui::Button* modifyPwdBtn() const { return modifyPwdBtn_; }
    ui::TextField* oldPwdField() const { return oldPwd_; }
    ui::TextField* newPwdField() const { return newPwd_; }
    ui::TextField* confirmPwdField() const { return confirmPwd_; }
    bool isRequesting() const { return modify_.isWaiting(); }

    void clickModify();
    void receiveDataForModifyPwd(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void onSuccess();
    void onReSetInput();
    void textFieldDidChange();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;


private:
    ui::TextField* makeField(const char* placeholderKey);

    ScreenRequest modify_{ModifyPwdFlow::kRequestType};
    QString sentNewPassword_;
    ui::TableView* modifyPwdTableView_ = nullptr;
    ui::Button* modifyPwdBtn_ = nullptr;
    QPointer<ui::TextField> oldPwd_, newPwd_, confirmPwd_;
};
