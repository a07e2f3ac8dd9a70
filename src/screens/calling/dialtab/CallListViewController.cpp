/*
 * Feeds a table of merged call records, and a second table without rows whose footer can carry an
 * ad carousel. Loading goes through reloadCallList(), which takes a fresh list from ContactManager
 * and shows either the rows or the empty picture. The row callbacks look their record up in that
 * list by row number, so a change to callListData_ has to be followed by a matching table update.
 * Notifications that arrive on another thread are carried to the main thread first. Deleting asks
 * the record engine before it touches the list, so a refusal leaves the rows as they are.
 */
#include "screens/calling/dialtab/CallListViewController.h"

#include "contact/ContactManager.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/calling/dialtab/CallListCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutOwners.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <algorithm>

UI_REGISTER_LAYOUT_OWNER(CallListViewController);

using namespace ui;

namespace {
const QString kCellIdentifier = QStringLiteral("CallList");
const QString kAdType = QStringLiteral("000001");
constexpr int kCarouselShowType = 2;
constexpr double kCarouselHeight = 60;
} // namespace

CallListViewController::CallListViewController() {}

CallListViewController::~CallListViewController()
{
    // The observers registered in viewDidLoad() capture a plain this, so the registration must not
    // outlive the controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CallListViewController::bindLayout(LayoutBindings& b)
{
    // viewDidLoad() uses these pointers without checking them, so they have to be bound before it
    // runs.
    b.outlet("callListTable", callListTable_);
    b.outlet("oparetorTable", oparetorTable_);
    b.outlet("tipsView", tipsView_);
}

void CallListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(clearColor());
    callListTable_->setBackgroundColor(clearColor());
    callListTable_->setRowHeight(CallListCell::kHeight);
    callListTable_->setSeparatorStyle(SeparatorStyle::None);
    // With separators off, this one-point footer is what closes the log below its last row.
    auto* line = new View(QRectF(0, 0, style::windowWidth, 1));
    line->setBackgroundColor(style::groupedBackground.color());
    callListTable_->setTableFooterView(line);
    callListTable_->setDataSource(this);
    callListTable_->setDelegate(this);

    oparetorTable_->setBackgroundColor(clearColor());
    oparetorTable_->setSeparatorStyle(SeparatorStyle::None);
    oparetorTable_->setDataSource(this);
    oparetorTable_->setDelegate(this);

    const auto makeCarousel = ScreenCatalogue::linked(callingLinks::adCarousel);
    // Without the setting or a linked carousel screen adCarousel_.view stays null;
    // carouselCanShow() then answers false and the footer is never set.
    if (settings::showHiddenFunction.value() && makeCarousel) {
        // The carousel may report after the screen is gone; the weak pointer turns such a late
        // report into nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        adCarousel_ = makeCarousel(kAdType, QRectF(0, 0, style::windowWidth, kCarouselHeight), kCarouselShowType, [weak] {
            if (auto self = weak.lock())
                static_cast<CallListViewController*>(self.get())->adCarouselDataChanged();
        });
        if (adCarousel_.view) {
            // The carousel waits in a hidden holder of the log while it is not the footer.
            parking_ = new View(QRectF(0, 0, style::windowWidth, kCarouselHeight));
            parking_->setHidden(true);
            viewProps()->addSubview(parking_);
            parking_->addSubview(adCarousel_.view);
            // Tried once at once, in case the carousel can show already; later tries come from its
            // callback.
            adCarouselDataChanged();
        }
    }

    reloadCallList();

    // Rows carry contact names as well as calls, so a new record and a changed address book both
    // need the whole merge again.
    auto handler = [this](const Notification&) { callRecordDataChanged(); };
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::callRecordRefresh, handler);
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::allContactDataChanged, handler);
}

// Can be asked with no carousel built. isHidden() tells of the carousel's own flag and not of a
// hidden parent, so a carousel waiting in parking_ can still qualify.
bool CallListViewController::carouselCanShow() const
{
    return adCarousel_.view && !adCarousel_.view->isHidden() && adCarousel_.isCanShowAd && adCarousel_.isCanShowAd();
}

void CallListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // This only takes an ad down that may no longer show; putting one up is left to
    // adCarouselDataChanged(). The carousel is a child of the footer, so it is moved back to
    // parking_ before the table lets go of that footer.
    if (adFooter_ && !carouselCanShow()) {
        parking_->addSubview(adCarousel_.view);
        oparetorTable_->setTableFooterView(nullptr);
        adFooter_ = nullptr;
    }
}

void CallListViewController::adCarouselDataChanged()
{
    // A footer already in place is kept, so repeated reports from the carousel do not build a
    // second holder.
    if (!oparetorTable_ || adFooter_ || !carouselCanShow())
        return;
    auto* holder = new View(QRectF(0, 0, style::windowWidth, kCarouselHeight));
    viewOf(adCarousel_.view)->setFrame(QRectF(0, 0, style::windowWidth, kCarouselHeight));
    holder->addSubview(adCarousel_.view);
    oparetorTable_->setTableFooterView(holder);
    adFooter_ = holder;
}

void CallListViewController::callRecordDataChanged()
{
    Scheduler& scheduler = Scheduler::shared();
    // On the main thread the reload is done before this returns; from another thread it happens
    // later.
    if (scheduler.isMainThread()) {
        reloadCallList();
        return;
    }
    // The contact engine announces from its loading thread; the log is only touched on the
    // main thread, without holding the announcer up.
    std::weak_ptr<ViewController> weak = weak_from_this();
    scheduler.runOnMain([weak] {
        if (auto self = weak.lock())
            static_cast<CallListViewController*>(self.get())->reloadCallList();
    });
}

void CallListViewController::reloadCallList()
{
    // A call before the view is loaded loses nothing, since viewDidLoad() reloads by itself.
    if (!isViewLoaded() || !callListTable_)
        return;
    callListData_ = ContactManager::shareInstance().megerContactRecord();
    if (!callListData_.isEmpty()) {
        // The empty log's picture (1.4 MB drawn) is let go while there are calls to show;
        // an emptied log reads it again.
        tipsView_->setHidden(true);
        tipsView_->setImage(Image());
        callListTable_->setHidden(false);
        oparetorTable_->setHidden(false);
    } else {
        showEmptyState();
    }
    // Needed for the empty log too: the hidden table must agree with a list that now has no rows.
    callListTable_->reloadData();
}

// Changes only what is visible. Callers empty the list and update the table's rows themselves.
void CallListViewController::showEmptyState()
{
    tipsView_->setImage(Image::named(QStringLiteral("call_list_no_record_bg.png")));
    placeEmptyPicture();
    callListTable_->setHidden(true);
    oparetorTable_->setHidden(true);
}

void CallListViewController::placeEmptyPicture()
{
    // Centred in what the host leaves of the log, smaller when it must be; where it would not
    // stand whole even so, it is not shown (a part peeking between the plate and the ad strip
    // is no picture).
    const QSizeF natural = Image::named(QStringLiteral("call_list_no_record_bg.png")).size() / 2;
    // isNull() holds only when width and height are both 0. An area with just one side at 0 counts
    // as given, yields scale 0 and hides the picture.
    const QRectF area = visibleArea_.isNull() ? viewProps()->bounds() : visibleArea_;
    // The tighter side decides, and 1.0 keeps the picture from growing. A 200 x 100 picture in a
    // 150 x 150 area gets min(1, 0.75, 1.5) = 0.75, so it is 150 x 75 and starts 37.5 below the
    // area's top. In an area 100 wide the scale is 0.5, below the limit of 0.6, and it is hidden.
    // A negative area is clamped to size 0 and hidden as well.
    const double scale = std::min({1.0, area.width() / natural.width(), area.height() / natural.height()});
    const QSizeF size = natural * std::max(scale, 0.0);
    tipsView_->setFrame(QRectF(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                               size.width(), size.height()));
    tipsView_->setHidden(scale < kLeastEmptyPictureScale);
}

void CallListViewController::setVisibleArea(const QRectF& area)
{
    visibleArea_ = area;
    // Placing can unhide the picture, so it is left alone while there are calls. The stored area
    // is used when the log next becomes empty.
    if (isViewLoaded() && tipsView_ && callListData_.isEmpty())
        placeEmptyPicture();
}

void CallListViewController::callListEdit()
{
    // Only entering editing mode is counted, not leaving it.
    const bool editing = !callListTable_->isEditing();
    if (editing)
        Analytics::event(QStringLiteral("CallList_click_editButton"));
    callListTable_->setEditing(editing, true);
}

