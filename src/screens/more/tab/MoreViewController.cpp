/*
 * Turns the client configuration's switches into a grouped menu and sends a tapped row to an
 * opener, which pushes, presents or calls up a screen. viewDidLoad has to come first: it reads the
 * switches into moreInfoDict_ and creates the menu with its callbacks. viewWillAppear then lays
 * the bar buttons, tries the ad strip and rebuilds the sections, so account changes show on
 * return. A tap runs from the table through didSelectRow and selectRow to the opener. The head
 * photo goes from action sheet to picker to a background save, and ends in userHeadImg_, which the
 * card cell reads when it is built.
 */
#include "screens/more/tab/MoreViewController.h"

#include "app/kit/MenuTable.h"
#include "app/kit/RowActions.h"
#include "app/kit/ScreenWork.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/SignInSession.h"
#include "app/shell/ProcessScreens.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/MoreCellView.h"
#include "app/views/PavoAdView.h"
#include "app/views/WebsiteViewController.h"
#include "core/AdListInfoCenter.h"
#include "core/PavoCommonFun.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/common/ScreenLinks.h"
#include "screens/more/display/DisplayNumberViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/service/CustomerService.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/UserHeadStore.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

#include <QFontMetricsF>

using Resources::localized;
using namespace MoreMenuFlow;

namespace {

// Object names by which markOf finds a picture again on a reused cell. They must differ, or the
// second mark would get hold of the first one's view.
const QString kNewMark = QStringLiteral("moreNewMark");
const QString kCheckInMark = QStringLiteral("moreCheckInMark");

// A missing key at either level gives an empty string, so callers need no check of their own.
QString softwareName()
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

// A picture the screen lays on a reused cell: made once per cell, shown or hidden by row.
ui::ImageView* markOf(MoreCellView* cell, const QString& name, const QString& image, const QRectF& frame)
{
    // The image is set only at creation, so a name has to go with the same image on later calls.
    auto* mark = cell->contentView()->findChild<ui::ImageView*>(name);
    if (!mark) {
        mark = new ui::ImageView(cell->contentView());
        mark->setObjectName(name);
        mark->setImage(ui::Image::named(image));
    }
    // Set on reuse too: the check-in mark's x depends on the title of the row the cell shows now.
    mark->setFrame(frame);
    return mark;
}

} // namespace

// The menu's look: the account card 120 points high, the other rows 40, thin gaps between
// the sections.
class MoreViewController::Menu : public MenuTable {
public:
    Menu(ui::TableView* table, MoreViewController& owner) : MenuTable(table), owner_(owner) {}

    // True only when the very first row is the account card; a menu with no sections, or an empty
    // first section, gives false before anything is dereferenced.
    bool hasCard() const
    {
        return !sections().isEmpty() && !sections().first()->child().isEmpty() &&
               sections().first()->child().first()->tag() == kAccountCardRow;
    }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override
    {
        const Row row = rowAt(indexPath);
        // A path without a row goes to the base class as well, so the tag is read only from a row
        // that exists.
        if (!row || row->tag() != kAccountCardRow)
            return MenuTable::cellForRowAtIndexPath(table, indexPath);
        auto* card = dynamic_cast<UserInfoHeadView*>(
            table->dequeueReusableCellWithIdentifier(QString::fromLatin1(UserInfoHeadView::kReuseIdentifier)));
        // Null when the table has no card to reuse. The touch handler is added only here, because
        // adding it on reuse would open the photo sheet more than once for one touch.
        if (!card) {
            card = new UserInfoHeadView;
            card->headEditControl()->addTarget(ui::ControlEvent::TouchDown, [owner = &owner_](QWidget*) {
                owner->changedHead();
            });
        }
        card->createValue(softwareName());
        // Comes from the controller's cached photo, so building a cell reads no file.
        card->setHeadImageIcon(owner_.userHeadImg());
        return card;
    }
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) override
    {
        // Looks at the section, not the row: while the card leads section 0, any other row there
        // would be 120 high too, so the card needs a section to itself.
        return indexPath.section == 0 && hasCard() ? kCardRowHeight : kRowHeight;
    }
    double heightForHeaderInSection(ui::TableView*, int) override { return 10; }
    double heightForFooterInSection(ui::TableView*, int) override { return 10; }

