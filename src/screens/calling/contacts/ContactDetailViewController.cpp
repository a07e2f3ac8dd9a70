/*
 * Shows one contact, or one merged call record, as a table of numbers with a head, a footer and,
 * in the call modes, a summary of the latest calls. detailType_ picks the mode, while
 * contactInfo_, callMegerRecord_ and the phone array read from the address book supply the
 * content. Notifications about contacts, common marks, portraits and calls are passed to the main
 * thread, where they update that state before the views are refreshed. The full call history is a
 * second face of the same screen, so going back from it hides a container instead of popping the
 * controller.
 */
#include "screens/calling/contacts/ContactDetailViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/views/ImageScaleExtend.h"
#include "contact/ContactManager.h"
#include "contact/DeskContactEngine.h"
#include "core/NotificationNames.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/pavo_base64.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactCallView.h"
#include "screens/calling/contacts/ContactDetailCell.h"
#include "screens/calling/contacts/ContactDetailFoortView.h"
#include "screens/calling/contacts/ContactDetailHeadView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"
#include "ui/TypeName.h"

#include <QBuffer>
#include <QDebug>
#include <QPainter>

namespace {

using Resources::localized;
// Read from the settings at each use, so a changed country code applies to the next number
// formatted or looked up.
QString countryCode() { return settings::currentCountryCode.value(); }

// Empty or undecodable data gives a null image; callers test isNull() and then use a default
// picture or keep the one they have.
ui::Image imageFromData(const QByteArray& data)
{
    QPixmap pixmap;
    if (data.isEmpty() || !pixmap.loadFromData(data))
        return ui::Image();
    return ui::Image(pixmap);
}

// The packaged configuration: is the invitation switched on?
bool invitationOpen()
{
    // A missing list, key or nested map turns into an empty map or string here, so the answer is
    // then false. Only a value whose text is exactly "1" switches the invitation on; a boolean
    // true reads as "true" and does not.
    const QVariantMap more =
        Resources::propertyList(QStringLiteral("OEMConfigure")).toMap().value(QStringLiteral("ios_function_more")).toMap();
    return more.value(QStringLiteral("ios_reward_invite")).toMap().value(QStringLiteral("ios_function_open")).toString() ==
           QStringLiteral("1");
}

constexpr double kTransitionDuration = 0.4;

// The handset's push transition over one view: a picture of what the view shows now slides
// out (to the left when the new state comes from the right) over the changed view.
void slideTransition(QWidget* host, bool fromRight, double duration)
{
    // Call this before changing the view: the snapshot has to hold the old state. The caller then
    // makes its change underneath, and the sliding picture uncovers it.
    ui::AbstractView* hostView = ui::viewOf(host);
    if (!hostView)
        return;
    const QRectF bounds = hostView->bounds();
    auto* picture = new ui::ImageView(bounds);
    picture->setImage(ui::Image(QPixmap::fromImage(ui::snapshotImage(host))));
    hostView->addSubview(picture);
    QPointer<ui::ImageView> guard(picture);
    ui::AnimationOptions options;
    options.curve = ui::Curve::EaseInOut;
    // With bounds 320 wide, fromRight moves the picture to x = -320 and the other direction moves
    // it to x = 320.
    ui::Animator::animate(QStringLiteral("pushTransition"), duration, options,
                          [&] { picture->setFrame(bounds.translated(fromRight ? -bounds.width() : bounds.width(), 0)); },
                          [guard](bool) {
                              // The host may be destroyed during the animation and take the
                              // picture with it; the guarded pointer is null then and nothing is
                              // disposed twice.
                              if (guard)
                                  guard->dispose();
                          });
}

} // namespace

ContactDetailViewController::ContactDetailViewController() {}

