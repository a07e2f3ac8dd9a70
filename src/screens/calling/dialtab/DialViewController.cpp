/*
 * Runs the dial screen: the plate, the search results, the call log and the ad strip over them. A
 * key press changes t9pushKeyStr_ and the contact engine's own key list together; reloadSearch()
 * then copies the engine's hits for the table, and changeViewShow() puts either the results or the
 * log in front. plateShown_ says whether the plate is wanted up, and the slide, the call buttons
 * and the log's free area follow it. Calls started by this controller end in
 * startCallWithPhoneNumber(). Other screens are reached through ScreenCatalogue links, which may
 * be absent.
 */
#include "screens/calling/dialtab/DialViewController.h"

#include "app/dialogs/SystemAlertView.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/views/MarkupParser.h"
#include "contact/ABHelper.h"
#include "contact/ContactManager.h"
#include "core/AdListInfoCenter.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/addressbookui/PeoplePickerViewController.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/common/ScreenLinks.h"
#include "screens/calling/dialtab/DialSearchContactCell.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <mutex>

using namespace ui;

const QString DialViewController::kAdType = QStringLiteral("000001");

namespace {
const QString kSearchCellIdentifier = QStringLiteral("SearchContactIn");
const QString kNormalCellIdentifier = QStringLiteral("NormalCell");
// animationDidStop() tells the two slides apart by these names.
const QString kPresentAnimation = QStringLiteral("presentWithSuperview");
const QString kRemoveAnimation = QStringLiteral("removeFromSuperviewWithAnimation");
const QColor kHeaderBlue = style::accent.color();
// The search core keeps at most this many keys; a longer input is not in the engine.
constexpr int kSearchKeyLimit = 16;
// Counted in characters: "1234" is refused and "12345" goes through.
constexpr int kShortestNumber = 5;

using Resources::localized;

} // namespace

// ---- the one screen ----

std::shared_ptr<DialViewController> DialViewController::sharedPointer()
{
    // Lives for the process and is never destroyed: no widget outlives the application
    // object at exit.
    static std::mutex lock;
    static auto* instance = new std::shared_ptr<DialViewController>();
    std::lock_guard guard(lock);
    // The lock covers this test and the creation, so two first callers on different threads cannot
    // make two screens. A shared pointer is needed because the callbacks below rely on
    // weak_from_this().
    if (!*instance)
        *instance = std::make_shared<DialViewController>();
    return *instance;
}

DialViewController& DialViewController::shareInstance() { return *sharedPointer(); }

DialViewController::DialViewController() {}

DialViewController::~DialViewController()
{
    // The observers were registered under this object and their blocks use it, so they must go
    // before it does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Ties the layout's names to the members; the spelling, "contactSeacrchTable" included, has to
// match the layout. viewDidLoad() uses these members without testing them, so they must be bound
// by then.
void DialViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("topImgView", topImgView_);
    b.outlet("dialTitleLabel", dialTitleLabel_);
    b.outlet("editBtn", editBtn_);
    b.outlet("emptyBtn", emptyBtn_);
    b.outlet("myDialView", myDialView_);
    b.outlet("adView", adView_);
    b.outlet("contactSeacrchTable", contactSeacrchTable_);
    b.outlet("myDialPlateView", myDialPlateView_);
    b.action("editCallList", [this](QWidget*) { editCallList(); });
    b.action("emptyCallList", [this](QWidget*) { emptyCallList(); });
}

// Null when the screen does not stand in a tab bar of this type; callers have to test it.
PavoTabBarController* DialViewController::pavoTabs() const
{
    return dynamic_cast<PavoTabBarController*>(tabBarController());
}

// Prefers the navigation stack that holds the tab bar and falls back to the screen's own. It can
// still be null, and the callers check.
NavigationController* DialViewController::tabNavigation() const
{
    if (PavoTabBarController* tabs = pavoTabs())
        if (NavigationController* nav = tabs->navigationController())
            return nav;
    return navigationController();
}

// Lends a raw pointer to the call log; myCallListController_ keeps the ownership. The list is
// empty until displayCalllist() has run.
QList<ViewController*> DialViewController::appearanceChildren() const
{
    if (myCallListController_)
        return {myCallListController_.get()};
    return {};
}

// ---- loading and appearing ----

void DialViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    adView_->setHidden(true);
    searchResult_ = T9ContactRecordList();
    dialTitleLabel_->setFont(Font::named(QStringLiteral("STHeitiSC-Medium"), 20));
    dialTitleLabel_->setTextColor(Qt::white);
    topImgView_->setBackgroundColor(kHeaderBlue);
    editBtn_->setTitle(QStringLiteral("编辑"));
    editStatus_ = 0;
    emptyBtn_->setTitle(QStringLiteral("清空"));
    emptyBtn_->setHidden(true);

    // The names match the pressed pictures painted for the plate. A code without a button gives
    // null and is skipped.
    for (int i = 0; i <= DialPlateView::kDeleteKey; ++i)
        if (Button* key = myDialPlateView_->keyWithCode(i))
            key->setImage(Image::named(QStringLiteral("dialplate_key_%1_select.png").arg(i)), StateHighlighted);
    // Done before the plate gets its delegate below, so the set-up does not come back here as key
    // presses.
    myDialPlateView_->clearInputInfo();
    myDialPlateView_->phoneNumberLab()->setUserInteractionEnabled(true);
    myDialPlateView_->clearBtn()->setHidden(true);
    auto* line = new View(QRectF(0, topImgView_->frame().bottom(), viewProps()->bounds().width(), 1));
    line->setBackgroundColor(style::separator.color());
    line->setAutoresizingMask(FlexibleWidth);
    viewProps()->addSubview(line);

    contactSeacrchTable_->setRowHeight(kRowHeight);
    // The blank footer leaves 20 points under the last row.
    contactSeacrchTable_->setTableFooterView(new View(QRectF(0, 0, style::windowWidth, 20)));
    contactSeacrchTable_->setDataSource(this);
    contactSeacrchTable_->setDelegate(this);
    bHaveAdvertise_ = false;

    displayCalllist();

    // As the table's header the banner scrolls with the results. Its width later sets the width of
    // the ad strip.
    tipsView_ = new DialTipsView(QRectF(0, 0, style::windowWidth, 30));
    tipsView_->setBackgroundColor(kHeaderBlue);
    contactSeacrchTable_->setTableHeaderView(tipsView_);
    myDialPlateView_->setDelegate(this);
    contactSeacrchTable_->setHidden(true);
    myDialPlateView_->setHidden(false);
    // Not yet presented: the first appearance slides it in and builds the ad strip.
    plateShown_ = false;

    // The operator's call-back contact is only wanted while a call-back call rings.
    ABHelper::deleteContactPerson();

    // May be called on the engine's thread; contactDataChanged() moves the work to the main
    // thread.
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::searchLoadFinished,
                                                    [this](const Notification&) { contactDataChanged(); });

    notices_ = std::make_unique<DialNotices>(*this);
    // The notices come with the configuration, and which list shows follows the account's
    // recharged state.
    for (const char* name : {notificationNames::defaultConfigFinish, notificationNames::checkRechargeFinish})
        observe(QString::fromLatin1(name), [this](const Notification&) {
            if (notices_)
                notices_->refresh();
        });
}