void CallListViewController::callListClear()
{
    Analytics::event(QStringLiteral("CallList_click_clearButton"));
    auto* sheet = new ActionSheet(QString(""), this, Resources::localizedString(QStringLiteral("calllist_cancel")),
                                  Resources::localizedString(QStringLiteral("calllist_clear_record")));
    // Nothing is deleted here; the answer arrives in actionSheetClickedButtonAtIndex(), which
    // knows the sheet by this tag.
    sheet->setTag(kClearSheetTag);
    sheet->showInView(view());
}

void CallListViewController::actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex)
{
    if (!sheet || sheet->tag() != kClearSheetTag || buttonIndex == sheet->cancelButtonIndex())
        return;
    // If the engine fails, the rows and the editing mode stay untouched.
    if (!ContactManager::shareInstance().myRecordEngine().deleteAllRecord())
        return;
    // Read before editing is switched off, because the host is told only when the log really was
    // in editing mode.
    const bool wasEditing = callListTable_->isEditing();
    callListTable_->setEditing(false, true);
    callListData_.clear();
    showEmptyState();
    callListTable_->reloadData();
    if (wasEditing && callListDelegate_)
        callListDelegate_->callListEditingEnded();
}

void CallListViewController::deleteRow(int row)
{
    // value() gives a null pointer for a row outside the list, so an outdated index ends here.
    const RecordMegerNodePtr node = callListData_.value(row);
    if (!node)
        return;
    // One row stands for several records. All their ids go to the engine, as any record left
    // behind would bring the row back at the next reload.
    QList<int> ids;
    for (const ContactRecordNodePtr& r : node->lastRecordList())
        ids.append(r->recordID());
    // A row without records skips the engine and is just dropped from the list.
    if (!ids.isEmpty() && !ContactManager::shareInstance().myRecordEngine().deleteRecords(ids))
        return;
    // The list shrinks before the table removes its row, since numberOfRowsInSection() reports the
    // list's size.
    callListData_.removeAt(row);
    callListTable_->deleteRowsAtIndexPaths({IndexPath{0, row}}, RowAnimation::Fade);
    if (callListData_.isEmpty()) {
        showEmptyState();
        callListTable_->setEditing(false, false);
        if (callListDelegate_)
            callListDelegate_->callListEditingEnded();
    }
}

QString CallListViewController::callRecordTimeWithDateString(const QString& dateText)
{
    // "yyyy-MM-dd:HH:mm:ss", read field by field: a local time needs no time-zone conversion.
    if (dateText.size() != 19 || dateText.at(10) != QLatin1Char(':'))
        return QString("");
    // "2013-03-03:09:05:00" splits into "2013-03-03" and "09:05:00", skipping the colon at index
    // 10. It reads "09:05" on that day, "03月03日" on other days of 2013 and "2013" in any other
    // year.
    const QDate date = QDate::fromString(dateText.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(dateText.mid(11), QStringLiteral("HH:mm:ss"));
    // Text of the right length can still name no real day, such as "2013-02-30"; it gives an empty
    // string too.
    if (!date.isValid() || !time.isValid())
        return QString("");
    const QDate today = Clock::shared().now().date();
    if (date == today)
        return QString::asprintf("%02d:%02d", time.hour(), time.minute());
    if (date.year() == today.year())
        return QString::asprintf("%02d月%02d日", date.month(), date.day());
    return QString::number(date.year());
}

QString CallListViewController::attributionText(const QString& phone)
{
    const QString region = ContactManager::shareInstance().phoneAttributionWithPhoneNumber(
        phone, settings::currentCountryCode.value());
    return region.isEmpty() ? Resources::localizedString(QStringLiteral("contact_detail_unknow_att")) : region;
}

// ---- tables ----

int CallListViewController::numberOfSectionsInTableView(TableView* table) { return table == oparetorTable_ ? 2 : 1; }

// The other table has two sections but no rows, so its content is two clear headers of 4 points
// each and, when set, the ad footer.
int CallListViewController::numberOfRowsInSection(TableView* table, int)
{
    return table == callListTable_ ? int(callListData_.size()) : 0;
}

double CallListViewController::heightForRowAtIndexPath(TableView* table, const IndexPath&)
{
    return table == callListTable_ ? CallListCell::kHeight : -1;
}

double CallListViewController::heightForHeaderInSection(TableView* table, int)
{
    return table == oparetorTable_ ? 4 : 0;
}

QWidget* CallListViewController::viewForHeaderInSection(TableView* table, int)
{
    if (table != oparetorTable_)
        return nullptr;
    auto* v = new View(QRectF(0, 0, style::windowWidth, 4));
    v->setBackgroundColor(clearColor());
    return v;
}

// Does not check the table, because only the log reports rows.
TableViewCell* CallListViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    auto* cell = dynamic_cast<CallListCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = new CallListCell(CellStyle::Default, kCellIdentifier);
        // Set only on a new cell; a reused one already has its detail button.
        cell->setAccessoryType(CellAccessory::DetailDisclosureButton);
    }
    cell->setCellIndexPath(indexPath);
    const RecordMegerNodePtr row = callListData_.value(indexPath.row);
    if (!row)
        return cell;
    cell->nameLabel()->setText(QStringLiteral("%1(%2)").arg(row->contactName()).arg(row->lastRecordList().size()));
    cell->phoneLabel()->setText(row->phoneNumber());
    cell->timeLabel()->setText(callRecordTimeWithDateString(row->lastDateString()));
    cell->attributionLabel()->setText(attributionText(row->phoneNumber()));
    return cell;
}