ContactDetailViewController::~ContactDetailViewController()
{
    // The observer callbacks capture a raw this, so they have to be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- formatting ----

QString ContactDetailViewController::phoneNumberAfterDeal(const QString& phone)
{
    // Groups digits as 3-4-4: a dash follows the third character, then the ones at index 6, 10 and
    // so on. "13812345678" becomes "138-1234-5678-" in the loop, and the trailing dash is cut off
    // afterwards. The result is for display; dialling uses the undashed number.
    QString out;
    for (int i = 0; i < phone.size(); ++i) {
        out.append(phone.at(i));
        if (out.size() == 3 || (i >= 3 && i % 4 == 2))
            out.append(u'-');
    }
    if (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

QString ContactDetailViewController::dateStringAfterDeal(const QString& dateText)
{
    if (dateText.isEmpty())
        return QString("");
    // Only the text before the first colon counts, and it must have at least three parts separated
    // by dashes: "2014-05-06" gives "2014年05月06日". Anything shorter gives an empty string.
    const QStringList day = dateText.split(u':').value(0).split(u'-');
    if (day.size() > 2)
        return QStringLiteral("%1年%2月%3日").arg(day.at(0), day.at(1), day.at(2));
    return QString("");
}

QString ContactDetailViewController::phoneAttributionForPhone(const QString& phone)
{
    // An empty answer from the engine is replaced by the localized "unknown" text, so the region
    // label is not left blank for a number without a known region.
    const QString region = ContactManager::shareInstance().phoneAttributionWithPhoneNumber(phone, countryCode());
    return region.isEmpty() ? localized("contact_detail_unknow_att") : region;
}

QString ContactDetailViewController::callDurationText(int t)
{
    // Units start at the largest one that applies, and the smaller ones are then written even when
    // zero. 3725 seconds give 1 hour, 2 minutes, 5 seconds; 65 give 1 minute, 5 seconds; 3600 give
    // 1 hour, 0 minutes, 0 seconds. Zero or a negative duration gives a null string.
    const QString h = localized("callDetail_time_hour"), m = localized("callDetail_time_minute"), s = localized("callDetail_time_second");
    if (t >= 3600)
        return QString::number(t / 3600) + h + QString::number(t % 3600 / 60) + m + QString::number(t % 60) + s;
    if (t >= 60)
        return QString::number(t / 60) + m + QString::number(t % 60) + s;
    if (t >= 1)
        return QString::number(t) + s;
    return QString();
}

QString ContactDetailViewController::callTypeText(int recordType)
{
    // A type other than 0 or 1 gets an empty text, so the summary row simply shows no call type.
    if (recordType == 0)
        return localized("dial_assistant_call_type_back");
    if (recordType == 1)
        return localized("dial_assistant_call_type_direct");
    return QString("");
}

QString ContactDetailViewController::analyticsEvent(const char* action) const
{
    // Both call modes report under "CallDetail_"; only the plain contact mode uses
    // "ContactDetail_".
    return QString::fromLatin1(detailType_ == ContactDetail ? "ContactDetail_" : "CallDetail_") +
           QString::fromLatin1(action);
}

QString ContactDetailViewController::normalisedPhoneAt(int index) const
{
    // An index outside the array gives a null string, so callers need no range check of their own.
    // The stored value keeps its country code; it is stripped on the way out, here and not in
    // phoneArray_.
    if (index < 0 || index >= phoneArray_.size())
        return QString();
    return ContactManager::deleteCountryCodeFromPhoneNumber(phoneArray_.at(index).value, countryCode());
}

QStringList ContactDetailViewController::contactPhoneNumbers() const
{
    QStringList numbers;
    // A contact whose numbers were read takes precedence, even if it has none: the list is then
    // empty and the record's number is not used. The record is the fallback when there is no
    // contact or its address-book entry could not be read.
    if (hasContact() && hasPhoneArray_) {
        for (int i = 0; i < phoneArray_.size(); ++i)
            numbers << normalisedPhoneAt(i);
    } else if (callMegerRecord_ && !callMegerRecord_->phoneNumber().isEmpty()) {
        numbers << callMegerRecord_->phoneNumber();
    }
    return numbers;
}

// ---- loading ----

void ContactDetailViewController::bindLayout(ui::LayoutBindings& bindings)
{
    // viewDidLoad uses all three outlets without a null check, so the layout has to bind them
    // under these names first.
    bindings.outlet("detailTable", detailTable_);
    bindings.outlet("inviteView", inviteView_);
    bindings.outlet("callDetailView", callDetailContainer_);
}

void ContactDetailViewController::readPhoneArray()
{
    // Everything is cleared first, so any early return leaves no numbers from the previous contact
    // behind. hasPhoneArray_ separates "read, but has no numbers" from "not read", and phoneCount_
    // follows the array's size. Call this again whenever contactInfo_ changes.
    phoneArray_.clear();
    hasPhoneArray_ = false;
    phoneCount_ = 0;
    if (!hasContact())
        return;
    auto& engine = ContactManager::shareInstance();
    const std::shared_ptr<AddressBook> book = engine.contactAddressBook();
    if (!book)
        return;
    if (const auto person = engine.getOneABRecordWithID(contactInfo_->contactID(), book.get())) {
        phoneArray_ = person->phones;
        hasPhoneArray_ = true;
        phoneCount_ = int(phoneArray_.size());
    }
}

void ContactDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(Qt::white);
    // The screen opens on its first face; the visibility of this container is also what
    // isShowingCallDetail() reads.
    callDetailContainer_->setHidden(true);
    contactID_ = kNoContact;
    // The id and the numbers must be in place before the head is filled below, because the common
    // mark is looked up by contactID_ and the table's row count comes from the array.
    if (hasContact()) {
        contactID_ = contactInfo_->contactID();
        readPhoneArray();
    }

    headView_ = new ContactDetailHeadView(QRectF(0, 0, style::windowWidth, 80));
    headView_->setBackgroundColor(ui::clearColor());
    headView_->headIconView()->setCornerRadius(8);
    headView_->headIconView()->setClipsToBounds(true);
    headView_->commonButton()->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { addToCommonContact(); });
    headView_->addButton()->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { addContact(); });
    refreshHead();
    showSomeFunctionInHeadWithCondition();

    footView_ = new ContactDetailFoortView(QRectF(0, 0, style::windowWidth, kFooterHeight));
    // The changed-height result can be ignored here: the footer is handed to the table only
    // afterwards, so the table already gets the final height.
    showFooterTip();
    footView_->inviteButton()->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { displayInviteView(); });
    footView_->shortcutbutton()->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { addShortcutForContact(); });

    detailTable_->setBackgroundColor(ui::clearColor());
    detailTable_->setRowHeight(kRowHeight);
    detailTable_->setDataSource(this);
    detailTable_->setDelegate(this);
    detailTable_->setTableHeaderView(headView_);
    detailTable_->setTableFooterView(footView_);

    sendMessageButton_ = new ui::Button(QRectF(9, 0, 130, 71), ui::ButtonType::Custom, inviteView_);
    sendMessageButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_send_msg_normal.png")), ui::StateNormal);
    sendMessageButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_send_msg_down.png")), ui::StateHighlighted);
    sendMessageButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { sendMessageForContact(); });
    makeCallButton_ = new ui::Button(QRectF(180, 0, 130, 71), ui::ButtonType::Custom, inviteView_);
    makeCallButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_make_call_normal.png")), ui::StateNormal);
    makeCallButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_make_call_down.png")), ui::StateHighlighted);
    makeCallButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { makeCallForContact(); });

    // The engine and the call screen post on their own threads; the work runs on the main one.
    auto& centre = NotificationCenter::defaultCenter();
    // The observers only hand work over through onMain(), which holds the controller weakly, so a
    // notice still queued when the screen closes does nothing.
    centre.addObserver(this, notificationNames::allContactDataChanged, [this](const Notification&) {
        onMain([](ContactDetailViewController& s) { s.contactDataChangedInMain(); });
    });
    centre.addObserver(this, notificationNames::commonContactDataChanged, [this](const Notification&) {
        onMain([](ContactDetailViewController& s) { s.commonContactDataChangedInMain(); });
    });
    centre.addObserver(this, notificationNames::contactHeadChanged, [this](const Notification& note) {
        const QVariantMap info = note.userInfo;
        onMain([info](ContactDetailViewController& s) { s.headDataChangedInMain(info); });
    });
    centre.addObserver(this, notificationNames::callRecordRefresh, [this](const Notification& note) {
        // The record is taken out of the notice here and captured by value, so the queued work
        // does not depend on the notification object still existing.
        const ContactRecordNodePtr record = note.userInfo.value(QStringLiteral("Record")).value<ContactRecordNodePtr>();
        if (!record)
            return;  // the call log's own refresh, without a record
        onMain([record](ContactDetailViewController& s) { s.newCallRecordCreateInMain(record); });
    });
    centre.addObserver(this, QString::fromLatin1(CustomNavigationController::kNavigationControllerBack),
                       [this](const Notification&) {
                           onMain([](ContactDetailViewController& s) { s.backToCallContactInMain(); });
                       });
    addSwapFunction();
}