// Makes the call log's controller and puts its view under the result table in the same parent, so
// the results cover the log when they are shown.
void DialViewController::displayCalllist()
{
    myCallListController_ = std::make_shared<CallListViewController>();
    addChildViewController(myCallListController_);
    QWidget* list = myCallListController_->view();
    AbstractView* v = viewOf(list);
    v->setFrame(myDialView_->bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    myDialView_->insertSubviewBelow(list, contactSeacrchTable_);
    myCallListController_->setCallListDelegate(this);
    // The operator table waits hidden, just below the lower edge of the content area.
    if (TableView* operatorTable = myCallListController_->oparetorTable()) {
        operatorTable->setFrame(QRectF(0, myDialView_->bounds().height(), style::windowWidth, 180));
        operatorTable->setHidden(true);
    }
}

void DialViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Takes the header buttons' state from the log again, in case its editing changed while the
    // screen was covered.
    showEditStatus();
    if (auto* nav = dynamic_cast<CustomNavigationController*>(tabNavigation()))
        nav->setIsNeedPopActive(true);
    myDialPlateView_->setBackgroundPattern(Image::named(QStringLiteral("dial_number_big_bg.png")));
    // Before the plate's slide on purpose: on the first appearance plateShown_ is still false, so
    // this call hides the call buttons, and showDialPlate() then sets them for a plate that is up.
    changeViewShow();
    showDialPlate(true);
    displaySystemMessageAlert();
    if (NavigationController* nav = tabNavigation())
        nav->setNavigationBarHidden(true);
}

// The keyboard goes to the plate once the screen is there, and not while the plate is slid away.
void DialViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    if (plateShown_)
        myDialPlateView_->setFocus();
}

void DialViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    // Another screen or tab covers the dial screen: no number is kept.
    myDialPlateView_->clearAllInput();
}

// ---- the plate's keys ----

void DialViewController::dialPlateView(DialPlateView*, int key)
{
    // For the digit keys the code is the digit. Codes that match no branch are ignored.
    if (key >= 0 && key <= 9) {
        pushOneKey(key);
    } else if (key == DialPlateView::kAssistantKey) {
        Analytics::event(QStringLiteral("Dial_click_dialAssistant"));
        displayDialAssistantView();
    } else if (key == DialPlateView::kBalanceKey) {
        recommendJumpPage();
    } else if (key == DialPlateView::kDeleteKey) {
        popOneKey();
    }
}

// Drops the whole input at once, where the delete key takes back one digit.
void DialViewController::dialPlateViewLongClicked(DialPlateView*) { resetKey(); }

void DialViewController::dialPlateViewReturnPressed(DialPlateView*)
{
    // Enter is the tab bar's call button.
    if (PavoTabBarController* tabs = pavoTabs()) {
        // Inside the tab bar its button decides what happens. The call below serves a screen
        // without one, with no name and -1 in place of a contact.
        tabs->dialBtnClick();
        return;
    }
    Analytics::event(QStringLiteral("Dial_click_call"));
    // The digit string decides whether there is something to call, but the number dialled is the
    // text on the plate.
    if (!t9pushKeyStr_.isEmpty())
        startCallWithPhoneNumber(dialPlateNumberText(), QString(), -1);
}

// Gives an empty string while the plate or its label does not exist.
QString DialViewController::dialPlateNumberText() const
{
    return myDialPlateView_ && myDialPlateView_->phoneNumberLab() ? myDialPlateView_->phoneNumberLab()->text()
                                                                   : QString();
}

QRectF DialViewController::dialPlateRect() const
{
    // The plate rests on the bottom of the screen's own area, which ends at the tab bar. The
    // window's rectangle is worked out for a handset's navigation view, which a status bar made
    // 20 points shorter: its place across holds, its height from the top does not here.
    const QRectF b = const_cast<DialViewController*>(this)->viewProps()->bounds();
    // Only the size is read from the plate's frame. Its position may be that of a slide under way,
    // whereas the slides leave width and height alone.
    const QSizeF plate = myDialPlateView_ ? myDialPlateView_->frame().size() : QSizeF();
    // A width of 0 means that no rectangle was set; the plate then goes to the right edge. In an
    // area 400 high, a plate of 225 rests with its top at 175.
    if (dialPlateRect_.width() > 0)
        return QRectF(dialPlateRect_.x(), b.height() - plate.height(), dialPlateRect_.width(), plate.height());
    return QRectF(b.width() - plate.width(), b.height() - plate.height(), plate.width(), plate.height());
}

QRectF DialViewController::fullContentFrame() const
{
    // The whole content area, which ends at the tab bar. A frame of the window's full height
    // (320 by 480, or by 568) would run the results on under the tab bar, where their last
    // rows could never be scrolled into sight.
    return myDialView_->bounds();
}

