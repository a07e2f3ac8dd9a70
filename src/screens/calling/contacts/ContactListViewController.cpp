/*
 * Shows the contacts in keyed sections with a search, for browsing or for choosing one, several or
 * new common contacts, as myListType_ says. Engine notifications are moved to the main thread,
 * where a snapshot refills the lists and the table reloads from them. The table callbacks share
 * one section arithmetic: an optional leading section for common contacts or choose-all, then one
 * section per key; a search replaces them with a single section of hits. Choices go out through
 * listDelegate_, while the browsing modes push the contact's detail screen.
 */
#include "screens/calling/contacts/ContactListViewController.h"

#include "app/kit/ScreenWork.h"
#include "app/navigation/CustomNavigationController.h"
#include "contact/ABHelper.h"
#include "contact/ContactManager.h"
#include "core/NotificationNames.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactEditing.h"
#include "screens/calling/contacts/ContactListCell.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/TypeName.h"

#include <QSet>

namespace {

using Resources::localized;

// The packaged configuration's entry of a section ("ios_software_info" / "ios_software_name").
QString clientConfiguration(const QString& section, const QString& key)
{
    // A missing file, section or key falls through as an empty map and ends as an empty string, so
    // callers need no test.
    return Resources::propertyList(QStringLiteral("OEMConfigure")).toMap().value(section).toMap().value(key).toString();
}

// Search rows have a reuse pool of their own, apart from the rows of the keyed list.
const QString kSearchCellId = QStringLiteral("ContactListSearchCell");
const QString kCellId = ui::typeName<ContactListCell>();
const QString kChoose = QStringLiteral("contact_list_choose.png");
const QString kUnChoose = QStringLiteral("contact_list_unChoose.png");

} // namespace

ContactListViewController::ContactListViewController() {}

ContactListViewController::~ContactListViewController()
{
    // The observers capture a bare this, so they have to be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The carousel belongs to the view; it must not call back into a screen that is gone.
    adCarouselIsCanShowAd_ = nullptr;
}

QString ContactListViewController::searchTextFor(const QString& text)
{
    // Fifteen characters pass whole, sixteen or more are cut to the first 14; a query is therefore
    // at most 15 characters long.
    return text.size() >= 16 ? text.left(14) : text;
}

void ContactListViewController::bindLayout(ui::LayoutBindings& bindings)
{
    // viewDidLoad uses these three without a null test, so the layout must supply them under
    // exactly these names.
    bindings.outlet("contactListTable", contactListTable_);
    bindings.outlet("notReadTipsView", notReadTipsView_);
    bindings.outlet("searchBar", searchBar_);
}

// ---- loading ----

void ContactListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    isSearching_ = false;
    HandsetServices::shared().setStatusBarStyle(HandsetServices::StatusBarStyleLightContent);
    // Choices do not outlive a load of the view; each load starts with none.
    chooseResultDict_.clear();
    contactListTable_->setSeparatorStyle(ui::SeparatorStyle::None);
    contactListTable_->setRowHeight(kRowHeight);
    contactListTable_->setDataSource(this);
    contactListTable_->setDelegate(this);

    auto& engine = ContactManager::shareInstance();
    accessGranted_ = engine.addressBookIsAuthentication(true);
    if (!accessGranted_)
        createNotReadAddressBookTips();
    notReadTipsView_->setHidden(accessGranted_);

    searchBar_->setDelegate(this);
    searchBar_->setPlaceholder(localized("contact_list_search_tips"));
    searchBar_->setBarTintColor(ui::rgb(206, 213, 216));

    // The first lists are taken directly, since an engine that finished loading earlier need not
    // post again for this screen.
    rebuildContactLists();

    // The engine posts on its own threads; the screen takes the new lists on the main thread.
    auto& centre = NotificationCenter::defaultCenter();
    // The handlers only queue work for the main thread; none of them touches the lists or the
    // table on the posting thread.
    centre.addObserver(this, notificationNames::allContactDataChanged,
                       [this](const Notification&) { contactDataChanged(); });
    centre.addObserver(this, notificationNames::searchLoadFinished,
                       [this](const Notification&) { contactSearchChanged(); });
    centre.addObserver(this, notificationNames::commonContactDataChanged,
                       [this](const Notification&) { commonContactDataChanged(); });
    addSwapFunction();

    if (myListType_ == ContactsTab)
        contactListTable_->setSectionIndexBackgroundColor(ui::clearColor());

    // The ad carousel, from the ad views of this build; without one the list takes its room.
    if (const auto make = ScreenCatalogue::linked(callingLinks::adCarousel)) {
        // The carousel may call back after the screen has closed. The weak pointer makes that call
        // do nothing, and holding it does not keep the screen alive.
        std::weak_ptr<ViewController> weak = weak_from_this();
        callingLinks::AdCarousel carousel =
            make(QStringLiteral("100001"), QRectF(0, 0, style::windowWidth, kAdHeight), 2, [weak] {
                Scheduler::shared().runOnMain([weak] {
                    if (auto self = std::static_pointer_cast<ContactListViewController>(weak.lock()))
                        self->layoutViewAfterAdShow();
                });
            });
        adCarouselView_ = carousel.view;
        adCarouselIsCanShowAd_ = carousel.isCanShowAd;
        if (adCarouselView_)
            viewProps()->addSubview(adCarouselView_);
    }
    // Runs with or without a carousel, because it also gives the search bar and the table their
    // first frames.
    layoutViewAfterAdShow();

    // The operator's call-back contact, so that its calls show a name. Written on the screens'
    // worker: the book may be held for a second or more by a load of 50,000 contacts, and the
    // main thread would wait for it.
    const QString name = settings::appContactName.value();
    const QString numbers = settings::appContactNumbers.value();
    if (!name.isEmpty() && !numbers.isEmpty() && engine.addressBookIsAuthentication(false))
        ScreenWork::run<bool>(
            weak_from_this(),
            [name, numbers](const ScreenWork::Progress&) {
                // Both texts are captured by value, so the worker reads nothing of the screen. The
                // result is ignored, as no view depends on it.
                return ABHelper::addCallBackContactName(name, numbers, name, QStringLiteral("icon.png"));
            },
            {}, [](bool) {});
}

// Fills the view shown when the address book may not be read: a centred picture with two texts on
// it. viewDidLoad calls it only without access, so with access the view stays empty and hidden.
void ContactListViewController::createNotReadAddressBookTips()
{
    const ui::Image bg = ui::Image::named(QStringLiteral("contact_list_not_authronized_bg.png"));
    // Drawn at half the image's reported size and centred: a 400 x 300 image in a view 320 wide
    // becomes 200 x 150 at x = (320 - 200) / 2 = 60.
    const QSizeF size = bg.size() / 2;
    auto* image = new ui::ImageView(QRectF((view()->width() - size.width()) / 2, 80, size.width(), size.height()));
    image->setImage(bg);
    notReadTipsView_->addSubview(image);

    // Both labels are children of the picture, so their frames count from its corner and move with
    // it.
    auto* first = new ui::Label(QRectF(10, 55, style::windowWidth, 25), image);
    first->setTextAlignment(ui::TextAlignment::Left);
    first->setBackgroundColor(ui::clearColor());
    first->setNumberOfLines(1);
    first->setFont(ui::Font::system(style::typeDetail));
    first->setTextColor(style::primaryText.color());
    first->setText(localized("not_read_addressBook_tips"));

    auto* second = new ui::Label(QRectF(10, 75, style::windowWidth, 50), image);
    second->setTextAlignment(ui::TextAlignment::Left);
    second->setBackgroundColor(ui::clearColor());
    second->setNumberOfLines(2);
    second->setFont(ui::Font::system(style::typeCaption));
    second->setTextColor(ui::rgb(21, 160, 155));
    // The app's name from the packaged configuration goes into the text; without that entry the
    // gap is filled with an empty string.
    second->setText(Resources::fillTemplate(
        localized("open_addressBook_tips"),
        {clientConfiguration(QStringLiteral("ios_software_info"), QStringLiteral("ios_software_name"))}));
}