void ContactDetailViewController::onMain(std::function<void(ContactDetailViewController&)> fn)
{
    // The queued work keeps only a weak pointer: if the controller has gone by the time it runs,
    // fn is skipped, and if not, the locked pointer keeps it alive during the call. On the main
    // thread fn runs at once, before onMain() returns, so a notification posted there can re-enter
    // this class in the middle of the posting method.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto run = [weak, fn] {
        if (auto self = std::static_pointer_cast<ContactDetailViewController>(weak.lock()))
            fn(*self);
    };
    if (Scheduler::shared().isMainThread())
        run();
    else
        Scheduler::shared().runOnMain(run);
}

void ContactDetailViewController::refreshHead()
{
    // The portrait is looked up for the contact modes only. A number without a contact, a contact
    // without a portrait and undecodable data all end at the default picture.
    ui::Image head;
    if (detailType_ != NumberCalls && contactInfo_)
        head = imageFromData(ContactManager::shareInstance().contactHeadWithContactID(contactInfo_->contactID()));
    if (head.isNull())
        head = ui::Image::named(QStringLiteral("contact_default_head.png"));
    headView_->headIconView()->setImage(head);
    // NumberCalls shows the number; the other modes show the contact's full name, and fall back to
    // the number if only the record remains.
    if (detailType_ == NumberCalls)
        headView_->nameLab()->setText(callMegerRecord_ ? callMegerRecord_->phoneNumber() : QString());
    else if (contactInfo_)
        headView_->nameLab()->setText(contactInfo_->getContactFullName());
    else if (callMegerRecord_)
        // The contact is gone and cannot be found again: its number is what is left to show.
        headView_->nameLab()->setText(callMegerRecord_->phoneNumber());
}

void ContactDetailViewController::showTitle(const QString& title)
{
    // The stack makes its title label from the title property when it pushes: keep both.
    ui::ViewController::setTitle(title);
    setTitle(title);
}

void ContactDetailViewController::showSomeFunctionInHeadWithCondition()
{
    // The two head buttons occupy the same place, so exactly one is shown: "add" for a bare
    // number, the common mark for a contact.
    if (detailType_ == NumberCalls) {
        headView_->addButton()->setHidden(false);
        headView_->commonButton()->setHidden(true);
        return;
    }
    headView_->addButton()->setHidden(true);
    headView_->commonButton()->setHidden(false);
    isCommonContact_ = ContactManager::shareInstance().isCommonContactWithID(contactID_);
    // Selected means not common, the reverse of isCommonContact_: a contact that is not marked
    // shows the button's selected face, which offers to mark it.
    headView_->commonButton()->setSelected(!isCommonContact_);
}

// ---- appearing ----

void ContactDetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // Editing is offered in the plain contact mode only. The call modes clear the right-hand item,
    // a place the call history later uses for its "clear" button.
    if (detailType_ == ContactDetail) {
        ui::Button* edit = PavoCommonFun::createCustomButtonText(
            QString(""), ui::Image::named(QStringLiteral("navigaition_Edit_Normal.png")),
            ui::Image::named(QStringLiteral("navigaiton_Edit_Down.png")));
        edit->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { editContact(); });
        navigationItem().setRightBarButtonItem(edit);
        showTitle(localized("contact_detail_title"));
    } else {
        showTitle(localized("callDetail_title"));
        navigationItem().setRightBarButtonItem(nullptr);
    }
    const ui::Image normal = ui::Image::named(QStringLiteral("backNormal.png"));
    auto* back = new ui::Button(ui::ButtonType::Custom);
    // The frame is half the image's size in each direction: an 88 x 88 image gives a 44 x 44
    // button.
    back->setFrame(QRectF(QPointF(0, 0), normal.size() / 2));
    back->setBackgroundImage(normal, ui::StateNormal);
    back->setBackgroundImage(ui::Image::named(QStringLiteral("backDown.png")), ui::StateHighlighted);
    back->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { backToExit(); });
    navigationItem().setLeftBarButtonItem(back);

    // Opened from a running call screen, the footer loses its buttons, and the tip moves up to the
    // y position they had.
    if (isFromCalling_) {
        footView_->inviteButton()->setHidden(true);
        footView_->shortcutbutton()->setHidden(true);
        footView_->tipsView()->setOrigin(QPointF(0, footView_->inviteButton()->frame().y()));
        // This method runs at every appearance, so the hidden check makes sure the table grows by
        // the height of inviteView_ once and not again each time the screen returns.
        if (!inviteView_->isHidden()) {
            inviteView_->setHidden(true);
            QRectF f = detailTable_->frame();
            f.setHeight(f.height() + inviteView_->frame().height());
            detailTable_->setFrame(f);
        }
    }
    footView_->shortcutbutton()->setEnabled(hasContact());
    // The settings may have changed while the screen was away. A reload is needed only if the
    // footer's height changed, so that the table lays it out anew.
    if (showFooterTip())
        detailTable_->reloadData();
}

