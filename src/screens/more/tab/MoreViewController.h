#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/PavoAdView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ImagePickerController.h"
#include "ui/MessageComposeViewController.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class MenuTable;
class UserInfoHeadView;
namespace ui {
class TableView;
} // namespace ui

// The fourth tab: the subscriber's card (head photo, account id, bound phone) over a grouped
// menu that the operator's function switches turn on, the notice button with its unread
// mark and the customer-service button in the bar, and the ad strip of slot "300001" under
// the menu. Every row opens a screen of its own by class (the balance, the offers, the
// caller-number display, the settings, help, the personal centre, the daily check-in) or the
// SMS invitation; a row whose screen is not in this build is not shown. The menu is rebuilt
// each time the tab shows. One instance: the application delegate's tab bar holds it for the
// client's life.
class MoreViewController : public BaseViewController,
                           public ui::ImagePickerControllerDelegate,
                           public ui::MessageComposeViewControllerDelegate {
public:
    static constexpr int kHeadSheetTag = 102;
    static constexpr double kCardRowHeight = 120;
    static constexpr double kRowHeight = 40;
    static constexpr double kAdStripHeight = 80;
    static constexpr char kAdSlot[] = "300001";

    // The one screen of the process.
    static std::shared_ptr<MoreViewController> sharedPointer();

    MoreViewController();
    ~MoreViewController() override;

    // ---- openers ----
    void displayQueryBalanceViewController();
    void displayFeedBackViewController();
    void displayPersonalCenterViewController();
    void displaySetupViewController();
    void displayFavourableInfoViewController();
    void displayNumber();
    void displayHelpCenterViewController();
    void displaySysMessage();
    // The latest activities (the operator's "ios_lasted_activity" row).
    void displayLastedActivityViewController();
    void displaySignViewController();
    void displayRecommend();
    void callCustomerService();
    void showMessageSendViewWithPhoneList(const QStringList& recipients);

    // ---- the head photo ----
    void changedHead();
    void chooseHead(ui::ImagePickerController::SourceType source);
    // Stores a chosen photo for the signed-in account off the main thread (squaring,
    // scaling, encoding and the durable write of a camera's picture take a while); the card
    // shows it once it is stored. A photo that cannot be stored leaves the old one in place.
    void saveUserHead(const QImage& image);
    static QImage createUserHead(const QString& accountId);
    QImage userHeadImg() const { return userHeadImg_; }

    // ---- parts, for tests and the tour ----
    ui::TableView* moreTableView() const { return moreTableView_; }
    MenuTable* menu() const;
    QVariantMap moreInfoDict() const { return moreInfoDict_; }
    UserInfoHeadView* headerCell() const;
    ui::Button* noticeButton() const { return noticeButton_; }
    ui::ImageView* noticeDot() const { return noticeDot_; }
    ui::Button* serviceButton() const { return serviceButton_; }
    PavoAdView* adStrip() const { return adStrip_; }
    // Whether the screen a row opens is in this build (yes for the rows that open none of
    // their own).
    static bool rowScreenAvailable(int tag);
    // Rebuilds the menu from the switches and the stored account.
    void buildDataModel();

    // ---- ViewController and delegates ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController* picker, const QImage& image) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController* picker) override;
    void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                         ui::MessageComposeResult result) override;

private:
    class Menu;
    void selectRow(int tag);
    void placeBarButtons();
    void placeAdStrip();
    bool rowAvailable(int tag) const;
    void push(const std::shared_ptr<ui::ViewController>& screen);
    ui::ViewController* presenter();

    ui::TableView* moreTableView_ = nullptr;
    std::unique_ptr<Menu> menu_;
    QVariantMap moreInfoDict_;
    QImage userHeadImg_;
    QPointer<ui::Button> noticeButton_;
    QPointer<ui::ImageView> noticeDot_;
    QPointer<ui::Button> serviceButton_;
    QPointer<PavoAdView> adStrip_;
};