private:
    // A plain reference will do, as the controller owns this object through menu_ and so outlives
    // it.
    MoreViewController& owner_;
};

std::shared_ptr<MoreViewController> MoreViewController::sharedPointer()
{
    return ProcessScreens::screen<MoreViewController>();
}

MoreViewController::MoreViewController()
{
    ViewController::setTitle(localized("Tabbar_title_more"));
}

MoreViewController::~MoreViewController() = default;

MenuTable* MoreViewController::menu() const { return menu_.get(); }

QImage MoreViewController::createUserHead(const QString& accountId) { return UserHeadStore::createUserHead(accountId); }

// Null before the layout is bound, and also when the first row is an ordinary menu cell, since the
// cast then fails. Callers have to check.
UserInfoHeadView* MoreViewController::headerCell() const
{
    return moreTableView_ ? dynamic_cast<UserInfoHeadView*>(moreTableView_->cellForRowAtIndexPath({0, 0})) : nullptr;
}

// viewDidLoad uses the table without a null check, so this binding has to be done before it runs.
void MoreViewController::bindLayout(ui::LayoutBindings& b) { b.outlet("moreTableView", moreTableView_); }

void MoreViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The only place the switches are read. The bar buttons, the menu and the invitation text work
    // from this copy, so a configuration that changes later has no effect on them until the view
    // loads again.
    moreInfoDict_ = SignInSession::clientConfigurationWithKey(QStringLiteral("ios_function_more"));
    viewProps()->setBackgroundColor(style::formBackground.color());
    moreTableView_->setBackgroundColor(Qt::transparent);
    moreTableView_->setSeparatorColor(style::tableSeparator.color());
    menu_ = std::make_unique<Menu>(moreTableView_, *this);
    // Both marks are set for whichever row is shown, not just for their own two: a cell reused
    // from the offers row would otherwise carry its mark onto another row.
    menu_->willShowRow = [](MoreCellView* cell, const MoreRowNode& row) {
        markOf(cell, kNewMark, QStringLiteral("more_new.png"), QRectF(85, 9, 18, 13))
            ->setHidden(row.tag() != kOffersRow || !offersNewMark(Clock::shared().now()));
        // Puts the check-in picture just after the title: a title 64 points wide places it at x =
        // 64 + 18 = 82. Without a label the width counts as 0 and the picture stands at x 18.
        const double titleWidth = cell->textLable()
                                      ? QFontMetricsF(cell->textLable()->font()).horizontalAdvance(row.mainTitle())
                                      : 0;
        markOf(cell, kCheckInMark, QStringLiteral("checkin_hongbao.png"), QRectF(titleWidth + 18, 10, 40, 21))
            ->setHidden(row.tag() != kCheckInRow);
    };
    menu_->didSelectRow = [this](const MoreRowNode& row) { selectRow(row.tag()); };
}

void MoreViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(false);
    placeBarButtons();
    placeAdStrip();
    // Reads the account, its photo and the help address afresh, which is how a sign-in or sign-out
    // made elsewhere reaches the menu.
    buildDataModel();
}