bool ContactDetailViewController::showFooterTip()
{
    // The tip is the server's headline for invitations, shown while the hidden functions are
    // on; the footer makes room for it then.
    const bool shown = settings::showHiddenFunction.value();
    footView_->tipsLabel()->setText(settings::smsHeadTitle.value());
    footView_->tipsView()->setHidden(!shown);
    const double height = shown ? kFooterWithTipHeight : kFooterHeight;
    // Comparing doubles exactly is fine because the height is set from these same two constants.
    // The return value tells the caller whether the table has to reload.
    if (footView_->frame().height() == height)
        return false;
    footView_->setFrame(QRectF(footView_->frame().topLeft(), QSizeF(footView_->frame().width(), height)));
    return true;
}

// ---- rows ----

int ContactDetailViewController::numberOfRowsInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    Q_UNUSED(section);
    // A bare number has one row, or none when the record is missing or has an empty number. The
    // contact modes have one row for each number read from the address book.
    if (detailType_ == NumberCalls)
        return callMegerRecord_ && !callMegerRecord_->phoneNumber().isEmpty() ? 1 : 0;
    return hasPhoneArray_ ? phoneCount_ : 0;
}

double ContactDetailViewController::heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    Q_UNUSED(table);
    Q_UNUSED(indexPath);
    return kRowHeight;
}

double ContactDetailViewController::heightForHeaderInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    Q_UNUSED(section);
    // The plain contact mode has no call summary, so its header height is 0, matching the null
    // view returned by viewForHeaderInSection().
    return detailType_ == ContactDetail ? 0 : kSummaryHeight;
}

QWidget* ContactDetailViewController::viewForHeaderInSection(ui::TableView* table, int section)
{
    Q_UNUSED(table);
    Q_UNUSED(section);
    if (detailType_ == ContactDetail)
        return nullptr;
    // The table owns its header views and drops them on reload: the summary is made anew
    // each time it is asked for.
    auto* summary = new ContactCallView(QRectF(0, 0, style::windowWidth, 110));
    summary->setBackgroundColor(ui::clearColor());
    summary->callDetailButton()->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { showCallDetail(); });
    // callView_ has to point at the new view before createRecordListBreviary() runs, because that
    // method fills whatever callView_ refers to.
    callView_ = summary;
    if (callMegerRecord_)
        createRecordListBreviary();
    return summary;
}

ui::TableViewCell* ContactDetailViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    auto* cell = dynamic_cast<ContactDetailCell*>(
        table->dequeueReusableCellWithIdentifier(ui::typeName<ContactDetailCell>()));
    if (!cell)
        cell = new ContactDetailCell;
    // Set for reused cells too, so a reload brings the call image up to date with the current
    // network.
    cell->setNetType(PublicFunction::getCurrentPhoneNetType());
    if (detailType_ == NumberCalls) {
        const QString number = callMegerRecord_ ? callMegerRecord_->phoneNumber() : QString();
        cell->describeLab()->setText(localized("contact_phone"));
        cell->phoneNumLab()->setText(phoneNumberAfterDeal(number));
        cell->attributionLab()->setText(phoneAttributionForPhone(number));
        return cell;
    }
    if (indexPath.row < phoneCount_) {
        // The region is looked up with the plain number, while the label shows the dashed form.
        // Passing the dashed text to the lookup would hand it a different string.
        const QString number = normalisedPhoneAt(indexPath.row);
        cell->phoneNumLab()->setText(phoneNumberAfterDeal(number));
        cell->attributionLab()->setText(phoneAttributionForPhone(number));
        cell->describeLab()->setText(AddressBookLabel::localizedLabel(phoneArray_.at(indexPath.row).label));
    }
    return cell;
}

void ContactDetailViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // During a call the row is deselected but nothing is dialled and no event is counted.
    if (isFromCalling_)
        return;
    Analytics::event(analyticsEvent("click_phoneCall"));
    if (detailType_ == NumberCalls) {
        if (callMegerRecord_)
            callWithPhoneNumber(callMegerRecord_->phoneNumber());
        return;
    }
    if (indexPath.row >= phoneCount_)
        return;
    callWithPhoneNumber(normalisedPhoneAt(indexPath.row));
}

// ---- the call summary ----

void ContactDetailViewController::createRecordListBreviary()
{
    if (!callView_ || !callMegerRecord_)
        return;
    callView_->phoneLabel()->setText(phoneNumberAfterDeal(callMegerRecord_->phoneNumber()));
    callView_->dateLabel()->setText(dateStringAfterDeal(callMegerRecord_->lastDateString()));
    const QList<ContactRecordNodePtr> records = callMegerRecord_->lastRecordList();
    if (records.isEmpty())
        return;
    // Shows up to three calls, all from the day of the first record in the list. With two calls
    // dated "2014-05-06" followed by one dated "2014-05-05", the loop stops at the third and shown
    // is 2.
    QString day;
    int shown = 0;
    for (int i = 0; i < records.size() && shown < 3; ++i) {
        const ContactRecordNodePtr& r = records.at(i);
        const QString date = r ? r->recordDateString() : QString();
        if (day.isNull() && date.size() >= 10)
            day = date.left(10);
        // This also stops at a null record: its date is a null string, which cannot start with a
        // ten-character day. So r is valid when it is used below. A first date shorter than ten
        // characters leaves day null and ends the loop at once.
        if (day.isNull() || !date.startsWith(day))
            break;
        callView_->holdingTime(date, callDurationText(r->recordTotalTime()), callTypeText(r->recordType()), shown);
        ++shown;
    }
    // The button to the full history is needed only when some records are left out: with 5 records
    // and 3 shown it is visible, with 3 of 3 it is hidden.
    callView_->callDetailButton()->setHidden(shown >= records.size());
}

