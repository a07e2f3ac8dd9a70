#pragma once

#include "app/navigation/BaseViewController.h"
#include "contact/ContactNode.h"
#include "contact/ContactRecordNode.h"
#include "contact/RecordMegerNode.h"
#include "platform/addressbook/AddressBookPerson.h"
#include "screens/calling/contacts/CallDetailView.h"
#include "screens/calling/contacts/ContactCallView.h"
#include "screens/calling/contacts/ContactEditing.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "ui/AlertView.h"
#include "ui/MessageComposeViewController.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

#include <QPointer>

class ContactDetailCell;
class ContactDetailFoortView;
class ContactDetailHeadView;

// One address-book contact (type 0), the calls of a contact (type 1) or the calls of a
// number of no contact (type 2): the head, one row per number with its region, the latest
// calls with the way into the full call history, and the actions (call, common mark,
// messages, shortcut, editing, saving a number). It follows the contact engine and the call
// records while it is shown. Everything runs on the main thread; the notifications of the
// engine's threads are moved there.
class ContactDetailViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::ActionSheetDelegate,
                                    public CallDetailViewDelegate,
                                    public ContactListViewControllerDelegate,
                                    public ui::MessageComposeViewControllerDelegate,
                                    public ContactEditingDelegate {
public:
    enum DetailType { ContactDetail = 0, ContactCalls = 1, NumberCalls = 2 };
    static constexpr int kNoContact = -999;
    static constexpr int kAddContactSheetTag = 10001;
    static constexpr int kChooseNumberSheetTag = 10002;
    static constexpr int kClearRecordSheetTag = 10003;
    static constexpr double kRowHeight = style::rowHeight;
    static constexpr double kSummaryHeight = 102;
    // The footer: its buttons, and below them the invitation tip while the hidden functions are on.
    static constexpr double kFooterHeight = 50;
    static constexpr double kFooterWithTipHeight = 135;

    ContactDetailViewController();
    ~ContactDetailViewController() override;

    // ---- set by the opener ----
    ContactNodePtr contactInfo() const { return contactInfo_; }
    void setContactInfo(const ContactNodePtr& c) { contactInfo_ = c; }
    RecordMegerNodePtr callMegerRecord() const { return callMegerRecord_; }
    void setCallMegerRecord(const RecordMegerNodePtr& r) { callMegerRecord_ = r; }
    int detailType() const { return detailType_; }
    void setDetailType(int t) { detailType_ = t; }
    bool isFromDial() const { return isFromDial_; }
    void setIsFromDial(bool on) { isFromDial_ = on; }
    bool isFromCalling() const { return isFromCalling_; }
    void setIsFromCalling(bool on) { isFromCalling_ = on; }

    // ---- formatting (also for the call summary) ----
    // "13812345678" -> "138-1234-5678": a "-" after the 3rd character and after positions
    // 6, 10, 14...; no trailing "-".
    static QString phoneNumberAfterDeal(const QString& phone);
    // "2014-05-06:09:07:30" -> "2014年05月06日"; empty for fewer than three date pieces.
    static QString dateStringAfterDeal(const QString& dateText);
    // The region of a number, or "contact_detail_unknow_att".
    static QString phoneAttributionForPhone(const QString& phone);
    // The duration of a call as the summary writes it; no text for 0 s.
    static QString callDurationText(int seconds);
    static QString callTypeText(int recordType);
    // The numbers of the contact (country code removed), or the merged record's number.
    QStringList contactPhoneNumbers() const;

    // ---- state ----
    int contactID() const { return contactID_; }
    QList<AddressBookPerson::LabeledValue> phoneArray() const { return phoneArray_; }
    int phoneCount() const { return phoneCount_; }
    bool isCommonContact() const { return isCommonContact_; }
    bool isAddingCommon() const { return isAddingCommon_; }
    bool isShowingCallDetail() const;
    ContactDetailHeadView* headView() const { return headView_; }
    ContactCallView* callView() const { return callView_; }
    CallDetailView* fullCallDetailView() const { return callDetailView_; }
    ContactDetailFoortView* footView() const { return footView_; }
    ui::TableView* detailTable() const { return detailTable_; }
    ui::View* inviteView() const { return inviteView_; }
    ui::View* callDetailContainer() const { return callDetailContainer_; }
    ui::Button* sendMessageButton() const { return sendMessageButton_; }
    ui::Button* makeCallButton() const { return makeCallButton_; }

    // ---- actions ----
    void addToCommonContact();
    void makeCallForContact();
    void callWithPhoneNumber(const QString& phone);
    void showCallDetail();
    void clearCallRecord();
    void clearCallRecordInMain();
    void backToExit();
    void sendMessageForContact();
    void displayInviteView();
    void showMessageSendViewWithPhoneList(const QStringList& phones);
    void showSendMessageError(const QString& text);
    void addShortcutForContact();
    // The shortcut's icon as base64 PNG text.
    QString createContactDeskHeadData() const;
    // The icon itself, 114 x 114, the badge at (0, 84, 30, 30).
    QImage createContactDeskHeadImage() const;
    void editContact();
    void addContact();
    void createNewContact();
    void addToExistContact();

    // ---- notifications (moved to the main thread) ----
    void contactDataChangedInMain();
    void commonContactDataChangedInMain();
    void headDataChangedInMain(const QVariantMap& info);
    void newCallRecordCreateInMain(const ContactRecordNodePtr& record);
    void backToCallContactInMain();

    // ---- delegates ----
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet* sheet, int buttonIndex) override;
    void callDetailViewCallWithNumber(const QString& number, int contactID) override;
    void contactListViewControllerChooseResult(ContactListViewController* list, const QList<ContactNodePtr>& chosen,
                                               bool isBack) override;
    void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                         ui::MessageComposeResult result) override;
    void contactEditingDidFinish(bool saved) override;

    // ---- screen ----
    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    bool hasContact() const { return contactInfo_ && contactInfo_->contactID() != kNoContact; }
    void readPhoneArray();
    void refreshHead();
    void showTitle(const QString& title);
    void showSomeFunctionInHeadWithCondition();
    void createRecordListBreviary();
    QString analyticsEvent(const char* action) const;
    QString normalisedPhoneAt(int index) const;
    void hideCallDetail();
    // Shows the footer's tip exactly when there is one to show, sized to it; true when the
    // footer changed height (the table lays out again).
    bool showFooterTip();
    // Runs `fn` on the main thread while the screen lives.
    void onMain(std::function<void(ContactDetailViewController&)> fn);

    ContactNodePtr contactInfo_;
    RecordMegerNodePtr callMegerRecord_;
    int detailType_ = ContactDetail;
    bool isFromDial_ = false;
    bool isFromCalling_ = false;

    int contactID_ = kNoContact;
    QList<AddressBookPerson::LabeledValue> phoneArray_;
    bool hasPhoneArray_ = false;
    int phoneCount_ = 0;
    bool isCommonContact_ = false;
    bool isAddingCommon_ = false;

    ContactDetailHeadView* headView_ = nullptr;
    QPointer<ContactCallView> callView_;
    QPointer<CallDetailView> callDetailView_;
    ContactDetailFoortView* footView_ = nullptr;
    ui::TableView* detailTable_ = nullptr;
    ui::View* inviteView_ = nullptr;
    ui::View* callDetailContainer_ = nullptr;
    ui::Button* sendMessageButton_ = nullptr;
    ui::Button* makeCallButton_ = nullptr;
    std::shared_ptr<ContactListViewController> chooser_;
    std::shared_ptr<ui::MessageComposeViewController> composer_;
};