void DialViewController::placeTableBelowAd()
{
    const QRectF full = fullContentFrame();
    // A strip 143 high at the top puts the table at 143; the tall one, 231 high from -15, puts it
    // at 216. The max() keeps the height from going negative when the strip is taller than the
    // area.
    const double top = adView_->frame().bottom();
    const QRectF below(0, top, full.width(), std::max(0.0, full.height() - top));
    contactSeacrchTable_->setFrame(below);
    // The call log too: laid over the strip it would take the strip's taps.
    placeCallLog(below);
}

// Keeps the log and the notices on one frame, so either can stand in for the other.
void DialViewController::placeCallLog(const QRectF& frame)
{
    if (myCallListController_)
        viewOf(myCallListController_->view())->setFrame(frame);
    // The notices take the empty log's place, so they keep to its frame.
    if (notices_ && notices_->explainView())
        notices_->explainView()->setFrame(frame);
}

// The engine must have the key before reloadSearch() asks for hits, and the string must be set
// before changeViewShow() chooses the list by it.
void DialViewController::pushOneKey(int digit)
{
    t9pushKeyStr_ += QString::number(digit);
    ContactManager::shareInstance().pushOneKey(digit);
    reloadSearch();
    changeViewShow();
    // With digits typed the results take the whole content area. bHaveAdvertise_ stays true, so
    // the strip can come back once the input is empty.
    if (bHaveAdvertise_) {
        adView_->setHidden(true);
        contactSeacrchTable_->setFrame(fullContentFrame());
    }
}

void DialViewController::popOneKey()
{
    // Taken before the string changes; the tests below mean the length with the digit still in it.
    const int length = int(t9pushKeyStr_.size());
    if (length == 0)
        return;
    // Removing the last digit ends the search: the engine is reset and the ad strip returns with
    // the table below it.
    if (length == 1) {
        t9pushKeyStr_ = QStringLiteral("");
        ContactManager::shareInstance().resetKey();
        if (bHaveAdvertise_) {
            adView_->setHidden(false);
            placeTableBelowAd();
        }
    } else {
        // Going from 17 digits to 16 leaves the core alone, since it never held the 17th. From 16
        // to 15 it gives its last key back.
        t9pushKeyStr_.chop(1);
        // Keys past the core's limit never reached it: only a key it holds is taken back.
        if (length <= kSearchKeyLimit)
            ContactManager::shareInstance().popOneKey();
        if (bHaveAdvertise_) {
            adView_->setHidden(true);
            contactSeacrchTable_->setFrame(fullContentFrame());
        }
    }
    reloadSearch();
    changeViewShow();
}

// Clears the digit string and the engine, but not the text on the plate; clearInputInfo() does
// that part before it calls here.
void DialViewController::resetKey()
{
    t9pushKeyStr_ = QStringLiteral("");
    ContactManager::shareInstance().resetKey();
    reloadSearch();
    changeViewShow();
    if (bHaveAdvertise_) {
        adView_->setHidden(false);
        placeTableBelowAd();
    }
}

void DialViewController::clearInputInfo()
{
    // With nothing typed there is nothing to reset, and the search is not run for it.
    if (t9pushKeyStr_.isEmpty())
        return;
    if (myDialPlateView_)
        myDialPlateView_->clearInputInfo();
    resetKey();
}

// Replaces the input and does not add to it. An empty paste leaves everything as it was.
void DialViewController::pasteCopyActionWithString(const QString& pasted, int)
{
    if (pasted.isEmpty())
        return;
    ContactManager& contacts = ContactManager::shareInstance();
    // Without this reset the pasted digits would follow the ones typed before.
    contacts.resetKey();
    t9pushKeyStr_ = pasted;
    for (const QChar c : pasted)
        contacts.pushOneKey(c.digitValue());
    // One search for the whole number, after its last key.
    reloadSearch();
    changeViewShow();
    // A pasted number is typed input like any other: the ad strip makes room for the results.
    if (bHaveAdvertise_) {
        adView_->setHidden(true);
        contactSeacrchTable_->setFrame(fullContentFrame());
    }
}

// Runs the search again after the contacts changed: the engine's keys are reset and the typed
// digits pushed anew, so the hits come from the current data. Before the view is loaded there is
// no table to fill, so it does nothing.
void DialViewController::createSearchContact()
{
    if (!isViewLoaded())
        return;
    searchResult_ = T9ContactRecordList();
    ContactManager& contacts = ContactManager::shareInstance();
    contacts.resetKey();
    // The replay leaves t9pushKeyStr_ alone; it changes only the engine's keys and the table's
    // visibility.
    if (!t9pushKeyStr_.isEmpty()) {
        contactSeacrchTable_->setHidden(false);
        for (const QChar c : t9pushKeyStr_)
            contacts.pushOneKey(c.digitValue());
    } else {
        contactSeacrchTable_->setHidden(true);
    }
    reloadSearch();
}

void DialViewController::contactDataChanged()
{
    Scheduler& scheduler = Scheduler::shared();
    if (scheduler.isMainThread()) {
        createSearchContact();
        return;
    }
    // Announced on the contact engine's thread: the search is run again on the main thread,
    // without holding the engine's thread up.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The weak pointer skips a screen that has gone by the time this runs. The cast holds because
    // the pointer was taken from this object.
    scheduler.runOnMain([weak] {
        if (auto self = weak.lock())
            static_cast<DialViewController*>(self.get())->createSearchContact();
    });
}

// The table reads searchResult_ and not the engine, so this copy is what ties rows to hits. It has
// to run after every change of the engine's keys.
void DialViewController::reloadSearch()
{
    const T9ContactRecordList hits = ContactManager::shareInstance().searchResult();
    searchResult_ = hits.isNull() ? T9ContactRecordList() : hits;
    if (tipsView_) {
        // The count is that of the hits: with none the banner says 0, though the table then has
        // two rows.
        tipsView_->tipsLab()->setText(
            Resources::fillTemplate(localized("Contact_search_tips"), {QString::number(searchResult_.size())}));
        tipsView_->tipsLab()->setFont(Font::system(style::typeBody));
    }
    // Comes last, since the rows are made from the list set above.
    contactSeacrchTable_->reloadData();
}

