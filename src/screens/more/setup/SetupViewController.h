#pragma once

#include "app/dialogs/CustomAlertView.h"
#include "app/kit/MenuTable.h"
#include "app/navigation/BaseViewController.h"
#include "screens/more/secret/SecretPwdViewController.h"
#include "ui/AlertView.h"
#include "ui/Switch.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

class MoreCellView;

// The settings page (page 527): the caller-number display, the dial mode, the privacy lock,
// the version check, the about page and the operator's web site, each row by the operator's
// switches and the account; and the logout button, which undoes the login (LogoutFlow).
class SetupViewController : public BaseViewController,
                            public ui::AlertViewDelegate,
                            public CustomAlertViewDelegate,
                            public SecretPwdVidwControllerDelegate {
public:
    static constexpr int kLogoutAlertTag = 1000;
    static constexpr int kRechargeAlertTag = 1001;
    static constexpr int kSecretSwitchTag = 20002;
    static constexpr int kVersionLabelTag = 20104;
    static constexpr int kNewMarkTag = 20204;
    static constexpr double kRowHeight = 40;
    static constexpr char kWrongPasswordText[] = "密码错误";
    static constexpr char kPasswordDialogTitle[] = "请输入当前账号的密码";
    static constexpr char kWebsiteTitle[] = "我的官网";

    SetupViewController();
    ~SetupViewController() override;

    // Row actions.
    void showDisplayPhoneView();
    void showDialModeView();
    // The logout button: asks first; confirmed, onLogOut runs.
    void clickLogout();
    void onLogOut();
    // The privacy lock's switch moved.
    void verifyUserPwd(ui::Switch* sender);
    void handleSecretPwd();

    // The account-password dialog (CustomAlertViewDelegate).
    void leftBtnPressedWithinalertView(CustomAlertView* alertView) override;
    void rightBtnPressedWithinalertView(CustomAlertView* alertView) override;
    // The privacy screen's verdict (SecretPwdVidwControllerDelegate).
    void verifyPwdDidFinish(bool success, SecretPwdViewController* view) override;
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    bool bNewVersionFlag() const { return bNewVersionFlag_; }
    ui::TableView* setupTableView() const { return setupTableView_; }
    ui::Button* logoutBtn() const { return logoutBtn_; }
    MenuTable* menu() const;
    // The privacy lock's switch while its row is shown.
    ui::Switch* secretSwitch();
    CustomAlertView* passwordDialog() const { return passwordDialog_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    class Menu;
    void buildRows();
    void showRow(MoreCellView* cell, const MoreRowNode& row);
    void selectRow(const MoreRowNode& row);
    void checkVersion();
    void showAboutView();
    void openWebsite();
    void push(const std::shared_ptr<ui::ViewController>& screen);

    QVariantMap moreInfo_;
    bool bNewVersionFlag_ = false;
    bool switchWasOn_ = false;
    std::unique_ptr<Menu> menu_;
    QPointer<CustomAlertView> passwordDialog_;
    ui::TableView* setupTableView_ = nullptr;
    ui::Button* logoutBtn_ = nullptr;
};
