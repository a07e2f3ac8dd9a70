#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/more/ScreenTimers.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/TypeName.h"
#include "ui/Weak.h"

class SecretPwdViewController;

// Told how a verification ended: YES when the typed code was the account's, NO after a
// wrong one (once the screen has reset itself) and when the subscriber leaves. On YES the
// screen stays until its delegate removes it.
class SecretPwdVidwControllerDelegate : public ui::Referent {
public:
    virtual ~SecretPwdVidwControllerDelegate() = default;
    virtual void verifyPwdDidFinish(bool success, SecretPwdViewController* view)
    {
        (void)success, (void)view;
    }
};

// The privacy code of the signed-in account. Set mode (view type 0) stores a new code and
// turns the lock on; verify mode (view type 1) asks for the code in four boxes and tells the
// delegate. An edit is taken within the code's four places only, and the box of its place
// shows what it brought, a dot a character (a paste of several dots its first box alone).
// Only the button sets or verifies. Wrong codes make the account wait longer after
// each failure (SecretPwdFlow).
class SecretPwdViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    enum ViewType { SetMode = 0, VerifyMode = 1 };
    static constexpr int kSetFieldTag = 20000;
    static constexpr int kVerifyFieldTag = 20001;
    static constexpr int kFirstBoxTag = 10000;
    static constexpr qint64 kLeaveDelayMs = 500;
    static constexpr qint64 kResetDelayMs = 500;
    static constexpr double kErrorSeconds = 0.5;

    SecretPwdViewController();
    ~SecretPwdViewController() override;

    // Set by the opener before the view loads.
    int viewType() const { return viewType_; }
    void setViewType(int type);
    SecretPwdVidwControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(SecretPwdVidwControllerDelegate* delegate) { delegate_ = delegate; }

    // Actions.
    void setPwd();
    void verifyPwd();
    void backToExit();
    void textFieldDidChange(ui::TextField* field);
    void dismissErrorView();

    // The entry's rules (TextFieldDelegate).
    bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length, const QString& replacement) override;

    // The four boxes of verify mode, in order.
    QList<ui::Label*> boxes() const;

    ui::Label* tipLabel() const { return tipLabel_; }
    ui::View* setSecretPwdView() const { return setSecretPwdView_; }
    ui::TextField* setSecretPwdTextField() const { return setSecretPwdTextField_; }
    ui::Button* setSecretPwdBtn() const { return setSecretPwdBtn_; }
    ui::View* verifySecretPwdView() const { return verifySecretPwdView_; }
    ui::TextField* trueTextField() const { return trueTextField_; }
    ui::Button* verifySecretPwdBtn() const { return verifySecretPwdBtn_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<SecretPwdViewController>(); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void clearBoxes();
    void report(bool success);
    ui::TextField* modeField() const;
    ui::Button* modeButton() const;

    int viewType_ = SetMode;
    ui::Weak<SecretPwdVidwControllerDelegate> delegate_;
    ScreenTimers timers_;
    bool resetting_ = false;

    ui::Label* tipLabel_ = nullptr;
    ui::View* setSecretPwdView_ = nullptr;
    ui::TextField* setSecretPwdTextField_ = nullptr;
    ui::Button* setSecretPwdBtn_ = nullptr;
    ui::View* verifySecretPwdView_ = nullptr;
    ui::TextField* trueTextField_ = nullptr;
    ui::Button* verifySecretPwdBtn_ = nullptr;
};