// The digit string alone decides: with digits the results show and the log hides, without them it
// is the other way round. Call it after the string has changed.
void DialViewController::changeViewShow()
{
    if (notices_)
        notices_->refresh();
    PavoTabBarController* tabs = pavoTabs();
    QWidget* list = myCallListController_ ? myCallListController_->view() : nullptr;
    if (!t9pushKeyStr_.isEmpty()) {
        contactSeacrchTable_->setHidden(false);
        if (list)
            list->setHidden(true);
        // The call buttons need both digits and a plate that is up. Once the plate has slid away
        // they go, while the results stay.
        if (tabs) {
            if (plateShown_)
                tabs->showDialAndContactButton();
            else
                tabs->hideDialAndContactButton();
        }
        return;
    }
    contactSeacrchTable_->setHidden(true);
    if (list)
        list->setHidden(false);
    if (tabs)
        tabs->hideDialAndContactButton();
}

// ---- the plate's slide ----

void DialViewController::showDialPlate(bool show)
{
    // plateShown_ is switched when a slide starts, not when it ends, so asking twice for the same
    // state starts no second slide. The tab bar and the log's free area are still brought up to
    // date on each call.
    if (!myDialPlateView_)
        return;
    PavoTabBarController* tabs = pavoTabs();
    const double bottom = viewProps()->bounds().height();
    if (show && !plateShown_) {
        plateShown_ = true;
        const QRectF resting = dialPlateRect();
        // Puts the plate just under the lower edge at once. Set within the slide, this frame would
        // itself be animated and the plate would not start from below.
        Animator::performWithoutAnimation([&] {
            myDialPlateView_->setFrame(QRectF(resting.x(), bottom, resting.width(), resting.height()));
        });
        // Frame changes from here to the commit are animated, those made in showAdStrip()
        // included.
        Animator::beginAnimations(kPresentAnimation);
        Animator::setAnimationDidStop(slideDidStop());
        myDialPlateView_->setFrame(resting);
        myDialPlateView_->setHidden(false);
        // Must be set before showAdStrip(), because canShowAd() looks at it.
        adType_ = kAdType;
        showAdStrip();
        // Over typed digits the strip stays away, as it does while typing: shown, it would push
        // the results under the plate, out of sight.
        if (!t9pushKeyStr_.isEmpty() && bHaveAdvertise_) {
            adView_->setHidden(true);
            contactSeacrchTable_->setFrame(fullContentFrame());
        }
        Animator::commitAnimations();
        myDialPlateView_->setFocus();
    }
    // Stands outside the slide, so the buttons also follow the digits when the plate was up
    // already.
    if (show && tabs) {
        if (!t9pushKeyStr_.isEmpty())
            tabs->showDialAndContactButton();
        else
            tabs->hideDialAndContactButton();
    }
    // The plate moves out below and stays visible until animationDidStop() hides it; hidden here,
    // it would vanish without a slide. The results and the log get the strip's room back.
    if (!show && plateShown_) {
        plateShown_ = false;
        Animator::beginAnimations(kRemoveAnimation);
        Animator::setAnimationDidStop(slideDidStop());
        // Keeps x and the size, so dialPlateRect() can still read the size from this frame.
        const QRectF f = myDialPlateView_->frame();
        myDialPlateView_->setFrame(QRectF(f.x(), bottom, f.width(), f.height()));
        adView_->setHidden(true);
        contactSeacrchTable_->setFrame(fullContentFrame());
        placeCallLog(fullContentFrame());
        Animator::commitAnimations();
    }
    if (tabs)
        tabs->changeFirstButtonImage(!show);
    // Last, because it depends on plateShown_ and on whether the strip is hidden, both settled
    // above.
    fitCallLogToThePlate();
}

// Tells the log which part of it lies free between the ad strip and the plate. With the plate down
// it passes an empty rectangle.
void DialViewController::fitCallLogToThePlate()
{
    if (!myCallListController_)
        return;
    QWidget* list = myCallListController_->view();
    AbstractView* listView = viewOf(list);
    if (!plateShown_ || !listView) {
        myCallListController_->setVisibleArea(QRectF());
        return;
    }
    // Where the plate comes to rest (it may still be sliding in), and the ad strip over the
    // log while the plate is up.
    const QRectF plate = viewProps()->convertRect(dialPlateRect(), list);
    // Measured in the log's own coordinates. A log that already starts at the strip's lower edge
    // gets 0 here, and a hidden strip takes no room either.
    double top = 0;
    if (adView_ && !adView_->isHidden())
        if (AbstractView* parent = viewOf(adView_->parentWidget()))
            top = std::max(0.0, parent->convertRect(adView_->frame(), list).bottom());
    // The free part ends at the plate or at the log's own end, whichever comes first. With top 0,
    // the plate's top at 200 and a log 260 high, 200 points are free; a plate above the strip's
    // edge gives a height of 0.
    const double bottom = std::min(plate.top(), listView->bounds().height());
    myCallListController_->setVisibleArea(QRectF(0, top, listView->bounds().width(), std::max(0.0, bottom - top)));
}

std::function<void(const QString&, bool)> DialViewController::slideDidStop()
{
    // The slide may outlive the screen (a test's window closing): the call finds it gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The flag passed with the name is ignored: animationDidStop() judges by plateShown_ instead.
    return [weak](const QString& name, bool) {
        if (auto self = weak.lock())
            static_cast<DialViewController*>(self.get())->animationDidStop(name);
    };
}

void DialViewController::animationDidStop(const QString& name)
{
    // A slide the other way may have started meanwhile: the state asked for last wins.
    if (name == kRemoveAnimation && !plateShown_) {
        // Now that the slide is over the plate can be hidden without cutting it short.
        myDialPlateView_->setHidden(true);
        if (PavoTabBarController* tabs = pavoTabs())
            tabs->hideDialAndContactButton();
    } else if (name == kPresentAnimation && plateShown_) {
        // The resting place is worked out again, as the screen's size may have changed during the
        // slide.
        myDialPlateView_->setFrame(dialPlateRect());
        myDialPlateView_->setHidden(false);
    }
}

