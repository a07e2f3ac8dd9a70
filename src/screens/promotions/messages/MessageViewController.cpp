/*
 * Shows the stored system messages as table rows and takes a tap on a message's button to its
 * target. initData() fills rows_ once, at load. The table callbacks then read rows_ by row number,
 * and a bubble row leads on to an index into rows_.bubbles(), from which bubbleView() and the
 * methods under it build the views on demand. A button carries its message's id, and
 * clickMessageBtn() finds the message again by that id. The ad carousel becomes the table header
 * at load if it is already visible, otherwise later through AdCarouselViewDataChanged().
 */
#include "screens/promotions/messages/MessageViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "core/SysMessageConnection.h"
#include "platform/Analytics.h"
#include "platform/Scheduler.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "screens/promotions/messages/ChatCustomCell.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessages, "pavo.messages")

using namespace ui;

namespace {

namespace pal = style::screens::messages;

} // namespace

MessageViewController::MessageViewController() {}

MessageViewController::~MessageViewController() = default;

void MessageViewController::bindLayout(LayoutBindings& bindings)
{
    // viewDidLoad() uses the table without a null check, so the layout has to be bound before it
    // runs.
    bindings.outlet("chatTableView", chatTableView_);
}

void MessageViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    chatTableView_->setBackgroundColor(clearColor());
    chatTableView_->setSeparatorStyle(SeparatorStyle::None);
    chatTableView_->setDataSource(this);
    chatTableView_->setDelegate(this);
    initData();

    adCarouselView_ = new AdCarouselView(QString::fromLatin1(kAdType), QRectF(0, 0, style::windowWidth, 60), 2, this);
    if (!adCarouselView_->isHidden()) {
        chatTableView_->setTableHeaderView(adCarouselView_);
    } else {
        // The carousel waits out of sight until an ad comes.
        carouselParking_ = new View(QRectF(0, 0, style::windowWidth, 60));
        carouselParking_->setHidden(true);
        viewProps()->addSubview(carouselParking_);
        carouselParking_->addSubview(adCarouselView_);
    }
    addSwapFunction();
    // The title is also kept as the screen's own: the stack makes its title label from it.
    ui::ViewController::setTitle(QString::fromUtf8(kTitle));
    setTitle(QString::fromUtf8(kTitle));
}

void MessageViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // Draws again from rows_ as loaded; the store is not read again here, so messages stored since
    // viewDidLoad() do not appear.
    chatTableView_->reloadData();
}

void MessageViewController::initData()
{
    // A read that gives no value counts as an empty list.
    rows_.load(SysMessageConnection::allSysMessage().value_or(SysMessageList{}));
    // Written once the screen has drawn: every message it shows is read.
    if (const QList<int> unread = rows_.unreadIds(); !unread.isEmpty())
        Scheduler::shared().after(0, [unread] {
            // The lambda holds its own copy of the ids and not the screen, so it can still run
            // once the screen is gone. A failed write is only logged.
            if (!SysMessageConnection::updateSysMessages(unread, true))
                qCWarning(lcMessages) << "the read flags of" << unread.size() << "messages were not stored";
        });
}

// ---- rows ----

int MessageViewController::numberOfRowsInSection(TableView*, int) { return int(rows_.rows().size()); }

double MessageViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // There is no range check: the row must come from the same rows_ that numberOfRowsInSection()
    // counted.
    return rows_.rows()[size_t(indexPath.row)].height;
}

TableViewCell* MessageViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    auto* cell = dynamic_cast<ChatCustomCell*>(table->dequeueReusableCellWithIdentifier(ChatCustomCell::kReuseIdentifier));
    if (!cell)
        cell = new ChatCustomCell;
    const MessageCentreRows::Row& row = rows_.rows()[size_t(indexPath.row)];
    // A reused cell still holds another row's views, so the content is set on every call.
    // row.bubble is an index into bubbles(), not a table row.
    cell->setContent(row.isDate ? dateView(row.date) : bubbleView(row.bubble));
    return cell;
}

QWidget* MessageViewController::dateView(const QDate& date)
{
    auto* holder = new View(QRectF(0, 0, style::windowWidth, MessageCentreRows::kDateRowHeight));
    auto* label = new Label(QRectF(135, 0, 50, 30), holder);
    label->setFont(Font::system(10));
    label->setTextColor(pal::date);
    label->setBackgroundColor(clearColor());
    label->setText(MessageCentreFlow::dateRowText(date));
    return holder;
}