// ---- calling ----

void ContactDetailViewController::callWithPhoneNumber(const QString& phone)
{
    // Name and record id come from the contact on screen, not from the caller. Without a contact
    // the number doubles as the name and the id stays kNoContact; an empty name is also replaced
    // by the number, so the call request carries a name whenever phone is not empty.
    QString name;
    int recordID = kNoContact;
    if (hasContact()) {
        name = contactInfo_->getContactFullName();
        // A contact without a name shows its first number as its name: show the one called.
        if (contactInfo_->phoneList().contains(name))
            name = phone;
        recordID = contactInfo_->contactID();
    } else {
        name = phone;
    }
    if (name.isEmpty())
        name = phone;
    if (settings::qqLoginFlag.value() &&
        settings::mobile.value().isEmpty() &&
        settings::qqBindTipNeedShow.value())
        return;
    CallRequest request;
    request.calleePhone = phone;
    request.calleeName = name;
    request.calleeRecordID = recordID;
    request.calltype = 1;
    ScreenCatalogue::call(callingLinks::startCall, request);
}

void ContactDetailViewController::makeCallForContact()
{
    Analytics::event(analyticsEvent("click_callButton"));
    if (hasContact() && hasPhoneArray_) {
        QStringList numbers;
        for (int i = 0; i < phoneArray_.size(); ++i)
            numbers << normalisedPhoneAt(i);
        // With two or more numbers the user picks one from a sheet. The button titles are the
        // undashed numbers because actionSheetDidDismissWithButtonIndex() dials the title itself,
        // so formatting them for display would change what is dialled.
        if (numbers.size() >= 2) {
            auto* sheet = new ui::ActionSheet(QString(), this, localized("canner"), QString(), numbers);
            sheet->setTag(kChooseNumberSheetTag);
            sheet->showInView(navigationController() ? navigationController()->view() : view());
        } else if (numbers.size() == 1) {
            callWithPhoneNumber(numbers.first());
        }
        return;
    }
    // Reached when there is no contact or its numbers were not read: the record's own number is
    // called. A contact that was read but has no numbers does not get here.
    if (callMegerRecord_ && !callMegerRecord_->phoneNumber().isEmpty())
        callWithPhoneNumber(callMegerRecord_->phoneNumber());
}

void ContactDetailViewController::callDetailViewCallWithNumber(const QString& number, int contactID)
{
    // The id is not needed: callWithPhoneNumber() takes the identity from contactInfo_, which the
    // history list shares with the rest of the screen.
    Q_UNUSED(contactID);
    callWithPhoneNumber(number);
}

void ContactDetailViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet* sheet, int buttonIndex)
{
    // Cancel is handled for all sheets at once, so the cases below see only real choices. The tag
    // tells which of the three sheets was dismissed.
    if (buttonIndex == sheet->cancelButtonIndex())
        return;
    switch (sheet->tag()) {
    case kAddContactSheetTag:
        // The indexes follow the order of the titles in addContact(): 0 creates a contact, 1 adds
        // the number to an existing one. Change both places together.
        if (buttonIndex == 0)
            createNewContact();
        else if (buttonIndex == 1)
            addToExistContact();
        break;
    case kChooseNumberSheetTag: {
        const QString number = sheet->buttonTitleAtIndex(buttonIndex);
        if (!number.isEmpty())
            callWithPhoneNumber(number);
        break;
    }
    case kClearRecordSheetTag:
        if (buttonIndex == sheet->destructiveButtonIndex())
            clearCallRecordInMain();
        break;
    default:
        break;
    }
}

// ---- common contacts ----

void ContactDetailViewController::addToCommonContact()
{
    // Disabled for as long as the change is under way, so a second tap cannot start another one;
    // commonContactDataChangedInMain() enables it again after a successful change.
    headView_->commonButton()->setEnabled(false);
    if (!hasContact())
        return;
    auto& engine = ContactManager::shareInstance();
    bool ok;
    if (isCommonContact_) {
        ok = engine.myCommonContactEngine().removeCommonContact(contactInfo_->contactID());
    } else {
        Analytics::event(analyticsEvent("click_mark"));
        ok = engine.myCommonContactEngine().addCommonContact(contactInfo_->contactID());
    }
    QWidget* over = navigationController() ? navigationController()->view() : view();
    if (ok) {
        ui::ProgressHUD::showHUDAddedTo(over, true, QStringLiteral("Loading..."), true);
        // Must be set before refreshCommonContact(): if the engine posts its notice on this
        // thread, the handler runs inside that call and would otherwise take the change for
        // someone else's, leaving the indicator up and the button disabled.
        isAddingCommon_ = true;
        engine.refreshCommonContact();
        return;
    }
    ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(over, true, QString(), true);
    hud->showError(localized("contact_detail_common_err"), 1.0, ui::ProgressHUD::Stay::Named);
    headView_->commonButton()->setEnabled(true);
    isAddingCommon_ = false;
}

void ContactDetailViewController::commonContactDataChangedInMain()
{
    // The mark is read back from the engine and not toggled locally, so the button shows what is
    // stored, whoever changed it.
    isCommonContact_ = ContactManager::shareInstance().isCommonContactWithID(contactID_);
    headView_->commonButton()->setSelected(!isCommonContact_);
    // Changes made elsewhere, and the call from contactDataChangedInMain(), stop here. The success
    // message belongs to a change started by this screen's own button.
    if (!isAddingCommon_)
        return;
    isAddingCommon_ = false;
    headView_->commonButton()->setEnabled(true);
    QWidget* over = navigationController() ? navigationController()->view() : view();
    // Normally the "Loading..." indicator is still up and turns into the success message; a new
    // one is made if it has already gone.
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(over);
    if (!hud)
        hud = ui::ProgressHUD::showHUDAddedTo(over, false, QString(), true);
    hud->showSuccess(isCommonContact_ ? localized("contact_detail_addCommon") : localized("contact_detail_removeCommon"), 1.0,
                     ui::ProgressHUD::Stay::Named);
}

