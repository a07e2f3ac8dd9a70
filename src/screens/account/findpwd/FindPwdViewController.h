#pragma once

#include "app/kit/ScreenRequest.h"
#include "screens/account/AccountFormScreen.h"
#include "screens/account/findpwd/FindPwdFlow.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// Asks the server to recover the password of an account, named by its bound mobile number
// or its e-mail address (request type 12), and leaves 2 s after the server's success. Which
// it asks for is fixed when the screen loads: a stored number, a stored address, else the
// country the login screen hands over; with none of these it offers nothing to send.
class FindPwdViewController : public AccountFormScreen {
public:
    static constexpr int kMessageBoxTag = 1;
    static constexpr double kRowHeight = 40;

    FindPwdViewController();
    ~FindPwdViewController() override;

    // The login screen's country ("+86" form); empty from anywhere else.
    void setCurChooseCountryCode(const QString& code) { curChooseCountryCode_ = code; }
    QString curChooseCountryCode() const { return curChooseCountryCode_; }
    FindPwdFlow::Kind findPwdType() const { return findPwdType_; }

    ui::TableView* findPwdViewTableView() const { return findPwdViewTableView_; }
    ui::Button* findPwdBtn() const { return findPwdBtn_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    ui::ImageView* tipImageView() const { return tipImageView_; }
    ui::TextField* accountTextField() const { return accountTextField_; }
    bool isRequesting() const { return findPwd_.isWaiting(); }

    void clickFindPwd();
    void receiveDataForFindPwd(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void onSuccess();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;


private:
    QString curChooseCountryCode_;
    FindPwdFlow::Kind findPwdType_ = FindPwdFlow::Kind::None;
    ScreenRequest findPwd_{FindPwdFlow::kRequestType};
    ui::TableView* findPwdViewTableView_ = nullptr;
    ui::Button* findPwdBtn_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    ui::ImageView* tipImageView_ = nullptr;
    QPointer<ui::TextField> accountTextField_;
};
