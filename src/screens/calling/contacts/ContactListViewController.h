#pragma once

#include "app/navigation/BaseViewController.h"
#include "contact/ContactNode.h"
#include "contact/T9ContactRecordList.h"
#include "ui/SearchBar.h"
#include "ui/TableView.h"
#include "ui/TypeName.h"
#include "ui/Weak.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

class ContactListViewController;

// The opener of a contact chooser hears the choice, or the back action, here; it closes the
// chooser itself.
class ContactListViewControllerDelegate : public ui::Referent {
public:
    virtual ~ContactListViewControllerDelegate() = default;
    virtual void contactListViewControllerChooseResult(ContactListViewController* list,
                                                       const QList<ContactNodePtr>& chooseResult, bool isBack) = 0;
};

// The address book as an indexed list with a search bar: the contacts tab (type 0) and the
// contact choosers other screens open (types 1 to 4).
//
// The lists the table shows are the contact engine's published snapshot (immutable): every
// engine notification, on whatever thread it comes, asks the main thread to take the
// engine's current lists and reload, so the table never reads a list while it is rebuilt.
class ContactListViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::SearchBarDelegate {
public:
    enum ListType { ContactsTab = 0, BrowseDuringCall = 1, ChooseOne = 2, ChooseSeveral = 3, ChooseCommon = 4 };

    static constexpr double kRowHeight = 60;
    static constexpr double kHeaderHeight = 23;
    static constexpr double kAdHeight = 60;
    static constexpr int kNoPerson = -999;

    ContactListViewController();
    ~ContactListViewController() override;

    int myListType() const { return myListType_; }
    void setMyListType(int type) { myListType_ = type; }
    ContactListViewControllerDelegate* listDelegate() const { return listDelegate_; }
    void setListDelegate(ContactListViewControllerDelegate* d) { listDelegate_ = d; }

    // A text of 16 characters or more is searched by its first 14; shorter texts whole.
    static QString searchTextFor(const QString& text);

    // ---- what the table shows (main thread) ----
    QMap<QString, QList<ContactNodePtr>> contactDataDict() const { return contactDataDict_; }
    QStringList contactSectionKeyList() const { return contactSectionKeyList_; }
    QList<int> commonContactList() const { return commonContactList_; }
    T9ContactRecordList contactSearchList() const { return contactSearchList_; }
    QHash<QString, ContactNodePtr> chooseResultDict() const { return chooseResultDict_; }
    bool isSearching() const { return isSearching_; }

    ui::TableView* contactListTable() const { return contactListTable_; }
    ui::View* notReadTipsView() const { return notReadTipsView_; }
    ui::SearchBar* searchBar() const { return searchBar_; }
    // The section of the common contacts (type 0 with common contacts) or -1.
    int commonSection() const;
    // The section of the choose-all row (type 3 with keys) or -1.
    int chooseAllSection() const;
    // The index key of a section, or a null text for the common and choose-all sections.
    QString keyForSection(int section) const;
    ContactNodePtr contactAtIndexPath(const ui::IndexPath& indexPath) const;

    // ---- actions ----
    void createNewContact();
    void showContactBackupView();
    void backToExit();
    void mulityChosseDone();
    // Chooses or opens a contact; NO only when it removed a choice (type 3).
    bool hasChoosedOneContact(const ContactNodePtr& contact);
    void displayContactDetailWithContact(const ContactNodePtr& contact, bool isFromRoot);

    // ---- engine notifications (any thread) ----
    void contactDataChanged();
    void contactSearchChanged();
    void commonContactDataChanged();

    // ---- screen ----
    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<ContactListViewController>(); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutViewAfterAdShow();

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    QStringList sectionIndexTitlesForTableView(ui::TableView* table) override;
    int sectionForSectionIndexTitle(ui::TableView* table, const QString& title, int index) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    // ---- search bar ----
    void searchBarTextDidChange(ui::SearchBar* bar, const QString& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar* bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar* bar) override;
    void searchDisplayControllerDidEndSearch();

private:
    // Takes the engine's current lists (main thread).
    void rebuildContactLists();
    void rebuildCommonList();
    void runSearch(const QString& text);
    void searchReloadInMain();
    void reloadListInMain();
    // Posts `work` to the main thread for this screen while it lives.
    void onMain(void (ContactListViewController::*work)());
    void createNotReadAddressBookTips();
    bool adCarouselCanShow() const;
    int keySectionOffset() const;
    bool isLastIndexSection(int section) const;

    int myListType_ = ContactsTab;
    ui::Weak<ContactListViewControllerDelegate> listDelegate_;
    QMap<QString, QList<ContactNodePtr>> contactDataDict_;
    QStringList contactSectionKeyList_;
    QList<int> commonContactList_;
    T9ContactRecordList contactSearchList_;
    QHash<QString, ContactNodePtr> chooseResultDict_;
    int allContactCount_ = 0;
    bool isSearching_ = false;
    bool accessGranted_ = false;

    // The ad carousel of slot "100001", when this build has one (the program's links).
    QPointer<QWidget> adCarouselView_;
    std::function<bool()> adCarouselIsCanShowAd_;

    ui::TableView* contactListTable_ = nullptr;
    ui::View* notReadTipsView_ = nullptr;
    ui::SearchBar* searchBar_ = nullptr;
};