// ---- appearing and layout ----

void ContactListViewController::viewWillAppear(bool animated)
{
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(false);
    // Makes a new button on each call. The button does not pop the screen but reports through
    // backToExit().
    auto backButton = [this] {
        const ui::Image normal = ui::Image::named(QStringLiteral("backNormal.png"));
        auto* b = new ui::Button(ui::ButtonType::Custom);
        b->setFrame(QRectF(QPointF(0, 0), normal.size() / 2));
        b->setBackgroundImage(normal, ui::StateNormal);
        b->setBackgroundImage(ui::Image::named(QStringLiteral("backDown.png")), ui::StateHighlighted);
        b->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { backToExit(); });
        return b;
    };
    switch (myListType_) {
    case ContactsTab: {
        // Inside a tab bar the visible navigation item is the tab bar controller's, which its tabs
        // share. That is why the buttons are set on each appearance and not once in viewDidLoad.
        ui::NavigationItem& item = tabBarController() ? tabBarController()->navigationItem() : navigationItem();
        ui::Button* add = PavoCommonFun::createCustomButtonText(
            QString(""), ui::Image::named(QStringLiteral("navigation_add_normal.png")),
            ui::Image::named(QStringLiteral("navigation_add_down.png")));
        add->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { createNewContact(); });
        item.setRightBarButtonItem(add);
        ui::Button* backup = PavoCommonFun::createCustomButtonText(QStringLiteral("备份"), ui::Image(), ui::Image());
        backup->setFrame(QRectF(0, 10, 40, 20));
        backup->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { showContactBackupView(); });
        item.setLeftBarButtonItem(backup);
        item.setTitleView(CustomNavigationController::createTitleView(localized("Tabbar_title_contact")));
        break;
    }
    case BrowseDuringCall:
        // Set to null explicitly, so that no right button stays on the item.
        navigationItem().setRightBarButtonItem(nullptr);
        navigationItem().setLeftBarButtonItem(backButton());
        navigationItem().setTitleView(CustomNavigationController::createTitleView(localized("Tabbar_title_contact")));
        break;
    case ChooseOne:
    case ChooseCommon:
    case ChooseSeveral:
        if (auto* nav = navigationController())
            nav->setNavigationBarHidden(false);
        navigationItem().setLeftBarButtonItem(ui::makeBarButton(localized("canner"), [this] { backToExit(); }));
        // Only the choice of several needs a send button; in the other two modes a tap on a row
        // already reports the choice.
        if (myListType_ == ChooseSeveral)
            navigationItem().setRightBarButtonItem(
                ui::makeBarButton(localized("contact_list_send"), [this] { mulityChosseDone(); }));
        else
            navigationItem().setRightBarButtonItem(nullptr);
        // The stack makes its title label from the title property when it pushes: keep both.
        ui::ViewController::setTitle(localized("contact_list_choose"));
        navigationItem().setTitleView(CustomNavigationController::createTitleView(localized("contact_list_choose")));
        break;
    default:
        break;
    }
    // The ad or the view's height may have changed while the screen was covered, so the frames are
    // worked out again.
    layoutViewAfterAdShow();
    BaseViewController::viewWillAppear(animated);
}

bool ContactListViewController::adCarouselCanShow() const
{
    // Asked anew on each call, since the carousel's answer can change once its ads arrive. An
    // empty function counts as no ad.
    return adCarouselView_ && adCarouselIsCanShowAd_ && adCarouselIsCanShowAd_();
}

