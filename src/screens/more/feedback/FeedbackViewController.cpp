/*
 * Drives the feedback chat from loading to posting. viewDidLoad builds the table, the refresh
 * header, the send bar and the service client, and viewDidAppear then asks for a fetch through the
 * header. Such a fetch goes from the header's trigger to sync(), comes back in feedbackDidFetch,
 * which rebuilds the entries and their measured sizes, and ends a second later when reloading_
 * drops. Sending takes a shorter way: post(), feedbackDidPost, then sync() directly. reloading_
 * keeps refresh() from starting a second fetch, and shouldScrollToBottom_ carries over from the
 * sending to the fetch that follows it.
 */
#include "screens/more/feedback/FeedbackViewController.h"

#include "app/shell/SignInSession.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/more/feedback/FeedbackConversationCell.h"
#include "screens/more/feedback/FeedbackFlow.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"
#include "ui/TextView.h"

#include <QShortcut>

using namespace ui;
using Resources::localized;

namespace {
// How long a fetch's failure stays over the list.
constexpr double kFetchErrorSeconds = 2.0;
} // namespace

FeedbackViewController::FeedbackViewController() {}

FeedbackViewController::~FeedbackViewController() = default;

// The setup methods use these three views without a null check, so the layout has to carry all
// three names.
void FeedbackViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("mTableView", mTableView_);
    b.outlet("mToolBar", mToolBar_);
    b.outlet("mContactView", mContactView_);
}

void FeedbackViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setBackgroundColor();
    setupTableView();

    // Read after setupTableView, which may have enlarged the list. The header is as tall as the
    // list and starts at minus that height: a list 372 high gives a header from -372 to 0, just
    // above the first row and out of sight until a pull.
    const QRectF list = mTableView_->frame();
    refreshHeader_ = new PullRefreshHeaderView(QRectF(0, -list.height(), list.width(), list.height()), this);
    refreshHeader_->attachTo(mTableView_);
    refreshHeader_->refreshLastUpdatedDate();

    setupToolbar();
    setupTextField();
    setFeedbackClient();
    // From here on the table can call back into this screen. The scroll callbacks use
    // refreshHeader_ unchecked, so the header has to exist before the delegate is set.
    mTableView_->setDataSource(this);
    mTableView_->setDelegate(this);
    mTableView_->setAlwaysBounceVertical(true);
    mTableView_->setSeparatorStyle(SeparatorStyle::None);
    updateTableView();

    // F5 refreshes as a pull does, while the screen is up.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), view());
    // The key works wherever the focus is in the window, the text field included. That also covers
    // times when another screen lies on top, hence the isVisible() test.
    f5->setContext(Qt::WindowShortcut);
    QObject::connect(f5, &QShortcut::activated, this, [this] {
        if (isVisible())
            refresh();
    });

    shouldScrollToBottom_ = true;
    setTitle(localized("Feedback"));
}

void FeedbackViewController::setBackgroundColor()
{
    mTableView_->setBackgroundPattern(Image::named(QStringLiteral("messages_tableview_background")));
    mToolBar_->setBackgroundColor(style::screens::feedback::toolBar);
    if (mContactView_)
        mContactView_->setBackgroundColor(style::screens::feedback::contactStrip);
}

void FeedbackViewController::setupTableView()
{
    // True means the contact row has been shown before, so the row is taken out, not put in.
    if (settings::feedbackShowContactView.value()) {
        // Shown on the first display only: the list takes its room.
        const QRectF row = mContactView_->frame();
        const QRectF list = mTableView_->frame();
        viewOf(mContactView_)->removeFromSuperview();
        // Cleared so that feedbackContactDidSave and contactView() see that there is no row.
        mContactView_ = nullptr;
        // The top moves up to the row's and the bottom stays. With the row at y 0 and a list from
        // 44 to 372, the new list starts at 0 and is 372 high.
        mTableView_->setFrame(QRectF(list.x(), row.y(), list.width(), list.bottom() - row.y()));
        return;
    }
    if (auto* label = dynamic_cast<Label*>(mContactView_->viewWithTag(kContactLabelTag)))
        label->setText(localized("Your contact information"));
    // Stored as soon as the row is set up, tapped or not, so the next load takes the branch above.
    settings::feedbackShowContactView.setValue(true);
    // A tap on the row opens the service's contact screen.
    auto* tap = new Button(mContactView_->bounds(), ButtonType::Custom, mContactView_);
    tap->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { handleSingleTap(); });
}

