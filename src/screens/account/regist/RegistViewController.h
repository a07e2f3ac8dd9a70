#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "screens/account/country/SelectCountryViewDelegate.h"
#include "screens/account/regist/RegistFlow.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QPointer>

#include <memory>

namespace ui {
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace ui

// The registration screen: for China a mobile number (request type 2; the password comes
// by SMS and the second step logs in with it), for any other country an e-mail address
// and a password of the subscriber's own (request type 3, which signs in at once). Its
// change-country button is made but not placed, so it stays in phone mode.
class RegistViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ui::TextFieldDelegate,
                             public SelectCountryViewDelegate {
public:
    static constexpr int kMessageBoxTag = 1;
    static constexpr char kPromotionText[] = "送60分钟免费国内通话！";

    RegistViewController();
    ~RegistViewController() override;

    // ---- outlets and fields ----
    ui::TableView* listTableView() const { return listTableView_; }
    ui::ScrollView* mainScrollView() const { return mainScrollView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::Button* accountLoginButton() const { return accountLoginButton_; }
    ui::Button* otherLoginButton() const { return otherLoginButton_; }
    ui::Label* present30MiniterLable() const { return present30MiniterLable_; }
    ui::TextField* accountTextField() const { return accountTextField_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }
    ui::Button* phoneRegistButton() const { return phoneRegistButton_; }
    ui::Button* emailRegistButton() const { return emailRegistButton_; }
    ui::Button* chooseCountryButton() const { return chooseCountryButton_; }
    QString registCountryCode() const { return registCountryCode_; }
    QString registCountryName() const { return registCountryName_; }
    bool isRegisting() const { return phoneRegist_.isWaiting() || emailRegist_.isWaiting(); }
    bool isPhoneMode() const;

    // ---- actions ----
    void phoneRegisterAction();
    void emailRegisterAction();
    void handleRegister();
    void chooseCountryAction();
    void selectedCountry(const QString& name, const QString& areaCode) override;
    void layoutView();
    void updateView();
    void uuLoginAction();
    void activatingAction();
    void otherLoginAction();
    void textViewResignFirstResponse();

    // ---- replies (each request's own, through its progress box) ----
    void recieveRegistData(const QVariantMap& reply, ScreenRequest::Ending& ending);
    void onRegisterSuccess();
    void recieveEmailRegistData(const QVariantMap& reply, ScreenRequest::Ending& ending);
    void OnLoginSuccess();

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void showMessage(const QString& text);
    QWidget* hudHost();
    void push(const std::shared_ptr<ui::ViewController>& screen);
    ui::View* makeFooter();

    ui::TableView* listTableView_ = nullptr;
    ui::ScrollView* mainScrollView_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    ui::Button* accountLoginButton_ = nullptr;
    ui::Button* otherLoginButton_ = nullptr;
    ui::Label* present30MiniterLable_ = nullptr;

    QPointer<ui::TextField> accountTextField_;
    QPointer<ui::TextField> pwdTextField_;
    QPointer<ui::Button> phoneRegistButton_;
    QPointer<ui::Button> emailRegistButton_;
    QPointer<ui::Button> chooseCountryButton_;
    QString registCountryCode_, registCountryName_;
    // What the pending request was sent with.
    QString typedAccount_, typedPassword_;
    ScreenRequest phoneRegist_{RegistFlow::kPhoneRegisterType};
    ScreenRequest emailRegist_{RegistFlow::kEmailRegisterType};
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