void ContactListViewController::layoutViewAfterAdShow()
{
    // Makes the method harmless before the view and its outlets exist.
    if (!isViewLoaded() || !contactListTable_)
        return;
    // The window has no status bar: the list takes the view's height below the search bar.
    const double viewHeight = viewProps()->frame().height();
    // 44 is the height of the search bar: a view 548 high leaves 504 for the table, less kAdHeight
    // while an ad shows.
    const double tableHeight = viewHeight - 44;
    if (adCarouselView_)
        adCarouselView_->setVisible(adCarouselCanShow());
    if (adCarouselCanShow()) {
        searchBar_->setFrame(QRectF(0, kAdHeight, style::windowWidth, 44));
        // The top of 104 is a literal made of the 44 of the search bar and 60 for the ad above it;
        // a change of kAdHeight has to be carried over here.
        contactListTable_->setFrame(QRectF(0, 104, style::windowWidth, tableHeight - kAdHeight));
        return;
    }
    searchBar_->setFrame(QRectF(0, 0, style::windowWidth, 44));
    if (myListType_ != ChooseOne)
        contactListTable_->setFrame(QRectF(0, 44, style::windowWidth, tableHeight));
    else
        contactListTable_->setFrame(QRectF(0, 44, style::windowWidth, std::max(0.0, viewHeight - 44)));
}

// ---- rebuilding from the engine ----

void ContactListViewController::onMain(void (ContactListViewController::*work)())
{
    // Needs the screen to be owned by a shared_ptr, since otherwise the weak pointer is empty and
    // the work is dropped. The same happens, as intended, when the screen has gone before its turn
    // comes.
    std::weak_ptr<ViewController> weak = weak_from_this();
    Scheduler::shared().runOnMain([weak, work] {
        if (auto self = std::static_pointer_cast<ContactListViewController>(weak.lock()))
            ((*self).*work)();
    });
}

void ContactListViewController::contactDataChanged()
{
    onMain(&ContactListViewController::rebuildContactLists);
}

void ContactListViewController::commonContactDataChanged()
{
    onMain(&ContactListViewController::rebuildCommonList);
}

void ContactListViewController::contactSearchChanged()
{
    onMain(&ContactListViewController::searchReloadInMain);
}

void ContactListViewController::searchReloadInMain()
{
    // The engine finished building its search index: a search that answered nothing while
    // it loaded is made again.
    if (!isSearching_)
        return;
    // The text is read from the bar at this moment, so the repeated search uses what the user has
    // typed by now and not what stood there when the notification was posted.
    runSearch(searchBar_ ? searchBar_->text() : QString());
    reloadListInMain();
}

// Derives sections, common ids, total and surviving choices from one engine snapshot, then reloads
// the table. During a search the reload is left out, but the members are already new, so the end
// of the search shows the current contacts.
void ContactListViewController::rebuildContactLists()
{
    // The lists shown until now may hold the last references to every contact of the book
    // before (a restore writes each one anew, and the engine has let go of its snapshot):
    // they go on the screens' worker, not here.
    ScreenWork::releaseOffMain(std::exchange(contactDataDict_, {}));
    // One published snapshot: its keys, sections, common ids and contacts belong together.
    ContactSnapshotPtr snap = ContactManager::shareInstance().snapshot();
    commonContactList_ = snap->commonContactIDList;
    if (myListType_ == ChooseCommon) {
        // A set, because each contact of the book is looked up in it; scanning the id list each
        // time would grow with both sizes.
        const QSet<int> common(commonContactList_.begin(), commonContactList_.end());
        QMap<QString, QList<ContactNodePtr>> dict;
        QStringList keys;
        for (const QString& key : snap->sortKeyList) {
            QList<ContactNodePtr> kept;
            for (const ContactNodePtr& node : snap->sortContactDict.value(key))
                if (node && !common.contains(node->contactID()))
                    kept.append(node);
            // A key whose contacts are all common already gets no section. With A holding ids 1
            // and 2, B holding 3, and 3 common, only A remains.
            if (!kept.isEmpty()) {
                dict.insert(key, kept);
                keys.append(key);
            }
        }
        contactDataDict_ = dict;
        contactSectionKeyList_ = keys;
    } else {
        contactDataDict_ = snap->sortContactDict;
        contactSectionKeyList_ = snap->sortKeyList;
    }
    // Counts the whole book, not the rows shown; the choose-all row compares the number of choices
    // with it.
    allContactCount_ = int(snap->allContactDict.size());
    if (myListType_ == ChooseSeveral) {
        // Contacts that have left the book leave the choices too, or the count would be too high
        // for the choose-all comparison and the delegate would get them. erase() already returns
        // the next position, so only the other branch advances.
        for (auto it = chooseResultDict_.begin(); it != chooseResultDict_.end();) {
            if (!snap->allContactDict.contains(it.key()))
                it = chooseResultDict_.erase(it);
            else
                ++it;
        }
    }
    // Having sections proves that contacts could be read, so the hint goes. It is not brought back
    // here when the list becomes empty.
    if (!contactSectionKeyList_.isEmpty() && notReadTipsView_)
        notReadTipsView_->setHidden(true);
    // A snapshot the engine replaced meanwhile would go here with its search indexes.
    ScreenWork::releaseOffMain(std::move(snap));
    if (!isSearching_)
        reloadListInMain();
}