void MoreViewController::placeBarButtons()
{
    // Inside a tab bar the item in use belongs to the tab controller, not to this screen. Both
    // sides are emptied first, so a button whose switch is off does not linger from an earlier
    // setup.
    ui::NavigationItem& item = tabBarController() ? tabBarController()->navigationItem() : navigationItem();
    item.setLeftBarButtonItem(nullptr);
    item.setRightBarButtonItem(nullptr);
    // Needs the switch and the screen together, since a button without the screen would do nothing
    // when pressed.
    if (isOn(moreInfoDict_, kNoticeSwitch) && ScreenCatalogue::has(links::messageCentre)) {
        // The dot stands over the button's right edge (at x 38 of a 40-point button); a view
        // draws nothing outside its own frame, so the button and its dot share a holder that
        // the bar carries, the dot placed as in the button's own coordinates.
        constexpr QRectF kButton(0, 0, 40, 20);
        constexpr QRectF kDot(38, 2, 9, 9);
        // QRectF::right() is x plus width, so the holder is 38 + 9 = 47 points wide and takes in
        // the whole dot, 7 points beyond the button's edge.
        auto* holder = new ui::View(QRectF(0, 10, kDot.right(), kButton.height()));
        holder->setBackgroundColor(ui::clearColor());
        noticeButton_ = PavoCommonFun::createCustomButtonText(QStringLiteral("公告"), ui::Image(), ui::Image());
        noticeButton_->setFrame(kButton);
        noticeButton_->setObjectName(QStringLiteral("moreNoticeButton"));
        noticeButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { displaySysMessage(); });
        holder->addSubview(noticeButton_);
        // Created after the button has been added, so it is stacked above the button where the two
        // overlap.
        noticeDot_ = new ui::ImageView(kDot, holder);
        noticeDot_->setImage(ui::Image::named(QStringLiteral("more_message_tip.png")));
        // The unread state is read while the button is being built, so the dot is brought up to
        // date when the tab next appears, not in between.
        noticeDot_->setHidden(!hasUnreadMessage());
        item.setLeftBarButtonItem(holder);
    }
    if (isOn(moreInfoDict_, kServiceCallSwitch)) {
        serviceButton_ = PavoCommonFun::createCustomButtonText(QStringLiteral("客服"), ui::Image(), ui::Image());
        serviceButton_->setFrame(QRectF(0, 10, 40, 20));
        serviceButton_->setObjectName(QStringLiteral("moreServiceButton"));
        serviceButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { callCustomerService(); });
        item.setRightBarButtonItem(serviceButton_);
    }
    item.setTitleView(CustomNavigationController::createTitleView(localized("Tabbar_title_more")));
}

void MoreViewController::placeAdStrip()
{
    // Placed once it has something to show, then kept.
    if (adStrip_)
        return;
    const auto ads = AdListInfoCenter::adInfoListWithType(QString::fromLatin1(kAdSlot));
    // Only the first ad is looked at. If it is missing or has no picture address the strip stays
    // unset, and the next appearance tries again.
    if (!ads || ads->data.isEmpty() || !ads->data.first() || ads->data.first()->adImgUrl.isEmpty())
        return;
    adStrip_ = new PavoAdView(QRectF(0, 0, moreTableView_->frame().width(), kAdStripHeight), QString::fromLatin1(kAdSlot));
    adStrip_->setBackgroundColor(Qt::transparent);
    moreTableView_->setTableFooterView(adStrip_);
}

bool MoreViewController::rowScreenAvailable(int tag)
{
    // A new row that opens a screen needs its case here. Left to the default it would show even
    // where the screen is absent, and a tap would end in push with a null screen.
    switch (tag) {
    case kOffersRow:
        return ScreenCatalogue::has(links::offers);
    case kBalanceRow:
        return ScreenCatalogue::has(links::balance);
    case kDisplayNumberRow:
        return ScreenCatalogue::has<DisplayNumberViewController>();
    case kAccountCardRow:
        return ScreenCatalogue::has(links::personalCentre);
    case kSetupRow:
        return ScreenCatalogue::has<SetupViewController>();
    case kHelpRow:
        return ScreenCatalogue::has<HelpCenterViewController>();
    case kCheckInRow:
        return ScreenCatalogue::has(links::checkIn);
    case kActivitiesRow:
        return ScreenCatalogue::has(links::latestActivities);
    default:
        return true;  // the rows that open no screen of their own
    }
}

bool MoreViewController::rowAvailable(int tag) const
{
    // With a help address set the row opens a web page, so it can show even when the help screen
    // itself is unavailable. displayHelpCenterViewController makes the same test, and the two have
    // to stay in step.
    if (tag == kHelpRow && !settings::helpWebUrl.value().isEmpty())
        return true;  // the server's help page
    return rowScreenAvailable(tag);
}

void MoreViewController::buildDataModel()
{
    const QString account = settings::accountId.value();
    // Without an account the photo becomes null, which drops the picture of the account signed in
    // before.
    userHeadImg_ = account.isEmpty() ? QImage() : createUserHead(account);
    QList<MenuTable::Section> sections;
    for (const MoreMenuFlow::Section& s :
         MoreMenuFlow::model(moreInfoDict_, account, [this](int tag) { return rowAvailable(tag); })) {
        QList<MenuTable::Row> rows;
        for (const MoreMenuFlow::Row& r : s)
            rows << MenuTable::row(r.tag, r.title);
        sections << MenuTable::section(QString(), rows);
    }
    // The menu exists only after viewDidLoad. A call before that still refreshes the photo, but
    // the sections built here are dropped.
    if (menu_)
        menu_->setSections(sections);
}

