/*
 * Declares a screen that is its own table source, table delegate, sign-in delegate and composer
 * delegate, so the answers of both flows come back to one object. A row tap enters at
 * qqLoginAction or handleAutoReg, and each receive or delegate method then starts the next step.
 * What has to last between steps sits in members: qq_ for the QQ login, composer_, pauseTimer_ and
 * poll_ for the SMS, and hud_ for both.
 */
#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "platform/QQSignIn.h"
#include "screens/account/SignInOutcome.h"
#include "screens/account/other/OtherLoginFlow.h"
#include "ui/MessageComposeViewController.h"
#include "ui/TableView.h"

#include <QPointer>

#include <memory>

class DialExplainItemView;
class MoreSectionNode;
namespace ui {
class ProgressHUD;
}

// The other ways into an account, each with a little call credit: a QQ login (the QQ
// sign-in, its user information, request 31, then the sign-in outcome) and the SIM
// auto-registration (a number from the platform by request 4, one SMS from the SIM with the
// client's session id, then request 5 polled until the platform has matched it). Pushed on
// the login stack with the registration screen's country.
class OtherLoginTypeViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public QQSignInDelegate,
                                     public ui::MessageComposeViewControllerDelegate {
public:
    // The three types are bound to the ScreenRequest members below.
    static constexpr int kQQLoginRequestType = 31;
    static constexpr int kGetNumberRequestType = 4;
    static constexpr int kSimRegisterRequestType = 5;
    static constexpr double kHeaderHeight = 30;

    OtherLoginTypeViewController();
    ~OtherLoginTypeViewController() override;

    // The country is read when a reply is handled, not when its request is sent, so a value set in
    // between still counts.
    void setOtherRegistCountryCode(const QString& code) { otherRegistCountryCode_ = code; }
    void setOtherRegistCountryName(const QString& name) { otherRegistCountryName_ = name; }
    QString otherRegistCountryCode() const { return otherRegistCountryCode_; }
    QString otherRegistCountryName() const { return otherRegistCountryName_; }

    ui::TableView* listView() const { return listView_; }
    DialExplainItemView* tipView() const { return tipView_; }
    QString nickName() const { return nickName_; }
    // Null before the first QQ attempt. The next qqLoginAction destroys the object, so the pointer
    // must not be kept.
    QQSignIn* qqSignIn() const { return qq_.get(); }
    const SimRegistrationPoll& simPoll() const { return poll_; }
    // Null except from the moment the composer is made until its result has been handled.
    ui::MessageComposeViewController* composer() const { return composer_.get(); }

    // ---- QQ login ----
    void qqLoginAction();
    void handleThirdLoginRegister();
    void receiveThirdLoginData(const QVariantMap& reply);

    // ---- SIM auto-registration ----
    void handleAutoReg();
    // Starts over without the operator check: it stops the poll and the pause, then asks for a
    // number.
    void handleAutoRegister();
    // `ending` is filled in for the caller, which closes the request's box by it.
    void receiveMoRegisterGetNumData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void autoRegSendSMS();
    void handleAutoRegMo();
    void receiveMoRegisterData(const ScreenRequest::Reply& reply);

    void OnLoginSuccess(SignInEntry entry);

    // ---- QQSignInDelegate ----
    void qqSignInDidLogin() override;
    void qqSignInDidNotLogin(bool cancelled) override;
    void qqSignInDidNotNetWork() override;
    void qqSignInGetUserInfoResponse(const QQUserInfoResponse& response) override;

    // ---- MessageComposeViewControllerDelegate ----
    void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                         ui::MessageComposeResult result) override;

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void buildMenu();
    // A null `button` stands for QQSignInFlow::kAlertButton.
    void alert(const QString& text, const QString& title = QString(), const QString& button = QString());
    QWidget* hudHost();
    // Replaces the box in hud_; at most one is tracked at a time.
    ui::ProgressHUD* showProgress(const QString& text);
    void endProgress();

    QString otherRegistCountryCode_, otherRegistCountryName_;
    QList<std::shared_ptr<MoreSectionNode>> dataArray_;
    ui::TableView* listView_ = nullptr;
    DialExplainItemView* tipView_ = nullptr;
    std::unique_ptr<QQSignIn> qq_;
    // Kept from the last user information that succeeded, so a later failed answer leaves the
    // older name here.
    QString nickName_;
    ScreenRequest thirdLoginRequest_{kQQLoginRequestType};
    ScreenRequest getNumberRequest_{kGetNumberRequestType};
    ScreenRequest simRegisterRequest_{kSimRegisterRequestType};
    SimRegistrationPoll poll_;
    // 0 while no pause is waiting; tested before each cancel.
    TimerId pauseTimer_ = 0;
    // Holds the composer while it is presented; released once its result is in.
    std::shared_ptr<ui::MessageComposeViewController> composer_;
    // Does not own the box and turns null when the box is destroyed, so each use tests it first.
    QPointer<ui::ProgressHUD> hud_;
    // The number is never read; only the lifetime counts. Delayed callbacks hold a weak_ptr to it
    // and stop once it has expired. As the last member it is also the first to be destroyed.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