void ContactListViewController::rebuildCommonList()
{
    // Only the ids are read again; the keyed sections stay as they are, so this costs far less
    // than a full rebuild.
    commonContactList_ = ContactManager::shareInstance().commonContactIDList();
    if (!isSearching_)
        reloadListInMain();
}

void ContactListViewController::reloadListInMain()
{
    if (contactListTable_)
        contactListTable_->reloadData();
}

// ---- searching ----

void ContactListViewController::runSearch(const QString& text)
{
    // Emptied first, so that an empty text leaves no hits from the search before.
    contactSearchList_ = T9ContactRecordList();
    if (text.isEmpty())
        return;
    auto& engine = ContactManager::shareInstance();
    const QString query = searchTextFor(text);
    // Common contacts never appear among the hits of the common-contact chooser.
    contactSearchList_ = myListType_ == ChooseCommon ? engine.searchResultWithText(query, commonContactList_)
                                                     : engine.searchResultWithText(query);
}

void ContactListViewController::searchBarTextDidChange(ui::SearchBar* bar, const QString& text)
{
    Q_UNUSED(bar);
    if (!text.isEmpty()) {
        // Set before the reload at the end, because the table callbacks read this flag to decide
        // between hits and sections.
        isSearching_ = true;
        runSearch(text);
    } else {
        contactSearchList_ = T9ContactRecordList();
        isSearching_ = false;
        // A search text emptied by the user's own keys (Backspace) keeps the keyboard for the
        // next search; one emptied for them puts it away.
        if (!searchBar_->textField()->isModified())
            searchBar_->resignFirstResponder();
    }
    // Needed in both cases: the table changes between one section of hits and the keyed sections.
    reloadListInMain();
}

void ContactListViewController::searchBarSearchButtonClicked(ui::SearchBar* bar)
{
    bar->resignFirstResponder();
}

void ContactListViewController::searchBarCancelButtonClicked(ui::SearchBar* bar)
{
    bar->setText(QString());
    // The search is ended explicitly, so the result does not depend on whether setText() reports a
    // change.
    searchDisplayControllerDidEndSearch();
}

void ContactListViewController::searchDisplayControllerDidEndSearch()
{
    isSearching_ = false;
    contactSearchList_ = T9ContactRecordList();
    reloadListInMain();
}

// ---- sections ----

int ContactListViewController::keySectionOffset() const
{
    // The number of sections ahead of the first key. With common contacts and the keys A and B,
    // section 0 is the common one, 1 is A and 2 is B. A running search is not considered here, so
    // callers test isSearching_ themselves.
    if (myListType_ == ContactsTab && !commonContactList_.isEmpty())
        return 1;
    // Without any contact there is nothing to choose, so the choose-all section is left out too.
    if (myListType_ == ChooseSeveral && !contactSectionKeyList_.isEmpty())
        return 1;
    return 0;
}

int ContactListViewController::commonSection() const
{
    // -1 equals no real section, so callers can compare a section with the result without asking
    // first whether the common section exists. chooseAllSection() follows the same rule.
    return myListType_ == ContactsTab && !commonContactList_.isEmpty() && !isSearching_ ? 0 : -1;
}

