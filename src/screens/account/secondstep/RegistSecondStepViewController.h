#pragma once

#include "app/kit/ScreenRequest.h"
#include "screens/account/AccountFormScreen.h"
#include "screens/account/SignInOutcome.h"

#include <QPointer>

#include <memory>

namespace ui {
class Button;
class ImageView;
class ScrollView;
} // namespace ui

// The second registration step: the number the registration stored, the password the SMS
// brought, request type 7, and on success the second-step row of the sign-in outcome. The
// form stands on the registration's picture without the bar, its titled rows on one card.
class RegistSecondStepViewController : public AccountFormScreen {
public:
    static constexpr int kMessageBoxTag = 1;

    RegistSecondStepViewController();
    ~RegistSecondStepViewController() override;

    // ---- outlets ----
    ui::Button* accountLoginButton() const { return accountLoginButton_; }
    ui::Button* backRegistButton() const { return backRegistButton_; }
    ui::TableView* listTableView() const { return listTableView_; }
    ui::ScrollView* mainScrollView() const { return mainScrollView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::TextField* accountTextField() const { return accountTextField_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }
    bool isLogining() const { return login_.isWaiting(); }

    // ---- actions ----
    void uuLoginAction();
    void backRegistAction();
    void allResignFirstResponse();

    // ---- replies ----
    void receiveLoginData(const QVariantMap& reply, ScreenRequest::Ending& ending);
    void LoginSuccess();

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;

private:
    QWidget* hudHost();

    ui::Button* accountLoginButton_ = nullptr;
    ui::Button* backRegistButton_ = nullptr;
    ui::TableView* listTableView_ = nullptr;
    ui::ScrollView* mainScrollView_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    QPointer<ui::TextField> accountTextField_;
    QPointer<ui::TextField> pwdTextField_;
    // The password the pending request was sent with (stored when the reply signs in).
    QString typedPassword_;
    ScreenRequest login_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
