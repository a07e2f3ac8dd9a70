#pragma once

#include "contact/ContactNode.h"
#include "ui/Button.h"
#include "ui/ProgressHUD.h"
#include "ui/ViewBase.h"
#include "ui/ViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace ui {
class ImageView;
class NavigationController;
} // namespace ui

// A button of the common-contact strip: its title with a small call icon on its left.
class DialCommonButton : public ui::Button {
public:
    static constexpr double kIconGap = 6;  // between the call mark and the title
    explicit DialCommonButton(const QRectF& frame, QWidget* parent = nullptr);
    // Adds the icon and moves the title right of it.
    void show();
    ui::ImageView* iconView() const { return iconView_; }

private:
    ui::ImageView* iconView_ = nullptr;
};

// The strip of up to three quick-call buttons for the subscriber's common contacts, with an
// add button that opens the contact chooser. A contact's button calls the contact through
// the dial screen (the tab bar's first screen). The strip is rebuilt whenever the common
// contacts or the address book change.
class DialCommonContactView : public ui::View {
public:
    static constexpr int kFirstContactTag = 100;  // 100, 101, 102
    static constexpr int kAddButtonTag = 200;
    static constexpr int kTipsTag = 300;
    static constexpr int kMaxButtons = 3;
    static constexpr double kButtonWidth = 94;
    static constexpr double kButtonStep = 107;
    static constexpr int kChooseCommonListType = 4;
    static constexpr const char* kUnknownTitle = "常用";
    static constexpr const char* kAddTitle = "+常用";
    static constexpr const char* kNoneTips = "常用联系人，点击即可快速呼叫";
    static constexpr const char* kOneTips = "点击名称，快速呼叫";

    explicit DialCommonContactView(const QRectF& frame, QWidget* parent = nullptr);
    ~DialCommonContactView() override;

    // Lays the strip out from `commonList`.
    void show();
    void removeOldView();
    ui::Button* createAddButtonWithFrame(const QRectF& frame);
    ui::ImageView* createTipsViewWithFrame(const QRectF& frame, const QString& text);

    void addCommonContactChoose(QWidget* sender);
    void clickCommonContactChoose(QWidget* sender);
    // The chooser's answer: the last chosen contact becomes a common contact.
    void contactListViewController(ui::ViewController* chooser, const QList<ContactNodePtr>& chooseResult,
                                   bool isBack);
    // The handler of "commonContactDataChanged" and "allContactDataChanged", on any thread.
    void commonContactDataChanged();
    void commonContactDataChangedInMain();

    QList<int> commonList() const { return commonList_; }
    bool isAddingCommon() const { return isAddingCommon_; }
    ui::ViewController* modelViewControler() const { return modelViewControler_; }
    void setModelViewControler(ui::ViewController* vc) { modelViewControler_ = vc; }
    std::shared_ptr<ui::NavigationController> showContactNav() const { return showContactNav_; }
    void setShowContactNav(std::shared_ptr<ui::NavigationController> nav) { showContactNav_ = std::move(nav); }

    // The tab bar's first screen (the dial screen) of the window `view` is in, or null.
    static ui::ViewController* firstTabScreen(const QWidget* view);

protected:
    bool event(QEvent* e) override;

private:
    DialCommonButton* makeContactButton(int index, int contactID);
    void closeChooser(bool animated);

    QList<int> commonList_;
    bool isAddingCommon_ = false;
    QPointer<ui::ViewController> modelViewControler_;
    std::shared_ptr<ui::NavigationController> showContactNav_;
    QPointer<ui::ProgressHUD> hud_;
};