void MoreViewController::selectRow(int tag)
{
    // The entries hold member pointers and no instance, so one static table serves any object and
    // the screen is handed over at the call. A row added to the menu needs an entry here to reach
    // its opener.
    static const RowAction<MoreViewController> actions[] = {
        {kOffersRow, "More_click_favorible", &MoreViewController::displayFavourableInfoViewController},
        {kBalanceRow, "More_click_queryBalance", &MoreViewController::displayQueryBalanceViewController},
        {kDisplayNumberRow, nullptr, &MoreViewController::displayNumber},
        {kAccountCardRow, "More_click_personalCenter", &MoreViewController::displayPersonalCenterViewController},
        {kSetupRow, "More_click_setup", &MoreViewController::displaySetupViewController},
        {kHelpRow, nullptr, &MoreViewController::displayHelpCenterViewController},
        {kCheckInRow, "CheckIn_click_moreEnterance", &MoreViewController::displaySignViewController},
        {kInviteRow, nullptr, &MoreViewController::displayRecommend},
        {kActivitiesRow, nullptr, &MoreViewController::displayLastedActivityViewController},
    };
    runRowAction(*this, actions, tag);
}

// ---- openers ----

void MoreViewController::push(const std::shared_ptr<ui::ViewController>& screen)
{
    // Openers pass on whatever the catalogue made without checking it: a null screen, or no
    // navigation controller, makes this do nothing.
    ui::NavigationController* nav = navigationController();
    if (!screen || !nav)
        return;
    // Done before the push and without animation, so the bar is already in place when the new
    // screen slides in.
    nav->setNavigationBarHidden(false, false);
    nav->pushViewController(screen, true);
}

// Modal screens go over the tab controller when there is one, so that they cover the tab bar as
// well; otherwise this screen presents them.
ui::ViewController* MoreViewController::presenter()
{
    ui::ViewController* tabs = tabBarController();
    return tabs ? tabs : this;
}

void MoreViewController::displayQueryBalanceViewController()
{
    push(ScreenCatalogue::make(links::balance));
}

void MoreViewController::displayFeedBackViewController()
{
    push(ScreenCatalogue::make<FeedbackViewController>());
}

void MoreViewController::displayPersonalCenterViewController()
{
    push(ScreenCatalogue::make(links::personalCentre));
}

void MoreViewController::displaySetupViewController()
{
    push(ScreenCatalogue::make<SetupViewController>());
}

void MoreViewController::displayFavourableInfoViewController()
{
    // Comes before the push and does not depend on it, so it runs even when no offers screen could
    // be made.
    offersOpened();
    push(ScreenCatalogue::make(links::offers));
}

void MoreViewController::displayNumber()
{
    push(ScreenCatalogue::make<DisplayNumberViewController>());
}

void MoreViewController::displayHelpCenterViewController()
{
    const QString url = settings::helpWebUrl.value();
    // Read at the tap, not when the menu was built, so an address set in between decides which
    // help page opens.
    if (url.isEmpty()) {
        push(std::make_shared<HelpCenterViewController>());
        return;
    }
    auto web = std::make_shared<WebsiteViewController>();
    web->setTitle(localized("HelpCenter"), url);
    push(web);
}

void MoreViewController::displayLastedActivityViewController()
{
    // The list has no title of its own: its bar says what the row said.
    std::shared_ptr<ui::ViewController> list = ScreenCatalogue::make(links::latestActivities);
    // push accepts a null screen, but setTitle would dereference it, so the check belongs here.
    if (list)
        list->setTitle(QString::fromUtf8(MoreMenuFlow::kActivitiesTitle));
    push(list);
}

void MoreViewController::displaySysMessage()
{
    Analytics::event(QStringLiteral("More_click_sysmessage"));
    push(ScreenCatalogue::make(links::messageCentre));
}

void MoreViewController::displaySignViewController()
{
    // Jumps by page code through the catalogue instead of using push, so push's null checks and
    // its showing of the bar do not apply on this path.
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::checkIn), 0, QString());
}

// With an empty list the composer opens without recipients, and the user fills them in.
void MoreViewController::displayRecommend() { showMessageSendViewWithPhoneList({}); }