void CallListViewController::commitEditingStyle(TableView* table, CellEditingStyle style, const IndexPath& indexPath)
{
    if (table == callListTable_ && style == CellEditingStyle::Delete)
        deleteRow(indexPath.row);
}

void CallListViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // Done before the checks below, so the row does not stay highlighted when no call follows.
    table->deselectRowAtIndexPath(indexPath, true);
    if (table != callListTable_)
        return;
    const RecordMegerNodePtr row = callListData_.value(indexPath.row);
    if (!row)
        return;
    // Counted ahead of the binding check, so a tap that ends there is in the figures too.
    Analytics::event(QStringLiteral("CallList_click_cell"));
    // A QQ-signed-in subscriber who still has to bind a number is asked elsewhere first.
    if (settings::qqLoginFlag.value() &&
        settings::mobile.value().isEmpty() &&
        settings::qqBindTipNeedShow.value())
        return;
    ScreenCatalogue::call(callingLinks::startCall, {row->phoneNumber(), row->contactName(), row->contactID(), 1});
}

void CallListViewController::accessoryButtonTappedForRowWithIndexPath(TableView* table, const IndexPath& indexPath)
{
    if (table != callListTable_)
        return;
    const RecordMegerNodePtr row = callListData_.value(indexPath.row);
    if (!row)
        return;
    Analytics::event(QStringLiteral("CallList_click_cellDetail"));
    ContactManager& contacts = ContactManager::shareInstance();
    ContactNodePtr contact;
    // The stored id is tried first. A row without one, or whose contact can no longer be found,
    // falls back to the phone number.
    if (row->contactID() == ContactNode::kNoContactID) {
        contact = contacts.contactInfoWithPhone(row->phoneNumber());
    } else {
        contact = contacts.getOneContactByID(row->contactID());
        if (!contact)
            contact = contacts.contactInfoWithPhone(row->phoneNumber());
    }
    const auto makeDetail = ScreenCatalogue::linked(callingLinks::contactDetail);
    if (!makeDetail) {
        qWarning("call log: no contact detail screen");
        return;
    }
    // The contact may still be null here; the screen then gets 2 instead of 1 and has the row to
    // work from.
    const auto detail = makeDetail({contact, row, contact ? 1 : 2, false});
    TabBarController* tabs = tabBarController();
    // With a tab bar the detail goes onto the navigation controller around it, not into a single
    // tab. If that one is missing nothing is pushed; the log's own controller is used only when
    // there is no tab bar.
    NavigationController* nav = tabs ? tabs->navigationController() : navigationController();
    if (detail && nav)
        nav->pushViewController(detail, true);
}

void CallListViewController::scrollViewDidEndDragging(ScrollView* sv, bool)
{
    if (sv == callListTable_ && callListDelegate_)
        callListDelegate_->scrollviewChange();
}
