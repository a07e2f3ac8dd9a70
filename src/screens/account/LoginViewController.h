#pragma once

#include "app/navigation/BaseViewController.h"
#include "platform/QQSignIn.h"
#include "screens/account/SignInOutcome.h"
#include "screens/account/UnderlineUILabel.h"
#include "screens/account/country/SelectCountryViewDelegate.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace ui

// The login screen, the root of the login stack laid over the tab bar: an account (a
// number for China, an e-mail address elsewhere) and a password, request type 7, and on
// success the sign-in outcome. The country link and the QQ login are built but not wired:
// the screen creates no QQ sign-in, yet answers one it is given as the other-login screen
// does (the user's information, then request 31 and the sign-in outcome).
class LoginViewController : public BaseViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::TextFieldDelegate,
                            public UnderlineUILabelDelegate,
                            public SelectCountryViewDelegate,
                            public QQSignInDelegate {
public:
    static constexpr int kMessageBoxTag = 1;

    LoginViewController();
    ~LoginViewController() override;

    // The registration, password-recovery and country-choice buttons push their screens through
    // the screen catalogue's entries; without an entry a button only logs its event.

    // ---- outlets ----
    ui::Button* registBuuton() const { return registBuuton_; }
    ui::Button* findPwdButton() const { return findPwdButton_; }
    ui::Button* accountLoginButton() const { return accountLoginButton_; }
    ui::Button* qqLoginButton() const { return qqLoginButton_; }
    ui::Label* bottomTipLabel() const { return bottomTipLabel_; }
    ui::ScrollView* mainScrollView() const { return mainScrollView_; }
    ui::TableView* listTableView() const { return listTableView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::Label* countryTextLabel() const { return countryTextLabel_; }
    ui::ImageView* countryTipImageView() const { return countryTipImageView_; }
    ui::TextField* accountTextField() const { return accountTextField_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }
    UnderlineUILabel* chooseCountryUnderLineLable() const { return chooseCountryUnderLineLable_; }

    QString chooseCountryCode() const { return chooseCountryCode_; }
    QString chooseCountryName() const { return chooseCountryName_; }
    void setChooseCountry(const QString& code, const QString& name);
    bool isLogining() const { return isLogining_; }
    QString nickName() const { return nickName_; }

    // ---- actions ----
    void uuLoginAction();
    void findPwdAction();
    void registButtonAction();
    void qqLoginAction();
    void chooseCountryAction();
    void selectedCountry(const QString& name, const QString& areaCode) override;
    void allResignFirstResponse();
    void updateView();

    // ---- QQ login ----
    // The QQ sign-in whose answers the screen takes (its delegate is the screen); none
    // unless given.
    void setQQSignIn(std::unique_ptr<QQSignIn> signIn) { qq_ = std::move(signIn); }
    QQSignIn* qqSignIn() const { return qq_.get(); }
    // Request 31 with the QQ identity of the sign-in, its reply the QQ-login sign-in.
    void handleThirdLoginRegister();
    void qqSignInDidLogin() override;
    void qqSignInDidNotLogin(bool cancelled) override;
    void qqSignInDidNotNetWork() override;
    void qqSignInGetUserInfoResponse(const QQUserInfoResponse& response) override;

    // ---- replies ----
    void receiveLoginData(const QVariantMap& reply);
    void receiveThirdLoginData(const QVariantMap& reply);
    void LoginSuccess(SignInEntry entry);

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForFooterInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    // ---- text fields ----
    // The form stands still while a field is edited: a desktop has no on-screen keyboard
    // for it to clear.
    bool textFieldShouldReturn(ui::TextField* field) override;

    // ---- change-country link ----
    void myLabel(UnderlineUILabel* label, int tag) override;

    // The operator's software name ("ios_software_info", "ios_software_name").
    static QString softwareName();

private:
    void configureAccountField();
    void hideQQViews();
    void showMessage(const QString& text);
    QWidget* hudHost();
    bool isTopOfStack();
    // The first failing input check's message; null when the input passes.
    QString inputProblem(const QString& account, const QString& password) const;

    ui::Button* registBuuton_ = nullptr;
    ui::Button* findPwdButton_ = nullptr;
    ui::Button* accountLoginButton_ = nullptr;
    ui::Button* qqLoginButton_ = nullptr;
    ui::Label* bottomTipLabel_ = nullptr;
    ui::ScrollView* mainScrollView_ = nullptr;
    ui::TableView* listTableView_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    ui::Label* countryTextLabel_ = nullptr;
    ui::ImageView* countryTipImageView_ = nullptr;

    QPointer<ui::TextField> accountTextField_;
    QPointer<ui::TextField> pwdTextField_;
    QPointer<UnderlineUILabel> chooseCountryUnderLineLable_;
    QPointer<ui::ImageView> tempImageView_;
    QPointer<ui::View> whiteBox_;
    QString chooseCountryCode_, chooseCountryName_;
    QString nickName_;
    std::unique_ptr<QQSignIn> qq_;
    // What the pending request was sent with (the reply is read against it).
    QString typedPassword_;
    bool isLogining_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