// True from the moment showDialPlate() has set adType_; before that it takes an account id.
bool DialViewController::canShowAd() const
{
    return adType_ == kAdType || !settings::accountId.value().isEmpty();
}

// Runs on each slide-in of the plate, so a strip built earlier is replaced by a new one.
void DialViewController::showAdStrip()
{
    if (!canShowAd())
        return;
    const auto ads = AdListInfoCenter::adInfoListWithType(kAdType);
    // The tests run from left to right, so a missing list, an empty one or a null first entry is
    // never dereferenced. An entry without a picture counts as no ad.
    const bool hasAd = ads && !ads->data.isEmpty() && ads->data.first() && !ads->data.first()->adImgUrl.isEmpty();
    const auto makeStrip = ScreenCatalogue::linked(callingLinks::adStrip);
    if (!hasAd || !makeStrip) {
        adView_->setHidden(true);
        return;
    }
    adView_->setHidden(false);
    // The old strip has to go before a new one is added, or they would pile up in adView_.
    if (fAdView_)
        viewOf(fAdView_)->dispose();
    // Remembers that there is a strip to bring back. Typing hides the strip but leaves this set.
    bHaveAdvertise_ = true;
    const bool tall = Window::isTall(view());
    const double height = tall ? 231 : 143;
    // Made while the plate slides up (inside its animation): a view that is new has no frame
    // to slide from, so it takes its own at once (a slide from nothing would leave it 0 by 0).
    Animator::performWithoutAnimation([&] {
        fAdView_ = makeStrip(QRectF(0, 0, tipsView_->frame().width(), height), kAdType);
        if (fAdView_) {
            viewOf(fAdView_)->setBackgroundColor(clearColor());
            adView_->addSubview(fAdView_);
        }
    });
    // Comes before placeTableBelowAd(), which reads the lower edge of this frame.
    adView_->setFrame(tall ? QRectF(0, -15, style::windowWidth, 231) : QRectF(0, 0, style::windowWidth, 143));
    placeTableBelowAd();
    fitCallLogToThePlate();
}

// ---- header buttons and the call list ----

void DialViewController::showEditStatus()
{
    // The log's table is the source here, and editStatus_ and both buttons are set from it. Before
    // the log exists this counts as not editing.
    const bool editing = myCallListController_ && myCallListController_->callListTable() &&
                         myCallListController_->callListTable()->isEditing();
    emptyBtn_->setHidden(!editing);
    editStatus_ = editing ? 1 : 0;
    editBtn_->setTitle(editing ? QStringLiteral("完成") : QStringLiteral("编辑"));
}

void DialViewController::editCallList()
{
    // The editing concerns the log, so the results make way for it even when digits are typed.
    contactSeacrchTable_->setHidden(true);
    // The header switches by editStatus_, and callListEdit() below is told in both cases. The two
    // have to stay in step; showEditStatus() lines them up again.
    if (editStatus_ == 1) {
        emptyBtn_->setHidden(true);
        editStatus_ = 0;
        editBtn_->setTitle(QStringLiteral("编辑"));
    } else {
        if (myCallListController_)
            myCallListController_->view()->setHidden(false);
        emptyBtn_->setHidden(false);
        editStatus_ = 1;
        editBtn_->setTitle(QStringLiteral("完成"));
    }
    if (myCallListController_)
        myCallListController_->callListEdit();
}

void DialViewController::emptyCallList()
{
    contactSeacrchTable_->setHidden(true);
    if (myCallListController_)
        myCallListController_->callListClear();
}

void DialViewController::scrollviewChange()
{
    // Once the plate is down, further scrolling does not run showDialPlate() and its tab bar
    // updates again.
    if (plateShown_)
        showDialPlate(false);
}

void DialViewController::callListEditingEnded() { showEditStatus(); }

void DialViewController::scrollViewDidEndDragging(ScrollView* sv, bool)
{
    // Dragging another scroll view leaves the plate where it is.
    if (sv == contactSeacrchTable_ && plateShown_)
        showDialPlate(false);
}

// ---- the result table ----

int DialViewController::numberOfRowsInSection(TableView*, int)
{
    // Digits without a hit give two rows that offer to save the number: "99999" with no match
    // shows 2. With nothing typed the table has 0 rows.
    if (searchResult_.isEmpty() && !t9pushKeyStr_.isEmpty())
        return 2;
    return int(searchResult_.size());
}

TableViewCell* DialViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The same test as in numberOfRowsInSection() and didSelectRowAtIndexPath(). The three must
    // agree, or an offer row would be read as a hit.
    if (searchResult_.isEmpty() && !t9pushKeyStr_.isEmpty()) {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kNormalCellIdentifier);
        if (!cell) {
            cell = new TableViewCell(CellStyle::Default, kNormalCellIdentifier);
            cell->setAccessoryType(CellAccessory::None);
            cell->setSelectionStyle(CellSelectionStyle::Gray);
            cell->textLabel()->setFont(Font::boldSystem(style::typeRow));
        }
        // Row 0 makes a new contact and row 1 adds to an existing one; didSelectRowAtIndexPath()
        // counts on this order. The text is set on reused cells too.
        cell->textLabel()->setText(indexPath.row == 0 ? localized("Create_new_contact") : localized("Add_contact_exist"));
        return cell;
    }
    // The cast gives null for an empty queue as well as for another class of cell, and both lead
    // to a new cell.
    auto* cell = dynamic_cast<DialSearchContactCell*>(table->dequeueReusableCellWithIdentifier(kSearchCellIdentifier));
    if (!cell) {
        cell = new DialSearchContactCell(CellStyle::Default, kSearchCellIdentifier);
        cell->setAccessoryType(CellAccessory::DetailDisclosureButton);
        cell->setSelectionStyle(CellSelectionStyle::Gray);
    }
    // A row outside the hits would be out of range for at(); the cell then stays as it is.
    if (indexPath.row >= 0 && indexPath.row < searchResult_.size())
        cell->createCustomColorLabe(searchResult_.at(indexPath.row));
    return cell;
}

void DialViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    Analytics::event(QStringLiteral("Dial_click_cellCall"));
    if (searchResult_.isEmpty() && !t9pushKeyStr_.isEmpty()) {
        if (indexPath.row == 0)
            addNewContact();
        else if (indexPath.row == 1)
            addContactForExistContact();
        return;
    }
    if (indexPath.row < 0 || indexPath.row >= searchResult_.size()) {
        showCallErrorrTips(localized("dial_call_error"));
        return;
    }
    // A copy, so a search that replaces searchResult_ cannot change the hit in use.
    const T9ContactRecord hit = searchResult_.at(indexPath.row);
    const ContactNodePtr contact = ContactManager::shareInstance().getOneContactByID(hit.abRecordID());
    // The contact may be gone from the engine since the search ran; the tap then does nothing.
    if (!contact || contact->contactID() == ContactNode::kNoContactID)
        return;
    // The text passed is what the row shows on its second line, so the call goes to the number the
    // user sees.
    callNumberOfContact(contact, dialValueColouring(hit).text, true);
}

void DialViewController::callNumberOfContact(const ContactNodePtr& contact, const QString& shownNumber, bool fromRow)
{
    // Kept in members because the number sheet answers later, in
    // actionSheetClickedButtonAtIndex().
    callContactName_ = contact->getContactFullName();
    callContactID_ = contact->contactID();
    const QStringList numbers = contact->contactAllPhone();
    QStringList candidates;
    if (fromRow && !numbers.isEmpty()) {
        // An exact match comes first. Otherwise the shown text is compared with the cleaned form
        // of each number, provided it is a phone number at all.
        if (numbers.contains(shownNumber)) {
            candidates = QStringList{shownNumber};
        } else if (DialPlateView::isPhoneNum(shownNumber)) {
            // The row shows the number as the search cleaned it ("+86 138-1234-5678" shows as
            // "13812345678"): the contact's number it stands for is the one called.
            for (const QString& n : numbers)
                if (DialPlateView::dealWithPhoneNumber(n) == shownNumber) {
                    // The first number that fits is taken, so two spellings of one number do not
                    // bring up the sheet.
                    candidates = QStringList{n};
                    break;
                }
        }
    }
    // Reached when no row was tapped or its text fits none of the numbers: all of the contact's
    // numbers are then offered.
    if (candidates.isEmpty())
        candidates = numbers;
    // A tapped row gets a message when the contact has no number; a call asked for by contact id
    // ends silently.
    if (candidates.isEmpty()) {
        if (fromRow)
            showCallErrorrTips(localized("dial_call_error"));
        return;
    }
    // A single number is called at once, several go to the sheet.
    if (candidates.size() == 1) {
        startCallWithPhoneNumber(candidates.first(), callContactName_, callContactID_);
        return;
    }
    showNumberSheet(candidates);
}

void DialViewController::showNumberSheet(const QStringList& numbers)
{
    auto* sheet = new ActionSheet(QString(), this, localized("canner"), QString(), numbers);
    // The answer handler knows this sheet by its tag and ignores others.
    sheet->setTag(kNumberSheetTag);
    PavoTabBarController* tabs = pavoTabs();
    sheet->showInView(tabs ? tabs->view() : view());
}

void DialViewController::actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex)
{
    if (!sheet || sheet->tag() != kNumberSheetTag || buttonIndex == sheet->cancelButtonIndex())
        return;
    // The button's title is the number itself, so no index has to be mapped back to a list.
    startCallWithPhoneNumber(sheet->buttonTitleAtIndex(buttonIndex), callContactName_, callContactID_);
}

// There is no row here and so no shown number: one number is called straight away, several bring
// up the sheet.
void DialViewController::callWithContactID(int contactID)
{
    const ContactNodePtr contact = ContactManager::shareInstance().getOneContactByID(contactID);
    if (!contact || contact->contactID() == ContactNode::kNoContactID)
        return;
    callNumberOfContact(contact, QString(), false);
}

void DialViewController::accessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath& indexPath)
{
    Analytics::event(QStringLiteral("Dial_click_cellDetail"));
    // This also covers the two offer rows, since the list of hits is empty while they show.
    if (indexPath.row < 0 || indexPath.row >= searchResult_.size())
        return;
    const ContactNodePtr contact =
        ContactManager::shareInstance().getOneContactByID(searchResult_.at(indexPath.row).abRecordID());
    if (!contact || contact->contactID() == ContactNode::kNoContactID)
        return;
    const auto make = ScreenCatalogue::linked(callingLinks::contactDetail);
    if (!make) {
        qWarning("dial: no contact detail screen");
        return;
    }
    const auto detail = make({contact, nullptr, 0, true});
    // Pushes only when a screen was made and there is a stack to take it.
    if (NavigationController* nav = navigationController(); detail && nav)
        nav->pushViewController(detail, true);
}

// ---- calls ----

void DialViewController::startCallWithPhoneNumber(const QString& number, const QString& name, int contactId)
{
    // The empty number is tested first to get its own message; the length test below would catch
    // it too.
    if (number.isEmpty()) {
        showCallErrorrTips(localized("dial_call_no_number"));
        return;
    }
    // Every character counts here, a plus sign or a space as well.
    if (number.size() < kShortestNumber) {
        showCallErrorrTips(localized("dial_call_low_number"));
        return;
    }
    ScreenCatalogue::call(callingLinks::startCall, {number, name, contactId, 1});
}

void DialViewController::showCallErrorrTips(const QString& message)
{
    auto* alert = new AlertView(QString(), message, nullptr, localized("me_know"));
    alert->show();
}

// ---- new contact, and a number added to a contact ----

