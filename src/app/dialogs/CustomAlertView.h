#pragma once

#include "ui/TextField.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"
#include "ui/Window.h"

#include <QPointer>

namespace ui {
class Button;
class Label;
class ActivityIndicator;
} // namespace ui

class CustomAlertView;

// Button presses of a CustomAlertView. Each default closes the dialog, as when the
// delegate does not answer the press; a delegate that answers closes it itself
// (hideAlertView) when it wants.
class CustomAlertViewDelegate : public ui::Referent {
public:
    virtual ~CustomAlertViewDelegate() = default;
    virtual void leftBtnPressedWithinalertView(CustomAlertView* alertView);
    virtual void rightBtnPressedWithinalertView(CustomAlertView* alertView);
    virtual void centerBtnPressedWithinalertView(CustomAlertView* alertView);
};

// The client's own dialog: a full-screen view on the main window, a dimmed background that
// fades in and a centred box that pops in with a short bounce. Five variants, fixed at
// creation: 1 two buttons, 2 one button, 3 progress, 4 text field, 5 password check.
// Creation starts the appearing animations; show() puts the dialog on the window;
// hideAlertView() takes it off and deletes it 0.2 s later. Esc presses the left (or
// centre) button and Enter the right (or centre) one.
class CustomAlertView : public ui::View, public ui::OverlayKeyHandler, public ui::TextFieldDelegate {
public:
    enum Type { TwoButtons = 1, OneButton = 2, Progress = 3, TextInput = 4, PasswordCheck = 5 };
    static constexpr int kPasswordFieldTag = 1001;
    static constexpr int kTextInputLimit = 9;        // type 4 keeps the first 9 characters
    static constexpr int kPasswordTypingLimit = 15;  // typing stops once the field holds more
    static constexpr double kFadeDuration = 0.35;
    static constexpr double kBackgroundAlpha = 0.6;
    static constexpr double kBounceDuration = 0.3;
    static constexpr int kRemoveDelayMs = 200;

    // Type 1.
    static CustomAlertView* initWithTitle(const QString& title, const QString& msg, const QString& rightBtnTitle,
                                          const QString& leftBtnTitle, CustomAlertViewDelegate* delegate);
    // Type 1 with the message at (20, 30) in the given size.
    static CustomAlertView* initWithTitle(const QString& title, const QString& msg, const QString& rightBtnTitle,
                                          const QString& leftBtnTitle, CustomAlertViewDelegate* delegate,
                                          double msgFontSize);
    // Type 2 (no delegate: the button closes the dialog).
    static CustomAlertView* initWithTitle(const QString& title, const QString& msg, const QString& centerBtnTitle);
    // Type 3.
    static CustomAlertView* initProgressAlertViewWithTitle(const QString& title, const QString& msg,
                                                           const QString& centerBtnTitle,
                                                           CustomAlertViewDelegate* delegate);
    // Type 4: `msg` is the field's placeholder.
    static CustomAlertView* initTextFieldWithTitle(const QString& title, const QString& msg,
                                                   const QString& rightBtnTitle, const QString& leftBtnTitle,
                                                   CustomAlertViewDelegate* delegate);
    // Type 5: shows the account id and asks for the account password.
    static CustomAlertView* initLoginWithDelegate(CustomAlertViewDelegate* delegate, const QString& userId,
                                                  const QString& title, const QString& rightBtnTitle);

    ~CustomAlertView() override;

    int alertViewType() const { return type_; }
    // The box's frame: type 5 280 x 180 at ((W - 280) / 2, (H - 280) / 2); the others the
    // size of "AlertView_background.png", centred. W x H: the main window (320 x 480 without).
    QRectF getAlertBounds() const;
    static QRectF alertBoundsForType(int type, const QSizeF& screen);

    void show();
    void hideAlertView();
    void leftBtnPressed();
    void rightBtnPressed();
    void centerBtnPressed();
    void setTitle(const QString& title);

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* contentLabel() const { return contentLabel_; }
    void setContentLabel(ui::Label* label) { contentLabel_ = label; }
    ui::TextField* textField() const { return textField_; }
    void setTextField(ui::TextField* field) { textField_ = field; }
    CustomAlertViewDelegate* customDelegate() const { return customDelegate_; }
    void setCustomDelegate(CustomAlertViewDelegate* d) { customDelegate_ = d; }
    ui::View* backgroundView() const { return backgroundView_; }
    ui::View* alertView() const { return alertView_; }
    ui::Button* leftButton() const { return leftButton_; }
    ui::Button* rightButton() const { return rightButton_; }
    ui::Button* centerButton() const { return centerButton_; }
    ui::ActivityIndicator* indicator() const { return indicator_; }

    // Whether the password field holding `current` takes `replacement` (typed or pasted):
    // deleting always; adding only while it holds 15 or fewer.
    static bool passwordFieldAccepts(const QString& current, const QString& replacement);
    static QString textInputLimited(const QString& text);

    bool overlayBack() override;
    bool overlayAccept() override;

    // The password field's rules (type 5): typing stops past 15 characters, Return presses
    // the right button.
    bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(ui::TextField* field) override;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CustomAlertView(int type, CustomAlertViewDelegate* delegate);
    void buildBox();
    void buildTypeOne(const QString& title, const QString& msg, const QString& right, const QString& left,
                      double msgY, double msgFontSize);
    void buildTextField(const QString& title, const QString& placeholder, const QString& right, const QString& left);
    void buildLogin(const QString& userId, const QString& title, const QString& right);
    void buildIndicator(const QRectF& frame);
    ui::Button* addButton(const QRectF& frame, const QString& image, const QString& title, void (CustomAlertView::*action)());
    void startAppearing();

    int type_;
    ui::Weak<CustomAlertViewDelegate> customDelegate_;
    ui::View* backgroundView_ = nullptr;
    ui::View* alertView_ = nullptr;
    ui::Label* titleLabel_ = nullptr;
    ui::Label* contentLabel_ = nullptr;
    ui::TextField* textField_ = nullptr;
    ui::Button* leftButton_ = nullptr;
    ui::Button* rightButton_ = nullptr;
    ui::Button* centerButton_ = nullptr;
    ui::ActivityIndicator* indicator_ = nullptr;
    bool hiding_ = false;
};