QWidget* MessageViewController::bubbleView(int index)
{
    // Heights build on bubbleHeight(): at 200 the button runs from 210 to 250 and the container
    // ends at 300, which leaves 50 free below the button.
    const MessageCentreRows::Bubble& b = rows_.bubbles()[size_t(index)];
    const double width = MessageCentreRows::kContentWidth + 10;
    // Wide enough for the bubble at x 15 (views clip what they hold).
    auto* container = new View(QRectF(5, 0, 15 + width, b.bubbleHeight() + 100));
    auto* bubble = new ImageView(QRectF(15, 0, width, b.bubbleHeight()), container);
    bubble->setImage(Image::named(QStringLiteral("more_message_bubble.png")).stretchable(20, 14));
    // With an empty body the title strip is left out too, and assembleMessageAtIndex() returns a
    // bare view.
    if (!b.emptyBody) {
        // The title strip runs along the bubble's top, 10 left of and 5 above the content.
        auto* strip = new ImageView(QRectF(15, 0, width, b.titleHeight), container);
        strip->setImage(Image::named(QStringLiteral("more_message_bubble_title.png")));
        auto* title = new Label(QRectF(0, 0, width, b.titleHeight), strip);
        title->setText(b.title);
        title->setFont(MessageCentreRows::titleFont());
        title->setTextColor(pal::title);
        title->setTextAlignment(TextAlignment::Center);
        title->setNumberOfLines(0);
        title->setBackgroundColor(clearColor());
    }
    QWidget* content = assembleMessageAtIndex(index);
    container->addSubview(content);
    // Replaces the origin set in assembleMessageAtIndex() and keeps the size. The content starts
    // 10 right of the bubble's left edge and, being 10 narrower, ends level with its right edge.
    viewOf(content)->setFrame(QRectF(25, 5, viewOf(content)->frame().width(), viewOf(content)->frame().height()));
    auto* button = new Button(ButtonType::Custom, container);
    button->setFrame(QRectF(15, b.bubbleHeight() + 10, width, 40));
    button->setTitle(b.message->msg_buttonTitle());
    button->setTitleColor(Qt::white);
    button->setTitleFont(Font::system(style::typeTitle));
    button->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_normal.png")));
    button->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_down.png")), StateHighlighted);
    // The id stays right whatever the row number, and clickMessageBtn() looks the message up by
    // it.
    button->setTag(b.message->msg_msgId());
    button->addTarget(ControlEvent::TouchUpInside, [this](QWidget* sender) { clickMessageBtn(dynamic_cast<Button*>(sender)); });
    return container;
}

QWidget* MessageViewController::assembleMessageAtIndex(int index)
{
    const MessageCentreRows::Bubble& b = rows_.bubbles()[size_t(index)];
    auto* content = new View(QRectF(15, 1, MessageCentreRows::kContentWidth, b.contentHeight));
    if (b.emptyBody)
        return content;
    // The text starts 5 below the title's height inside the content, which itself sits 5 down in
    // the bubble: with a title 30 high, the text begins at 40.
    auto* label = new RichTextLabel(QRectF(0, b.titleHeight + 5, MessageCentreRows::kContentWidth, b.bodyHeight + 1), content);
    label->setNumberOfLines(0);
    creatAttributedLabel(index, label);
    return content;
}

void MessageViewController::creatAttributedLabel(int index, RichTextLabel* label)
{
    const MessageCentreRows::Bubble& b = rows_.bubbles()[size_t(index)];
    label->setNeedsDisplay();
    label->setFont(MessageCentreRows::bodyFont());
    label->setBackgroundColor(clearColor());
    // Body and pictures come ready from rows_, so nothing is parsed here. Passing this brings link
    // taps to attributedLabelShouldFollowLink().
    label->showServerText(b.body, b.images, this);
}

// ---- actions ----

bool MessageViewController::attributedLabelShouldFollowLink(RichTextLabel*, const RichTextLink& link)
{
    RichTextLabel::openServerLink(link.url);
    return false;
}

void MessageViewController::clickMessageBtn(Button* button)
{
    // Counted before the checks below, so a tap that finds no message is counted as well.
    Analytics::event(QString::fromLatin1(kButtonEvent));
    if (!button)
        return;
    const std::shared_ptr<SysMessageObj> message = rows_.messageWithId(button->tag());
    if (!message)
        return;
    // Outside opens a web address and ends here, CommonJump goes to the jump protocol handler, and
    // whatever is left is treated as a local page.
    const MessageCentreFlow::Target target = MessageCentreFlow::buttonTarget(*message);
    if (target.kind == MessageCentreFlow::Target::Kind::Outside) {
        RichTextLabel::openWebAddress(QUrl(target.text));
        return;
    }
    if (target.kind == MessageCentreFlow::Target::Kind::CommonJump)
        ScreenCatalogue::call(shell::handleCommonJumpProtocol, target.text);
    else
        ScreenCatalogue::call(shell::localPageJumpWithUrl, target.text, 0, QString());
}

void MessageViewController::AdCarouselViewDataChanged(AdCarouselView* carousel)
{
    // Once the header is set, later ad changes stop here and do not reload the table. A call made
    // while the carousel is still being constructed stops here too, as adCarouselView_ is not yet
    // assigned; viewDidLoad() then checks the carousel's visibility itself.
    if (carousel != adCarouselView_ || carousel->isHidden() || chatTableView_->tableHeaderView())
        return;
    chatTableView_->setTableHeaderView(carousel);
    // The rows on show move down under the new header.
    chatTableView_->reloadData();
}