// ---- following the engine and the records ----

void ContactDetailViewController::contactDataChangedInMain()
{
    auto& engine = ContactManager::shareInstance();
    if (detailType_ == NumberCalls) {
        // A bare number is looked up by phone at each change of the contacts, which is how it
        // notices that the user has just saved it as a contact.
        contactInfo_ = callMegerRecord_ ? engine.contactInfoWithPhone(callMegerRecord_->phoneNumber()) : nullptr;
    } else {
        // The current object's id is taken before the object is replaced, so it is still known if
        // the lookup below finds nothing.
        if (contactInfo_)
            contactID_ = contactInfo_->contactID();
        contactInfo_ = engine.getOneContactByID(contactID_);
    }
    // Second try when the first lookup failed. For example, a contact with id 12 is deleted and
    // saved again as 40: the lookup by 12 fails, the record's number finds 40, and contactID_
    // becomes 40. With neither an id nor a usable number the screen is left without a contact.
    if (!hasContact()) {
        if (contactID_ == kNoContact && detailType_ != NumberCalls)
            contactInfo_ = nullptr;
        else if (callMegerRecord_ && !callMegerRecord_->phoneNumber().isEmpty())
            // A contact saved again under a new id is found by its number.
            contactInfo_ = engine.contactInfoWithPhone(callMegerRecord_->phoneNumber());
        else
            contactInfo_ = nullptr;
        contactID_ = hasContact() ? contactInfo_->contactID() : kNoContact;
    }
    // The id follows the contact found, also when a number's detail finds its new contact,
    // so that the common mark is read for the right contact.
    if (hasContact())
        contactID_ = contactInfo_->contactID();
    // Comes after contactInfo_ has settled, since the numbers are read for that contact, and
    // before the reload below, which takes its row count from them.
    readPhoneArray();
    // The plain contact mode has nothing left to show once its contact is gone, so the screen
    // closes. The call modes stay open with the record.
    if (detailType_ == ContactDetail && !hasContact()) {
        if (auto* nav = navigationController())
            nav->popViewControllerAnimated(true);
        return;
    }
    if (hasContact()) {
        footView_->shortcutbutton()->setEnabled(true);
        // The record takes over the id found, so that newCallRecordCreateInMain() can match later
        // calls by contact, including calls to another of its numbers.
        if (callMegerRecord_)
            callMegerRecord_->setContactID(contactInfo_->contactID());
        // A number that has become a contact switches mode here, before the head is refreshed and
        // the table reloaded, so that both already follow the contact layout. The "add" button
        // gives way to the common mark.
        if (detailType_ == NumberCalls) {
            detailType_ = ContactCalls;
            showSomeFunctionInHeadWithCondition();
        }
        commonContactDataChangedInMain();
    } else {
        footView_->shortcutbutton()->setEnabled(false);
    }
    refreshHead();
    detailTable_->reloadData();
}

void ContactDetailViewController::headDataChangedInMain(const QVariantMap& info)
{
    if (!contactInfo_)
        return;
    // The ids are compared as text, so the notice may carry its id as a number or as a string.
    if (info.value(QStringLiteral("ContactID")).toString() != QString::number(contactInfo_->contactID()))
        return;
    const QVariant image = info.value(QStringLiteral("Image"));
    if (!image.isValid() || image.isNull())
        return;
    const ui::Image head = imageFromData(image.toByteArray());
    // A notice without an image, or with one that cannot be decoded, leaves the present portrait
    // in place.
    if (!head.isNull())
        headView_->headIconView()->setImage(head);
}

void ContactDetailViewController::newCallRecordCreateInMain(const ContactRecordNodePtr& record)
{
    if (!callMegerRecord_ || !record)
        return;
    // A record belongs here if it has the same contact or the same number. The kNoContact test
    // matters: without it, two unknown callers would both carry that id and count as the same
    // contact.
    const bool sameContact = record->contactID() != kNoContact && record->contactID() == callMegerRecord_->contactID();
    if (!sameContact && record->phoneNum() != callMegerRecord_->phoneNumber())
        return;
    // The list runs from newest to oldest, so the new record goes to the front. The merged
    // record's number and date follow it, because the summary shows the latest call.
    QList<ContactRecordNodePtr> list = callMegerRecord_->lastRecordList();
    list.prepend(record);
    callMegerRecord_->setLastRecordList(list);
    callMegerRecord_->setPhoneNumber(record->phoneNum());
    callMegerRecord_->setLastDateString(record->recordDateString());
    createRecordListBreviary();
    detailTable_->reloadData();
    // The history list received its own list when it was made, so it has to be given the new one
    // explicitly.
    if (callDetailView_)
        callDetailView_->reloadCallDetailDataWithList(list);
}

// ---- the full call history ----

bool ContactDetailViewController::isShowingCallDetail() const
{
    // There is no separate flag: the container's visibility is the state, and backToExit() and the
    // drag handler both decide by it.
    return callDetailContainer_ && !callDetailContainer_->isHidden();
}

