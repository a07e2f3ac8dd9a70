#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/dialogs/SystemAlertView.h"
#include "contact/T9ContactRecordList.h"
#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/addressbookui/PersonViewController.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class DialNotices;
class DialTipsView;

// The dial tab (tab 0): a header with the call list's edit buttons, one content area that
// holds the call list or, while digits are typed, the dial-pad search results, an ad strip
// above that area while nothing is typed, and the dial plate that slides up from the bottom.
// Digits typed on the plate drive the contact engine's dial-pad search one key at a time. A
// result row calls its number (or offers the contact's numbers), its detail button opens the
// contact; with no hit the rows create a contact with the number or add it to one. Coming
// into view, the screen shows the newest system message at most once a day.
class DialViewController : public BaseViewController,
                           public PavoDialTabScreen,
                           public DialPlateViewDelegate,
                           public CallListDelegate,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::ActionSheetDelegate,
                           public SystemAlerViewDelegate,
                           public NewPersonViewControllerDelegate,
                           public PersonViewControllerDelegate {
public:
    static constexpr int kNumberSheetTag = 1001;
    static constexpr double kRowHeight = 38;
    static const QString kAdType;  // "000001"

    // The one dial screen of the process (never destroyed).
    static DialViewController& shareInstance();
    static std::shared_ptr<DialViewController> sharedPointer();

    DialViewController();
    ~DialViewController() override;

    // ---- PavoDialTabScreen, and what other screens call ----
    void showDialPlate(bool show) override;
    QString t9pushKeyStr() const override { return t9pushKeyStr_; }
    QString dialPlateNumberText() const override;
    void startCallWithPhoneNumber(const QString& number, const QString& name, int contactId) override;
    void callWithContactID(int contactID);
    // Forgets the number typed on the pad (after a login, a logout, a call).
    void clearInputInfo();
    // A new system message was stored: show it.
    void displaySystemMessageAlert();
    // The plate's place in the window, as the shell measures it at start-up.
    void setDialPlateRect(const QRectF& rect) { dialPlateRect_ = rect; }
    QRectF dialPlateRect() const;

    // ---- input ----
    void pushOneKey(int digit);
    void popOneKey();
    void resetKey();
    void createSearchContact();
    void reloadSearch();
    void changeViewShow();
    // The "searchLoadFinished" handler: the search is run again over the rebuilt engine.
    void contactDataChanged();

    // ---- the rest of the screen's operations ----
    // Tells the call log what the plate and the ad strip leave of it.
    void fitCallLogToThePlate();
    bool canShowAd() const;
    void displayCalllist();
    void showEditStatus();
    void editCallList();
    void emptyCallList();
    void addNewContact();
    void addContactForExistContact();
    void addToExistContactFinished();
    void addToExistContactCanceled();
    void displayDialAssistantView();
    void recommendJumpPage();
    void showCallErrorrTips(const QString& message);
    bool canShowSystemMessage() const;
    void showSystemMessage();

    // ---- parts, for the tab bar and tests ----
    const T9ContactRecordList& searchResult() const { return searchResult_; }
    DialPlateView* myDialPlateView() const { return myDialPlateView_; }
    ui::TableView* contactSeacrchTable() const { return contactSeacrchTable_; }
    DialTipsView* tipsView() const { return tipsView_; }
    ui::View* myDialView() const { return myDialView_; }
    ui::View* adView() const { return adView_; }
    ui::Button* editBtn() const { return editBtn_; }
    ui::Button* emptyBtn() const { return emptyBtn_; }
    ui::Label* dialTitleLabel() const { return dialTitleLabel_; }
    int editStatus() const { return editStatus_; }
    bool bHaveAdvertise() const { return bHaveAdvertise_; }
    bool isDialPlateShown() const { return plateShown_; }
    std::shared_ptr<CallListViewController> myCallListController() const { return myCallListController_; }
    SystemAlertView* messageAlertView() const { return messageAlertView_; }
    std::shared_ptr<PersonViewController> existPersonController() const { return myExistPersonController_.lock(); }
    // The notices that take the empty call log's place (DialNotices.h).
    DialNotices* notices() const { return notices_.get(); }

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- DialPlateViewDelegate ----
    void dialPlateView(DialPlateView* plate, int key) override;
    void dialPlateViewLongClicked(DialPlateView* plate) override;
    void pasteCopyActionWithString(const QString& text, int actionType) override;
    void dialPlateViewReturnPressed(DialPlateView* plate) override;

    // ---- CallListDelegate ----
    void scrollviewChange() override;
    void callListEditingEnded() override;

    // ---- the result table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool willDecelerate) override;

    // ---- the system-message pop-up ----
    void systemAlerViewDismissWithButtonIndex(SystemAlertView* alert, int buttonIndex) override;

    // ---- the number sheet, the chooser, the address-book screens ----
    void actionSheetClickedButtonAtIndex(ui::ActionSheet* sheet, int buttonIndex) override;
    void contactListViewControllerChooseResult(ui::ViewController* chooser, const QList<ContactNodePtr>& chosen,
                                               bool isBack);
    void newPersonViewControllerDidComplete(NewPersonViewController* vc,
                                            const std::optional<AddressBookPerson>& person) override;
    bool shouldPerformDefaultActionForPerson(PersonViewController* vc, const AddressBookPerson& person,
                                             PersonFormView::Property property, int index) override;

protected:
    QList<ui::ViewController*> appearanceChildren() const override;

private:
    PavoTabBarController* pavoTabs() const;
    ui::NavigationController* tabNavigation() const;
    QRectF fullContentFrame() const;
    void placeTableBelowAd();
    // The call log's frame, and the notices' that stand in its place.
    void placeCallLog(const QRectF& frame);
    void showAdStrip();
    void animationDidStop(const QString& name);
    std::function<void(const QString&, bool)> slideDidStop();
    void callNumberOfContact(const ContactNodePtr& contact, const QString& shownNumber, bool fromRow);
    void showNumberSheet(const QStringList& numbers);

    QString t9pushKeyStr_ = QStringLiteral("");
    T9ContactRecordList searchResult_;
    DialPlateView* myDialPlateView_ = nullptr;
    QRectF dialPlateRect_;
    bool plateShown_ = false;
    ui::TableView* contactSeacrchTable_ = nullptr;
    DialTipsView* tipsView_ = nullptr;
    ui::View* myDialView_ = nullptr;
    std::shared_ptr<CallListViewController> myCallListController_;
    ui::ImageView* topImgView_ = nullptr;
    ui::Label* dialTitleLabel_ = nullptr;
    ui::Button* editBtn_ = nullptr;
    ui::Button* emptyBtn_ = nullptr;
    int editStatus_ = 0;
    ui::View* adView_ = nullptr;
    QPointer<QWidget> fAdView_;
    bool bHaveAdvertise_ = false;
    QString adType_;
    QString callPhoneNumber_;
    QString callContactName_;
    int callContactID_ = -1;
    QPointer<SystemAlertView> messageAlertView_;
    std::weak_ptr<ui::ViewController> myNewPersonController_;
    std::weak_ptr<PersonViewController> myExistPersonController_;
    std::unique_ptr<DialNotices> notices_;
};