void MoreViewController::callCustomerService()
{
    ui::ViewController* tabs = tabBarController();
    CustomerService::showSheet(tabs ? tabs->view() : view(), softwareName());
}

void MoreViewController::showMessageSendViewWithPhoneList(const QStringList& recipients)
{
    // Where the device cannot send texts an alert explains it and no composer is made.
    if (!ui::MessageComposeViewController::canSendText()) {
        auto* alert = new ui::AlertView(QString(), localized("contact_send_message_err"), nullptr,
                                        localized("contact_send_message_button"));
        alert->show();
        return;
    }
    auto composer = std::make_shared<ui::MessageComposeViewController>();
    composer->setMessageComposeDelegate(this);
    composer->setRecipients(recipients);
    // With the invitation switch off the composer still opens, but with an empty text.
    composer->setBody(isOn(moreInfoDict_, kInviteSwitch) ? settings::shareTextSms.value() : QString());
    composer->setBarTintColor(style::accent.color());
    presenter()->presentViewController(composer, true);
}

void MoreViewController::messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                                         ui::MessageComposeResult)
{
    // The result is not looked at: the composer closes however it ended.
    controller->dismissViewController(true);
}

// ---- the head photo ----

void MoreViewController::changedHead()
{
    // The camera button is listed only where there is a camera, so the photo library's position in
    // the sheet varies.
    QStringList buttons;
    if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerController::SourceType::Camera))
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("选取照片");
    auto* sheet = new ui::ActionSheet(QString(), nullptr, QStringLiteral("取消"), QString(), buttons);
    sheet->setTag(kHeadSheetTag);
    sheet->setOnClick([this, sheet = QPointer<ui::ActionSheet>(sheet)](int index) {
        // The QPointer turns null if the sheet is destroyed first, so its buttons are not read
        // after that. Cancel ends here as well.
        if (!sheet || index == sheet->cancelButtonIndex())
            return;
        // Chosen by title, not by index, because without a camera the library button moves up one
        // place.
        chooseHead(sheet->buttonTitleAtIndex(index) == QStringLiteral("拍照") ? ui::ImagePickerController::SourceType::Camera
                                                                              : ui::ImagePickerController::SourceType::PhotoLibrary);
    });
    ui::ViewController* tabs = tabBarController();
    sheet->showInView(tabs ? tabs->view() : view());
}

// The chosen picture comes back through imagePickerControllerDidFinishPickingImage, which saves
// it; a cancel only closes the picker.
void MoreViewController::chooseHead(ui::ImagePickerController::SourceType source)
{
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(this);
    presenter()->presentViewController(picker, true);
}

void MoreViewController::saveUserHead(const QImage& image)
{
    // Taken once before the work starts, so the photo goes to the account that chose it even if
    // another signs in meanwhile.
    const QString account = settings::accountId.value();
    if (image.isNull() || account.isEmpty())
        return;
    // The background step captures copies of the image and the account, not this, so it touches no
    // member off the main thread. The screen is handed over as a weak pointer, which does not keep
    // it alive and is empty unless a shared_ptr owns the screen.
    ScreenWork::run<QImage>(
        weak_from_this(),
        [image, account](const ScreenWork::Progress&) {
            // Reads the file back instead of returning the picked image, so the card shows the
            // same squared, scaled picture that buildDataModel will load later. A null image
            // stands for failure in either step.
            return UserHeadStore::saveUserHead(image, account) ? UserHeadStore::createUserHead(account) : QImage();
        },
        {},
        [this, account](QImage stored) {
            // Stored for an account that has signed out since: not this card's photo.
            if (stored.isNull() || account != settings::accountId.value())
                return;
            // Set before looking for the card: if no card is there now, one built later still gets
            // the new photo from this member.
            userHeadImg_ = std::move(stored);
            if (UserInfoHeadView* card = headerCell())
                card->setHeadImageIcon(userHeadImg_);
        });
}

void MoreViewController::imagePickerControllerDidFinishPickingImage(ui::ImagePickerController* picker, const QImage& image)
{
    // Only starts the save, which holds its own copy of the image, so closing the picker neither
    // waits for the write nor takes the picture away from it.
    saveUserHead(image);
    picker->dismissViewController(true);
}

void MoreViewController::imagePickerControllerDidCancel(ui::ImagePickerController* picker)
{
    picker->dismissViewController(true);
}