void ContactDetailViewController::showCallDetail()
{
    Analytics::event(QStringLiteral("CallDetail_click_allDetail"));
    // Made at the first opening and then kept; later records reach it through
    // newCallRecordCreateInMain().
    if (!callDetailView_) {
        auto* list = new CallDetailView(QRectF(QPointF(0, 0), callDetailContainer_->frame().size()),
                                        callMegerRecord_ ? callMegerRecord_->lastRecordList() : QList<ContactRecordNodePtr>());
        list->setCallDelegate(this);
        list->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        callDetailContainer_->addSubview(list);
        callDetailView_ = list;
    }
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController())) {
        // While the history is open, going back must return to the first face and not pop the
        // controller. The flag tells the navigation controller so, and the picture pushed here is
        // of the first face, which is why it is taken before the views are swapped.
        nav->setIsNotBack(true);
        nav->addScreenShot(nav->capture());
    }
    // Starts before the two views are swapped, because the transition photographs what is visible
    // now.
    slideTransition(view(), true, kTransitionDuration);
    callDetailContainer_->setHidden(false);
    detailTable_->setHidden(true);
    navigationItem().setRightBarButtonItem(ui::makeBarButton(localized("calllist_clear"), [this] { clearCallRecord(); }));
}

void ContactDetailViewController::hideCallDetail()
{
    // Undoes the view changes of showCallDetail(). The right-hand item can simply be cleared,
    // since the history is reachable only from the call modes, which have no edit button. The
    // navigation controller's picture and flag are left to the caller.
    callDetailContainer_->setHidden(true);
    detailTable_->setHidden(false);
    navigationItem().setRightBarButtonItem(nullptr);
}

void ContactDetailViewController::clearCallRecord()
{
    // Only asks; the deletion happens in actionSheetDidDismissWithButtonIndex() when the
    // destructive button is chosen.
    auto* sheet = new ui::ActionSheet(QString(), this, localized("canner"), localized("calllist_clear_record"));
    sheet->setTag(kClearRecordSheetTag);
    sheet->showInView(navigationController() ? navigationController()->view() : view());
}

void ContactDetailViewController::clearCallRecordInMain()
{
    if (!callMegerRecord_)
        return;
    QList<int> ids;
    for (const ContactRecordNodePtr& r : callMegerRecord_->lastRecordList())
        if (r)
            ids << r->recordID();
    // If the deletion fails, the screen stays as it is and nothing is announced. With no records
    // to delete this step is skipped and the screen still closes.
    if (!ids.isEmpty() && !ContactManager::shareInstance().myRecordEngine().deleteRecords(ids))
        return;
    // Posted without a record, so this screen's own observer ignores it and other listeners can
    // take it as a plain refresh.
    NotificationCenter::defaultCenter().post(notificationNames::callRecordRefresh);
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void ContactDetailViewController::backToExit()
{
    auto* nav = navigationController();
    if (!nav)
        return;
    // From the dial screen the return is drawn by the slide over the navigation view, so the pop
    // itself is not animated; otherwise two animations would run together.
    if (isFromDial_) {
        slideTransition(nav->view(), false, kTransitionDuration);
        nav->popToRootViewControllerAnimated(false);
        return;
    }
    if (!isShowingCallDetail()) {
        nav->popToRootViewControllerAnimated(true);
        return;
    }
    // With the history open, back only changes the face. The picture is taken before
    // hideCallDetail(), then the screenshot and the flag set by showCallDetail() are withdrawn, so
    // that the next back leaves the screen.
    slideTransition(view(), false, kTransitionDuration);
    hideCallDetail();
    if (auto* custom = dynamic_cast<CustomNavigationController*>(nav)) {
        custom->removeLastScreenShot();
        custom->setIsNotBack(false);
    }
}

void ContactDetailViewController::backToCallContactInMain()
{
    // The notice is not addressed to one screen in particular, so it is ignored unless the history
    // is open here.
    if (!isShowingCallDetail())
        return;
    hideCallDetail();
    // The drag used up the do-not-pop flag; the picture of the first face goes with it.
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->removeLastScreenShot();
}

// ---- messages ----

void ContactDetailViewController::sendMessageForContact()
{
    Analytics::event(analyticsEvent("click_sendMessage"));
    if (!ui::MessageComposeViewController::canSendText()) {
        showSendMessageError(QStringLiteral("您的设备不支持发短信"));
        return;
    }
    // Opens the same composer, recipients and text as displayInviteView(); the two differ in the
    // event counted and in the wording shown when the device cannot send texts.
    showMessageSendViewWithPhoneList(contactPhoneNumbers());
}

void ContactDetailViewController::displayInviteView()
{
    Analytics::event(analyticsEvent("click_invite"));
    if (!ui::MessageComposeViewController::canSendText()) {
        showSendMessageError(localized("contact_send_message_err"));
        return;
    }
    showMessageSendViewWithPhoneList(contactPhoneNumbers());
}

void ContactDetailViewController::showMessageSendViewWithPhoneList(const QStringList& phones)
{
    if (!ui::MessageComposeViewController::canSendText()) {
        showSendMessageError(localized("contact_send_message_err"));
        return;
    }
    auto composer = std::make_shared<ui::MessageComposeViewController>();
    composer->setMessageComposeDelegate(this);
    composer->setRecipients(phones);
    // The invitation text is filled in only when the packaged configuration has it switched on;
    // otherwise the user starts with an empty message.
    composer->setBody(invitationOpen() ? settings::shareTextSms.value()
                                       : QString(""));
    composer->setBarTintColor(style::accent.color());
    // Held until messageComposeViewControllerDidFinishWithResult() drops it, so the composer stays
    // alive while it is on screen.
    composer_ = composer;
    presentViewController(composer, true);
}

void ContactDetailViewController::showSendMessageError(const QString& text)
{
    auto* alert = new ui::AlertView(QString(), text, nullptr, localized("contact_send_message_button"));
    alert->show();
}

void ContactDetailViewController::messageComposeViewControllerDidFinishWithResult(
    ui::MessageComposeViewController* controller, ui::MessageComposeResult result)
{
    Q_UNUSED(result);
    // The delegate is cleared and the composer dismissed before our reference goes: controller
    // points to the object composer_ holds, so it should not be touched after the reset.
    controller->setMessageComposeDelegate(nullptr);
    dismissViewController(true);
    composer_.reset();
}

// ---- the home-screen shortcut ----

void ContactDetailViewController::addShortcutForContact()
{
    Analytics::event(analyticsEvent("click_shortcut"));
    if (!hasContact())
        return;
    DeskContactEngine& desk = ContactManager::shareInstance().myDeskContactEngine();
    // The engine is shared and keeps these values, so contact, page, head image and scheme are all
    // set anew before the launcher is made; otherwise it could use those of an earlier contact.
    desk.setContactID(contactInfo_->contactID());
    desk.setHtmlResourcePath(Resources::pathForResource(QStringLiteral("shortcuts_contact"), QStringLiteral("html")));
    desk.setHeadImageData(createContactDeskHeadData().toUtf8());
    desk.setMySchemName(QStringLiteral("pavossShortcut"));
    // On the desktop the shortcut is a launcher among the desktop's programs.
    QString why;
    const bool made = desk.createDesktopLauncherWithContactID(contactInfo_->contactID(), &why);
    QWidget* over = navigationController() ? navigationController()->view() : view();
    ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(over, true, QString(), true);
    if (made) {
        hud->showSuccess(QStringLiteral("已添加到桌面的应用程序中"), 1.5);
    } else {
        qWarning().noquote() << "contact detail: no launcher:" << why;
        hud->showError(QStringLiteral("快捷方式没有添加成功"), 1.5);
    }
}

QImage ContactDetailViewController::createContactDeskHeadImage() const
{
    const QSize size(114, 114);
    QImage base;
    QString badge;
    // Uses the contact's portrait if there is one that decodes; otherwise the packaged logo with a
    // different badge. The result is null if neither image can be loaded.
    if (detailType_ != NumberCalls && contactInfo_) {
        QImage head;
        head.loadFromData(ContactManager::shareInstance().contactHeadWithContactID(contactInfo_->contactID()));
        if (!head.isNull()) {
            base = ImageScaleExtend::scaleToSize(head, size);
            badge = QStringLiteral("contact_shortcuts_bg.png");
        }
    }
    if (base.isNull()) {
        base = ImageScaleExtend::scaleToSize(ui::Image::named(QStringLiteral("vetsu_logo.png")).pixmap().toImage(), size);
        badge = QStringLiteral("contact_shortcuts_default.png");
    }
    if (base.isNull())
        return QImage();
    QImage out(base.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), base.size()), base);
    // The badge sits in the bottom left corner of the 114-point square: 84 + 30 = 114.
    p.drawImage(QRect(0, 84, 30, 30), ui::Image::named(badge).pixmap().toImage());
    // The painter has to finish before the image it draws on is returned.
    p.end();
    return out;
}