void FeedbackViewController::setupToolbar()
{
    sendButton_ = new Button(QRectF(256, 7, 57, 30), ButtonType::Custom, mToolBar_);
    sendButton_->setTitle(localized("Send"));
    sendButton_->setTitleFont(Font::system(style::typeDetail));
    sendButton_->setTitleColor(Qt::white);
    sendButton_->setBackgroundImage(Image::named(QStringLiteral("send.png")));
    sendButton_->setBackgroundImage(Image::named(QStringLiteral("send_selected.png")), StateHighlighted);
    sendButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { sendFeedback(); });
}

void FeedbackViewController::setupTextField()
{
    // The 74 leaves room for the send button at x 256: on a bar 320 wide the field is 246 wide and
    // ends at 252, 4 before the button.
    mTextField_ = new TextField(QRectF(6, 7, mToolBar_->bounds().width() - 74, 30), mToolBar_);
    mTextField_->setBackgroundColor(Qt::white);
    mTextField_->setBorderStyle(BorderStyle::Line);
    mTextField_->setFont(Font::system(style::typeDetail));
    mTextField_->setTextAlignment(TextAlignment::Left);
    mTextField_->setTextMargins(5, 0, 0, 0);
    mTextField_->setDelegate(this);
}

// The service object is shared, so its address, key and delegate are set at each load of this
// screen, before the first sync(). The entries it already holds are taken at once, so the list can
// be drawn before a fetch ends.
void FeedbackViewController::setFeedbackClient()
{
    mFeedbackData_.clear();
    feedbackClient_ = &FeedbackService::shared();
    feedbackClient_->setServiceURL(QUrl(settings::feedbackUrl.value()));
    feedbackClient_->setAppKey(SignInSession::clientConfigurationWithKey(QStringLiteral("ios_share_info"))
                                   .value(QStringLiteral("ios_share_app_key"))
                                   .toString());
    feedbackClient_->setDelegate(this);
    mFeedbackData_ = feedbackClient_->topicAndReplies();
}

void FeedbackViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    refresh();
}

// Goes through the header and not straight to sync(), so that F5 and an appearance show the same
// loading state as a pull and arrive in pullRefreshHeaderDidTriggerRefresh.
void FeedbackViewController::refresh()
{
    if (reloading_)
        return;
    refreshHeader_->startLoading();
}

// ---- fetching ----

void FeedbackViewController::pullRefreshHeaderDidTriggerRefresh(PullRefreshHeaderView*)
{
    // A fetch started through the header leaves the reader's place in the list alone; sending sets
    // the flag again.
    shouldScrollToBottom_ = false;
    reloadTableViewDataSource();
}

bool FeedbackViewController::pullRefreshHeaderDataSourceIsLoading(PullRefreshHeaderView*) { return reloading_; }

QDateTime FeedbackViewController::pullRefreshHeaderDataSourceLastUpdated(PullRefreshHeaderView*)
{
    return Clock::shared().now();
}

void FeedbackViewController::reloadTableViewDataSource()
{
    reloading_ = true;
    feedbackClient_->sync();
}

// Ends both kinds of fetch, the header's and the one after a post. On an error the old entries
// stay and the message is laid over them; the header is closed either way.
void FeedbackViewController::feedbackDidFetch(const QString& error)
{
    if (error.isEmpty())
        updateTableView();
    else
        ProgressHUD::showHUDAddedTo(view(), false, QString(), false)->showError(error, kFetchErrorSeconds);
    if (shouldScrollToBottom_)
        scrollToBottom();
    // The timer can fire after the screen is gone. life_ dies with the screen, so lock() then
    // yields null and the captured this is not touched.
    std::weak_ptr<int> alive = life_;
    // reloading_ stays true during the delay after a header fetch, so F5 pressed 400 ms after the
    // result still does nothing.
    Scheduler::shared().after(FeedbackFlow::kDoneLoadingDelayMs, [this, alive] {
        if (alive.lock())
            doneLoadingTableViewData();
    });
}

void FeedbackViewController::doneLoadingTableViewData()
{
    reloading_ = false;
    refreshHeader_->dataSourceDidFinishedLoading(mTableView_);
}