int ContactListViewController::chooseAllSection() const
{
    return myListType_ == ChooseSeveral && !contactSectionKeyList_.isEmpty() && !isSearching_ ? 0 : -1;
}

QString ContactListViewController::keyForSection(int section) const
{
    // With one leading section, section 2 gives key index 1. Leading sections give a negative
    // index and so no key. The answer for "no key" is a null string, which callers test with
    // isNull(); an empty but existing key would still count.
    const int k = section - keySectionOffset();
    if (isSearching_ || k < 0 || k >= contactSectionKeyList_.size())
        return QString();
    return contactSectionKeyList_.at(k);
}

bool ContactListViewController::isLastIndexSection(int section) const
{
    return section - keySectionOffset() == contactSectionKeyList_.size() - 1;
}

// Turns a table position into a contact. Hits and common contacts are kept as ids and looked up in
// the engine now, so one deleted meanwhile can come back as null; keyed sections hold the contacts
// themselves. Callers must accept null.
ContactNodePtr ContactListViewController::contactAtIndexPath(const ui::IndexPath& indexPath) const
{
    auto& engine = ContactManager::shareInstance();
    if (isSearching_) {
        if (indexPath.row < 0 || indexPath.row >= contactSearchList_.size())
            return nullptr;
        return engine.getOneContactByID(contactSearchList_.abRecordIDAt(indexPath.row));
    }
    // A row past the end yields kNoPerson as the id instead of an access outside the list.
    if (indexPath.section == commonSection())
        return engine.getOneContactByID(commonContactList_.value(indexPath.row, kNoPerson));
    // The choose-all row stands for no contact; cellForRowAtIndexPath and didSelectRowAtIndexPath
    // deal with it before they ask here.
    if (indexPath.section == chooseAllSection())
        return nullptr;
    const QString key = keyForSection(indexPath.section);
    if (key.isNull())
        return nullptr;
    return contactDataDict_.value(key).value(indexPath.row);
}

int ContactListViewController::numberOfSectionsInTableView(ui::TableView* table)
{
    Q_UNUSED(table);
    if (isSearching_)
        return 1;
    // Has to agree with keyForSection(): the keys plus the one leading section, if there is one.
    return int(contactSectionKeyList_.size()) + keySectionOffset();
}

// Reads the same lists in the same order as contactAtIndexPath(), so that each counted row has an
// entry to show. An unknown section has 0 rows.
int ContactListViewController::numberOfRowsInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    if (isSearching_)
        return int(contactSearchList_.size());
    if (section == commonSection())
        return int(commonContactList_.size());
    if (section == chooseAllSection())
        return 1;
    const QString key = keyForSection(section);
    return key.isNull() ? 0 : int(contactDataDict_.value(key).size());
}

double ContactListViewController::heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    Q_UNUSED(table);
    Q_UNUSED(indexPath);
    return kRowHeight;
}

double ContactListViewController::heightForHeaderInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    Q_UNUSED(section);
    // Hits have no section title, so the header takes no room; viewForHeaderInSection() returns no
    // view in the same case.
    return isSearching_ ? 0 : kHeaderHeight;
}

QWidget* ContactListViewController::viewForHeaderInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    if (isSearching_)
        return nullptr;
    QString text;
    // Five common contacts put "(5)" behind the title. commonSection() and chooseAllSection() are
    // never both 0, since they belong to different list types.
    if (section == commonSection())
        text = Resources::fillTemplate(QStringLiteral("%@(%@)"),
                                       {localized("contact_common_title"), QString::number(commonContactList_.size())});
    else if (section == chooseAllSection())
        text = localized("contact_list_choose_all");
    else
        text = keyForSection(section);
    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, kHeaderHeight));
    auto* bg = new ui::ImageView(QRectF(0, 0, style::windowWidth, kHeaderHeight), header);
    bg->setImage(ui::Image::named(QStringLiteral("contact_list_section_bg.png")));
    bg->setAutoresizingMask(ui::FlexibleWidth);
    auto* label = new ui::Label(QRectF(10, 1.5, 300, 20), header);
    label->setBackgroundColor(ui::clearColor());
    label->setTextColor(ui::rgb(177, 177, 177));
    label->setFont(ui::Font::system(style::typeDetail));
    label->setText(text);
    return header;
}