QString ContactDetailViewController::createContactDeskHeadData() const
{
    // Encodes the icon as PNG in memory and returns it as Base64 text; without an icon the text is
    // empty. Base64 is plain ASCII, so the Latin-1 conversion here and the UTF-8 one in
    // addShortcutForContact() lose nothing.
    const QImage icon = createContactDeskHeadImage();
    if (icon.isNull())
        return QString("");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    return QString::fromLatin1(pavo_base64::encrypt_Base64Data(png));
}

// ---- editing and saving numbers ----

void ContactDetailViewController::editContact()
{
    if (!hasContact())
        return;
    // The empty string means no number is added; contactListViewControllerChooseResult() passes
    // the record's number in the same place.
    ContactEditing::editContactPhones(this, contactInfo_->contactID(), QString(), this);
}

void ContactDetailViewController::addContact()
{
    // The order of these two titles is what the dismiss handler relies on: index 0 creates, index
    // 1 adds to an existing contact.
    auto* sheet = new ui::ActionSheet(QString(), this, localized("canner"), QString(),
                                      {localized("Create_new_contact"), localized("Add_contact_exist")});
    sheet->setTag(kAddContactSheetTag);
    sheet->showInView(navigationController() ? navigationController()->view() : view());
}

void ContactDetailViewController::createNewContact()
{
    // The new contact is prefilled with the record's number, so without one there is nothing to
    // start from.
    if (!callMegerRecord_ || callMegerRecord_->phoneNumber().isEmpty())
        return;
    ContactEditing::showNewContact(this, callMegerRecord_->phoneNumber(), this);
}

void ContactDetailViewController::addToExistContact()
{
    auto chooser = std::make_shared<ContactListViewController>();
    chooser->setMyListType(ContactListViewController::ChooseOne);
    // The list reports back through contactListViewControllerChooseResult(), which also clears
    // this delegate and releases chooser_.
    chooser->setListDelegate(this);
    chooser_ = chooser;
    if (auto* nav = navigationController())
        nav->pushViewController(chooser, true);
}

void ContactDetailViewController::contactListViewControllerChooseResult(ContactListViewController* list,
                                                                        const QList<ContactNodePtr>& chosen, bool isBack)
{
    // The delegate is cleared first, so the list cannot report a second result while it is being
    // popped.
    list->setListDelegate(nullptr);
    chooser_.reset();
    auto* nav = navigationController();
    if (isBack) {
        if (nav)
            nav->popViewControllerAnimated(true);
        return;
    }
    // Popped without animation, because the editing screen opens right after it and should not
    // meet a transition still running.
    if (nav)
        nav->popViewControllerAnimated(false);
    // An empty choice, a null first entry or a missing number ends here, with the list already
    // closed and nothing edited.
    if (!callMegerRecord_ || callMegerRecord_->phoneNumber().isEmpty() || chosen.isEmpty() || !chosen.first())
        return;
    ContactEditing::editContactPhones(this, chosen.first()->contactID(), callMegerRecord_->phoneNumber(), this);
}

void ContactDetailViewController::contactEditingDidFinish(bool saved)
{
    // A save reloads the contacts; the screen follows through "allContactDataChanged".
    Q_UNUSED(saved);
}