void DialViewController::addNewContact()
{
    AddressBookPerson person;
    // The editor opens with the typed number already filled in under the mobile label.
    person.phones.append({AddressBookLabel::kMobile, dialPlateNumberText()});
    auto editor = std::make_shared<NewPersonViewController>(ContactManager::shareInstance().contactAddressBook());
    editor->setDisplayedPerson(person);
    editor->setNewPersonViewDelegate(this);
    // The editor gets a navigation controller of its own, presented over the screen, so its bar
    // can be coloured without touching the tab's.
    auto nav = std::make_shared<NavigationController>(editor);
    nav->navigationBar()->setBarTintColor(kHeaderBlue);
    nav->navigationBar()->setTintColor(style::cellBackground.color());
    myNewPersonController_ = nav;
    presentViewController(nav, true);
}

void DialViewController::newPersonViewControllerDidComplete(NewPersonViewController* vc,
                                                            const std::optional<AddressBookPerson>&)
{
    // The contact engine hears of the saved person from the address book and reloads.
    ContactManager::shareInstance().setCanLoadData(true);
    // With the delegate cleared this editor cannot report a second time. The person passed in is
    // not looked at, so saving and cancelling both end in the dismissal below.
    if (vc)
        vc->setNewPersonViewDelegate(nullptr);
    dismissViewController(true);
}

void DialViewController::addContactForExistContact()
{
    // Copied now, because viewDidDisappear() clears the plate as soon as the chooser covers this
    // screen.
    callPhoneNumber_ = dialPlateNumberText();
    NavigationController* nav = tabNavigation();
    if (!nav)
        return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Both kinds of chooser report through this one function. It holds the screen weakly, as the
    // answer comes later.
    auto answer = [weak](ViewController* chooser, const QList<ContactNodePtr>& chosen, bool isBack) {
        if (auto self = weak.lock())
            static_cast<DialViewController*>(self.get())->contactListViewControllerChooseResult(chooser, chosen, isBack);
    };
    std::shared_ptr<ViewController> chooser;
    if (const auto makeChooser = ScreenCatalogue::linked(callingLinks::contactChooser)) {
        chooser = makeChooser(2, answer);
    } else {
        // The address book's own chooser when the contact list's is not in this build.
        auto picker = std::make_shared<PeoplePickerViewController>(ContactManager::shareInstance().contactAddressBook());
        picker->setAnswer([answer](PeoplePickerViewController* p, const std::optional<AddressBookPerson>& person) {
            // Leaving the picker without a person is passed on as going back.
            if (!person) {
                answer(p, {}, true);
                return;
            }
            // The engine's own node is preferred; a person it does not know gets a node built from
            // the record.
            ContactNodePtr node = ContactManager::shareInstance().getOneContactByID(person->recordID);
            if (!node) {
                auto made = std::make_shared<ContactNode>();
                made->createContactDataWithPerson(&*person);
                node = made;
            }
            answer(p, {node}, false);
        });
        chooser = picker;
        // viewWillAppear() hid the bar for this screen, so the picker needs it shown again.
        nav->setNavigationBarHidden(false);
    }
    if (chooser)
        nav->pushViewController(chooser, true);
}

void DialViewController::contactListViewControllerChooseResult(ViewController*, const QList<ContactNodePtr>& chosen,
                                                               bool isBack)
{
    NavigationController* nav = tabNavigation();
    if (!nav)
        return;
    if (isBack) {
        nav->popViewControllerAnimated(true);
        return;
    }
    // The chooser goes without a slide because the contact's card is pushed right after it.
    nav->popViewControllerAnimated(false);
    if (chosen.isEmpty() || !chosen.first())
        return;
    ContactManager& contacts = ContactManager::shareInstance();
    const std::shared_ptr<AddressBook> book = contacts.contactAddressBook();
    // Read afresh from the address book. If the record cannot be found the flow ends here, with
    // the chooser already closed.
    std::optional<AddressBookPerson> person = contacts.getOneABRecordWithID(chosen.first()->contactID(), book.get());
    if (!person)
        return;
    // The numbers the contact has keep their order and labels, and the typed one comes last: two
    // numbers become three.
    QList<AddressBookPerson::LabeledValue> phones;
    for (const auto& p : person->phones)
        phones.append({p.label, p.value});
    phones.append({AddressBookLabel::kMobile, callPhoneNumber_});
    person->phones = phones;

    auto card = std::make_shared<PersonViewController>(book, *person);
    card->setDisplayedProperties({PersonFormView::Property::Phone});
    card->setAllowsEditing(true);
    card->setEditing(true);
    card->setPersonViewDelegate(this);
    // A weak pointer: the card lives as long as the navigation stack keeps it, and the two
    // handlers below test whether it is still there.
    myExistPersonController_ = card;
    // The bar first: laying the stack out again during the slide would cut the slide short.
    nav->setNavigationBarHidden(false);
    nav->pushViewController(card, true);
    NavigationItem& item = card->navigationItem();
    // Without the back button the bar offers just Done and Cancel, which clear the delegate and
    // the pointer to the card.
    item.setHidesBackButton(true);
    item.setRightBarButtonItem(makeBarButton(localized("edit_contact_done"), [this] { addToExistContactFinished(); }));
    item.setLeftBarButtonItem(makeBarButton(localized("edit_contact_cancel"), [this] { addToExistContactCanceled(); }));
}

void DialViewController::addToExistContactFinished()
{
    const std::shared_ptr<PersonViewController> card = myExistPersonController_.lock();
    if (!card)
        return;
    ContactManager& contacts = ContactManager::shareInstance();
    // Loading is held off while the record is written and allowed again below whether or not the
    // save worked.
    contacts.setCanLoadData(false);
    // Ending the edit hands the card's changes to the address book; the save below writes them.
    const bool queued = card->setEditing(false);
    const std::shared_ptr<AddressBook> book = card->addressBook();
    QString error;
    const bool saved = queued && book && book->save(&error);
    // Drops the pending change, so that a later save of the same book does not write it after all.
    if (!saved && book)
        book->revert();
    contacts.setCanLoadData(true);
    // The reload has to come after loading is allowed again.
    if (saved)
        contacts.loadAllContact();
    else
        qWarning("dial: the number was not added to the contact: %s", qPrintable(error));
    card->setPersonViewDelegate(nullptr);
    myExistPersonController_.reset();
    if (NavigationController* nav = tabNavigation())
        nav->popViewControllerAnimated(true);
}