// Keeps textSizes_ in step with mFeedbackData_: entry i has its size at index i. Both are rebuilt
// before reloadData(), because the row heights and the cells read the sizes by row.
void FeedbackViewController::updateTableView()
{
    mFeedbackData_ = feedbackClient_->topicAndReplies();
    textSizes_.clear();
    for (const QVariantMap& entry : std::as_const(mFeedbackData_))
        textSizes_ << FeedbackConversationCell::textSizeFor(entry.value(QStringLiteral("content")).toString());
    if (!mFeedbackData_.isEmpty())
        mTableView_->reloadData();
}

void FeedbackViewController::scrollToBottom()
{
    const int rows = int(mFeedbackData_.size());
    if (rows < 2)
        return;
    // Rows count from zero, so 5 entries scroll to row 4.
    mTableView_->scrollToRowAtIndexPath(IndexPath{0, rows - 1}, ScrollPosition::Top, true);
}

// ---- posting ----

void FeedbackViewController::sendFeedback()
{
    // Logged ahead of the checks, so a tap with an empty field counts too.
    Analytics::event(QStringLiteral("FeedBack_SendClick_btn"));
    const QString text = mTextField_->text();
    if (text.isEmpty())
        return;
    // A second tap while the message is on its way sends nothing.
    if (!feedbackClient_->post(FeedbackFlow::message(text)))
        return;
    mTextField_->resignFirstResponder();
    // Set for the fetch that follows the post, so the list moves down to the new message. The
    // field is emptied later, in updateTextField, once the service reports success.
    shouldScrollToBottom_ = true;
}

void FeedbackViewController::feedbackDidPost(const QString& error) { updateTextField(error); }

void FeedbackViewController::updateTextField(const QString& error)
{
    if (!error.isEmpty())
        return;  // the text stays for another try
    mTextField_->setText(QString());
    // Called directly and not through the header, whose trigger would clear shouldScrollToBottom_.
    feedbackClient_->sync();
}

bool FeedbackViewController::textFieldShouldReturn(TextField* field)
{
    // The editing ends; only the send button sends.
    field->resignFirstResponder();
    return true;
}

// ---- contact details ----

void FeedbackViewController::handleSingleTap()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto contact = std::make_shared<FeedbackContactViewController>();
    contact->setDelegate(this);
    // Called for its effect: the screen's view has to be built before textView() is filled below.
    contact->view();
    if (!mContactInfo_.isEmpty())
        contact->textView()->setText(mContactInfo_);
    nav->pushViewController(contact, true);
}

// Keeps the details in this object to fill the contact screen again and to label the row. An empty
// text leaves the earlier details standing.
void FeedbackViewController::feedbackContactDidSave(FeedbackContactViewController*, const QString& text)
{
    if (text.isEmpty())
        return;
    mContactInfo_ = text;
    if (mContactView_)
        if (auto* label = dynamic_cast<Label*>(mContactView_->viewWithTag(kContactLabelTag)))
            label->setText(FeedbackFlow::contactRowText(text));
}

// ---- table ----

int FeedbackViewController::numberOfRowsInSection(TableView*, int) { return int(mFeedbackData_.size()); }

TableViewCell* FeedbackViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    const QVariantMap& entry = mFeedbackData_[indexPath.row];
    const bool left = FeedbackFlow::isDevReply(entry);
    // Each side has its own reuse identifier, so a recycled cell already has the right side and
    // needs just new text.
    const QString identifier = QString::fromLatin1(left ? FeedbackConversationCell::kLeftIdentifier
                                                        : FeedbackConversationCell::kRightIdentifier);
    auto* cell = dynamic_cast<FeedbackConversationCell*>(table->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new FeedbackConversationCell(left ? FeedbackConversationCell::Side::Left : FeedbackConversationCell::Side::Right);
    cell->setEntry(entry.value(QStringLiteral("content")).toString(), entry.value(QStringLiteral("datetime")).toString(),
                   textSizes_.value(indexPath.row));
    return cell;
}

// Uses the same stored size that the cell is given, so row and bubble agree. value() returns a
// default size, not a crash, for a row not measured yet.
double FeedbackViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return FeedbackConversationCell::heightOfText(textSizes_.value(indexPath.row));
}

// The table reports scrolling to this screen as its delegate, so the header learns of a pull only
// by this forwarding.
void FeedbackViewController::scrollViewDidScroll(ScrollView* sv) { refreshHeader_->scrollViewDidScroll(sv); }

void FeedbackViewController::scrollViewDidEndDragging(ScrollView* sv, bool) { refreshHeader_->scrollViewDidEndDragging(sv); }