QStringList ContactListViewController::sectionIndexTitlesForTableView(ui::TableView* table)
{
    Q_UNUSED(table);
    if (isSearching_)
        return {};
    // The order matters: the search symbol, the leading section if present, then the keys.
    // sectionForSectionIndexTitle() relies on title i standing for section i - 1.
    QStringList titles{ui::TableView::kIndexSearch};
    if (commonSection() == 0)
        titles << localized("contact_common");
    else if (chooseAllSection() == 0)
        titles << localized("contact_list_choose_all");
    titles << contactSectionKeyList_;
    return titles;
}

int ContactListViewController::sectionForSectionIndexTitle(ui::TableView* table, const QString& title, int index)
{
    Q_UNUSED(title);
    if (index == 0) {
        // The search symbol: the search bar lies above the list, so the list goes to its top.
        table->setContentOffset(QPointF(0, 0), false);
        // The scrolling is already done above and the symbol has no section of its own, hence -1.
        return -1;
    }
    // With a common section and the keys A and B the titles are search, common, A, B; a touch on A
    // has index 2 and leads to section 1.
    return index - 1;
}

ui::TableViewCell* ContactListViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    const QString id = isSearching_ ? kSearchCellId : kCellId;
    auto* cell = dynamic_cast<ContactListCell*>(table->dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = new ContactListCell(id);
    // A reused cell still carries what its last row set, so each path below sets mark, name, id
    // and line anew.
    cell->headIconView()->setImage(ui::Image());
    if (isSearching_) {
        cell->setShowsChooseIcon(false);
        // A row beyond the hits gets a blank cell with no person instead of an access outside the
        // list.
        if (indexPath.row < contactSearchList_.size()) {
            const T9ContactRecord hit = contactSearchList_.at(indexPath.row);
            cell->setName(hit.strName());
            cell->setPersonId(hit.abRecordID());
        } else {
            cell->setName(QString());
            cell->setPersonId(kNoPerson);
        }
        cell->setIsLastCell(false);
        return cell;
    }
    cell->textLabel()->setText(QString());
    // Set for both outcomes, since it also moves the name label to its place with or without the
    // mark.
    cell->setShowsChooseIcon(myListType_ == ChooseSeveral);
    if (indexPath.section == chooseAllSection()) {
        // Shown as chosen only when the choices reach the whole book: 9 of 10 still give the
        // unchosen mark.
        cell->chooseIcon()->setImage(ui::Image::named(chooseResultDict_.size() < allContactCount_ ? kUnChoose : kChoose));
        cell->setName(localized("contact_list_choose_all"));
        cell->setPersonId(kNoPerson);
        // The only row of its section, and the header of the first key follows, so it needs no
        // line of its own.
        cell->setIsLastCell(true);
        return cell;
    }
    const ContactNodePtr contact = contactAtIndexPath(indexPath);
    // The contact may have been deleted since the list was built; the row then stays blank and
    // carries no person.
    cell->setName(contact ? contact->getContactFullName() : QString(""));
    cell->setPersonId(contact ? contact->contactID() : kNoPerson);
    const bool lastOfSection = indexPath.row == numberOfRowsInSection(table, indexPath.section) - 1;
    // The last row of a section drops its line because the next header draws the break. No header
    // follows the last key section, so its last row keeps the line; the common section has key
    // sections after it.
    if (indexPath.section == commonSection())
        cell->setIsLastCell(lastOfSection);
    else
        cell->setIsLastCell(lastOfSection && !isLastIndexSection(indexPath.section));
    // Choices are looked up by id and not by object, so the marks survive a rebuild that brings
    // new contact objects.
    if (myListType_ == ChooseSeveral)
        cell->chooseIcon()->setImage(ui::Image::named(
            contact && chooseResultDict_.contains(QString::number(contact->contactID())) ? kChoose : kUnChoose));
    return cell;
}

void ContactListViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    if (!isSearching_ && indexPath.section == chooseAllSection()) {
        // The row works as a switch. With 3 of 10 chosen a tap adds the missing 7 and leaves the 3
        // entries as they are; the next tap finds 10 of 10 and clears them.
        if (chooseResultDict_.size() < allContactCount_) {
            for (const QString& key : contactSectionKeyList_)
                for (const ContactNodePtr& node : contactDataDict_.value(key))
                    if (node && !chooseResultDict_.contains(QString::number(node->contactID())))
                        chooseResultDict_.insert(QString::number(node->contactID()), node);
        } else {
            chooseResultDict_.clear();
        }
        // The marks of many rows change at once, so the whole table is reloaded and not single
        // cells.
        reloadListInMain();
        return;
    }
    const ContactNodePtr contact = contactAtIndexPath(indexPath);
    // This call carries out the tap for each list type; its result matters only when several
    // contacts are chosen.
    const bool chosen = hasChoosedOneContact(contact);
    // Only the tapped row is redrawn, which keeps the scroll position and avoids a reload. Search
    // rows have no mark, so nothing is drawn there although the choice itself has changed.
    if (!isSearching_ && myListType_ == ChooseSeveral && contact) {
        if (auto* cell = dynamic_cast<ContactListCell*>(table->cellForRowAtIndexPath(indexPath)))
            cell->chooseIcon()->setImage(ui::Image::named(chosen ? kChoose : kUnChoose));
    }
}

// ---- choosing ----

bool ContactListViewController::hasChoosedOneContact(const ContactNodePtr& contact)
{
    // No contact means nothing to do. The true returned here is no choice, which is why the caller
    // tests the contact again before it draws a mark.
    if (!contact || contact->contactID() == kNoPerson)
        return true;
    switch (myListType_) {
    case ChooseOne:
    case ChooseCommon:
        // The false says that a choice was made and the user did not go back. The screen does not
        // pop itself; closing it is up to the delegate.
        if (listDelegate_)
            listDelegate_->contactListViewControllerChooseResult(this, {contact}, false);
        return true;
    case ChooseSeveral: {
        const QString id = QString::number(contact->contactID());
        // remove() tells whether the id was there: a chosen contact is dropped and reported as
        // unchosen, another one is added below.
        if (chooseResultDict_.remove(id))
            return false;
        chooseResultDict_.insert(id, contact);
        return true;
    }
    default:
        // The browsing types have no choice to report, so a tap opens the contact.
        displayContactDetailWithContact(contact, myListType_ == ContactsTab);
        return true;
    }
}

void ContactListViewController::displayContactDetailWithContact(const ContactNodePtr& contact, bool isFromRoot)
{
    Q_UNUSED(isFromRoot);
    auto detail = std::make_shared<ContactDetailViewController>();
    detail->setContactInfo(contact);
    // Tells the detail screen that it was opened from the list shown during a call.
    detail->setIsFromCalling(myListType_ == BrowseDuringCall);
    if (auto* nav = navigationController())
        nav->pushViewController(detail, true);
}

void ContactListViewController::backToExit()
{
    if (listDelegate_)
        listDelegate_->contactListViewControllerChooseResult(this, chooseResultDict_.values(), true);
}

void ContactListViewController::mulityChosseDone()
{
    // The same call as for going back but with false, so the delegate takes the list as confirmed.
    // It can be empty, since nothing here demands a choice.
    if (listDelegate_)
        listDelegate_->contactListViewControllerChooseResult(this, chooseResultDict_.values(), false);
}

void ContactListViewController::createNewContact()
{
    // The empty number opens an empty form. No delegate is passed, as the list follows the
    // engine's change notification and not the form's result.
    ContactEditing::showNewContact(this, QString());
}

void ContactListViewController::showContactBackupView()
{
    auto backup = std::make_shared<ContactBackupViewController>();
    // Set before the push, because the stack makes its title label from this property at that
    // moment.
    backup->setTitle(localized("contact_backup_title"));
    if (auto* nav = navigationController())
        nav->pushViewController(backup, true);
}