// Leaves the card without a save. With the delegate and the pointer cleared, nothing refers back
// to this edit.
void DialViewController::addToExistContactCanceled()
{
    if (const auto card = myExistPersonController_.lock())
        card->setPersonViewDelegate(nullptr);
    myExistPersonController_.reset();
    if (NavigationController* nav = tabNavigation())
        nav->popViewControllerAnimated(true);
}

// Refuses the default action, so a tap on a number in the card does not set it off.
bool DialViewController::shouldPerformDefaultActionForPerson(PersonViewController*, const AddressBookPerson&,
                                                             PersonFormView::Property, int)
{
    return false;
}

// ---- screens the plate's keys open ----

void DialViewController::displayDialAssistantView()
{
    const auto make = ScreenCatalogue::linked(links::dialSettings);
    NavigationController* nav = tabNavigation();
    if (!make || !nav) {
        qWarning("dial: no dial settings screen");
        return;
    }
    // The link may exist and still give no screen, hence the second test.
    if (auto screen = make())
        nav->pushViewController(screen, true);
}

void DialViewController::recommendJumpPage()
{
    const auto make = ScreenCatalogue::linked(links::balance);
    NavigationController* nav = navigationController();
    if (!make || !nav) {
        qWarning("dial: no balance screen");
        return;
    }
    if (auto screen = make())
        nav->pushViewController(screen, true);
}

// ---- the system message ----

void DialViewController::displaySystemMessageAlert()
{
    // Waits for the block to finish, which is why it can use this object directly.
    if (canShowSystemMessage())
        Scheduler::shared().runOnMainAndWait([this] { showSystemMessage(); });
}

bool DialViewController::canShowSystemMessage() const
{
    // These tests come first, before the tab bar and the navigation stack are looked at.
    if (!ScreenCatalogue::call(shell::userIsLogined) || !settings::showHiddenFunction.value())
        return false;
    PavoTabBarController* tabs = pavoTabs();
    if (!tabs || tabs->currentSelectedIndex() != 0)
        return false;
    const NavigationController* nav = tabs->navigationController();
    const ViewController* visible = nav ? nav->visibleViewController() : nullptr;
    // The message may appear over the tab bar itself or over the screen that
    // links::isSecretPwdScreen accepts, not over other pushed screens.
    const bool onTabs = visible == tabs || (visible && ScreenCatalogue::call(links::isSecretPwdScreen, visible));
    if (!onTabs)
        return false;
    // No valid date stored counts as not shown yet.
    const QDateTime shown = settings::systemAlertShowDate.value().toDateTime();
    if (!shown.isValid())
        return true;
    const Clock& clock = Clock::shared();
    // Compares calendar days in the clock's time zone, not a span of 24 hours: shown at 23:50, the
    // message may come again at 00:10.
    return shown.toTimeZone(clock.timeZone()).date() != clock.now().date();
}

void DialViewController::showSystemMessage()
{
    QString title(""), message(""), goPage(""), okButton(""), kind = QStringLiteral("0");
    // The first entry of the list is the one used. With no message goPage stays empty, and the
    // test below ends the method.
    if (const auto messages = SysMessageConnection::allSysMessage(); messages && !messages->isEmpty()) {
        const auto& newest = messages->first();
        title = newest->msg_title();
        // The pop-up shows the words of a marked-up message, not its tags.
        message = MarkupParser::plainText(newest->msg_text());
        goPage = newest->msg_redirectPage();
        kind = QString::number(newest->msg_redirectType());
        okButton = newest->msg_buttonTitle();
    }
    // A message without a target page, written as empty or "0", is not shown.
    if (goPage.isEmpty() || goPage == QLatin1String("0"))
        return;
    // An alert that is still up gets the new text in place, so two never lie on top of each other.
    if (messageAlertView_) {
        messageAlertView_->refreshWithTitle(title, message, okButton, goPage);
    } else {
        Window* window = Window::mainWindow();
        if (!window)
            return;
        messageAlertView_ = new SystemAlertView(title, message, okButton, goPage, this);
        // Over everything, and the keyboard's while it is up (Esc closes it).
        window->addOverlay(messageAlertView_, Window::LevelAlert);
        messageAlertView_->show();
    }
    // Set for a new and a refreshed alert alike, as it is read back when the alert closes.
    messageAlertView_->setRedirectType(kind.toInt());
}

void DialViewController::systemAlerViewDismissWithButtonIndex(SystemAlertView* alert, int index)
{
    if (!alert)
        return;
    // Type and target are read before the alert is disposed of, since they are needed after it.
    const int kind = alert->redirectType();
    const QString target = alert->goPageIndex();
    // Cleared before the disposal, so that closing the alert cannot call back here.
    alert->setDelegate(nullptr);
    alert->dispose();
    // From here on the next message builds a new alert instead of refreshing this one.
    if (alert == messageAlertView_)
        messageAlertView_ = nullptr;
    // Button 0 just closes the alert; the others follow the link.
    if (index == 0)
        return;
    const auto followLink = ScreenCatalogue::linked(shell::handleCommonJumpProtocol);
    const auto jump = ScreenCatalogue::linked(shell::localPageJumpWithUrl);
    // Type 0 and "adspace" are both needed for this route. The same target with type 2 goes to the
    // page jump below, which is given the type as well.
    if (kind == 0 && target.contains(QLatin1String("adspace"))) {
        if (followLink)
            followLink(target);
        else
            qWarning("dial: no page router for %s", qPrintable(target));
    } else if (jump) {
        jump(target, kind, QString());
    } else {
        qWarning("dial: no page router for %s", qPrintable(target));
    }
}
