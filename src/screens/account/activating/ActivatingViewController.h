/*
 * Declares a screen that acts as its own table data source, table delegate, text field delegate
 * and tip delegate, so the callbacks of all four roles land in one object. The outlets are null
 * until the layout is bound, and the two text fields until the table has asked for their rows. One
 * request member carries the sending and its wait, which isActivating() reports.
 */
#pragma once

#include "app/dialogs/CustomPointView.h"
#include "app/kit/ScreenRequest.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <QPointer>

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace ui

// Opening an account with a prepaid card: a mobile number and the card's password,
// request type 6; the server's text in a full-window tip whose closing leads to the
// second registration step, where the password that the SMS brought logs in.
class ActivatingViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextFieldDelegate,
                                 public CustomPointViewDelegate {
public:
    static constexpr int kMessageBoxTag = 1;
    // Holds UTF-8 bytes, so it has to go through QString::fromUtf8 on its way to the field, as
    // kRegistTitle does on its way to the title.
    static constexpr char kCardPlaceholder[] = "输入体验卡或充值卡密码";
    static constexpr char kRegistTitle[] = "注册";

    ActivatingViewController();
    ~ActivatingViewController() override;
    bool isActivating() const { return activating_.isWaiting(); }

    // ---- outlets ----
    ui::ScrollView* mainScrollView() const { return mainScrollView_; }
    ui::TableView* listTable() const { return listTable_; }
    ui::Button* registBtn() const { return registBtn_; }
    ui::Label* freeRegistLable() const { return freeRegistLable_; }
    ui::Button* freeRegistBtn() const { return freeRegistBtn_; }
    ui::Button* loginBtn() const { return loginBtn_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::TextField* phoneTextField() const { return phoneTextField_; }
    ui::TextField* pwdTextField() const { return pwdTextField_; }

    // ---- actions ----
    void registAction();
    void loginAction();
    void freeRegistAction();
    // Sends without any check and dereferences both fields, so they must exist; registAction is
    // the entry that validates first.
    void activatingRegister();
    void textViewResignFirstResponse();
    void textfieldchange();
    void showTipview(const QString& text);
    // Called by the tip's forwarder, which skips the call once the screen is gone.
    void dismissCustomPointView() override;
    void showRegistSecondStepView();

    // ---- replies ----
    void recieveActivatingData(const QVariantMap& reply, ScreenRequest::Ending& ending);

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    // ---- text fields ----
    bool textFieldShouldReturn(ui::TextField* field) override;

private:
    QWidget* hudHost();
    void resignFields();
    void push(const std::shared_ptr<ui::ViewController>& screen);

    // The outlets are bound by name in bindLayout and neither created nor deleted here.
    // viewDidLoad uses them unchecked, so a name changed in the layout has to change there too.
    ui::ScrollView* mainScrollView_ = nullptr;
    ui::TableView* listTable_ = nullptr;
    ui::Button* registBtn_ = nullptr;
    ui::Label* freeRegistLable_ = nullptr;
    ui::Button* freeRegistBtn_ = nullptr;
    ui::Button* loginBtn_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
    // The fields sit inside table cells and can be deleted with them. A QPointer then reads null,
    // and cellForRowAtIndexPath builds the field again.
    QPointer<ui::TextField> phoneTextField_;
    QPointer<ui::TextField> pwdTextField_;
    // A member, so that its wait ends with the screen; the reply handler captures this and relies
    // on it.
    ScreenRequest activating_;
};
