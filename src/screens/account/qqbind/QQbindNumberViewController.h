#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "ui/TextField.h"

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace ui

// Binds a number to an account that signed in through QQ and has none, in one screen of
// its own (presented, with its own title bar): a code sent to the number (request 9, with
// the MD5 of the stored password), then the number and the code (request 10). A success
// stores the number as "mobile", marks the bound-phone activity and closes the screen a
// second later; every way of leaving leaves "kQQbindTipNeedShow" in line with "mobile".
class QQbindNumberViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    QQbindNumberViewController();
    ~QQbindNumberViewController() override;

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Button* backButton() const { return backButton_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    ui::TextField* numberTextField() const { return numberTextField_; }
    ui::TextField* identifyNumberTextFiled() const { return identifyNumberTextFiled_; }
    ui::Button* getIdentifyNumber() const { return getIdentifyNumber_; }
    ui::Button* bindButton() const { return bindButton_; }
    // The number the last code was asked for.
    QString codeSentTo() const { return codeSentTo_; }

    void getidentifyAction();
    void bindNumberAction();
    void backAction();
    void receiveGetIdentifyNumber(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void receiveBindNumberData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void textFieldDidChange();
    void didMissView();

    bool textFieldShouldReturn(ui::TextField* field) override;

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void styleButton(ui::Button* button, const char* titleKey);
    void styleField(ui::TextField* field, const char* placeholderKey);

    ui::Label* titleLabel_ = nullptr;
    ui::Button* backButton_ = nullptr;
    ui::ScrollView* scrollView_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    ui::TextField* numberTextField_ = nullptr;
    ui::TextField* identifyNumberTextFiled_ = nullptr;
    ui::Button* getIdentifyNumber_ = nullptr;
    ui::Button* bindButton_ = nullptr;
    QString codeSentTo_;
    QString numberBeingBound_;
    ScreenRequest codeRequest_;
    ScreenRequest bindRequest_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
