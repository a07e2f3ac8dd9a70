/*
 * Shows the display service's switches and keeps them in step with the server. The state comes
 * from the handed-over values or from a Search request, and redraw() turns it into the sections
 * that the table callbacks read. Moving a switch sends an operation, or first raises an alert
 * whose answer sends it; each reply ends in refreshView(), which redraws whether the change was
 * accepted or not. state_ changes on a successful reply or the handover, so it is what a refused
 * switch falls back to. Alerts share one handler and are told apart by their tags.
 */
#include "screens/more/display/DisplayPhoneViewController.h"

#include "app/shell/SignInSession.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"

using Resources::localized;

namespace {

using Kind = DisplayPhoneFlow::Row::Kind;

// Read from the client configuration at each call; a missing entry gives an empty name, and the
// header text is still built.
QString softwareName()
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

// The label is created as a child of `parent`, which is why the header and footer builders can
// ignore the returned pointer. Its clear background lets the table's own background show through.
ui::Label* paragraph(const QRectF& frame, const QString& text, QWidget* parent)
{
    auto* label = new ui::Label(frame, parent);
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setFont(ui::Font::system(style::typeDetail));
    label->setTextColor(Qt::black);
    label->setBackgroundColor(ui::clearColor());
    label->setText(text);
    return label;
}

} // namespace

DisplayPhoneViewController::DisplayPhoneViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("setup_display_phone"));
}

DisplayPhoneViewController::~DisplayPhoneViewController() = default;

void DisplayPhoneViewController::bindLayout(ui::LayoutBindings& b)
{
    // viewDidLoad() uses table_ without a null check, so this binding has to be made before the
    // view loads.
    b.outlet("table", table_);
}

void DisplayPhoneViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    table_->setRowHeight(kRowHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAllowsSelection(false);
    // The handed values count as a full state: any setter the caller skipped leaves its default,
    // status 0, flag 0 or a null validity. Nothing is written through remember() here, since no
    // reply has arrived, but the reminder is still considered.
    if (hasSearch_) {
        // The summary page's state, as the server gave it moments ago.
        state_ = handed_;
        redraw();
        considerRenewal();
        return;
    }
    // Until the answer arrives state_ is empty and the table has no sections.
    request(Operation::Search);
}

void DisplayPhoneViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

// ---- requests ----

void DisplayPhoneViewController::request(Operation op)
{
    request_.setProgressText(localized(DisplayPhoneFlow::progressKey(op)));
    QWidget* host = navigationController() ? navigationController()->view() : view();
    request_.send(host, {{"data", DisplayPhoneFlow::requestData(op)}},
                  [this, op](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                      // The operation travels with the callback because a refusal is handled
                      // differently for Open than for the others.
                      refreshView(op, reply, ending);
                  });
}

// Takes one of three paths: unreadable answer, success or refusal. Only success replaces state_;
// the other two redraw from the old one, which puts a moved switch back. After a failed first
// Search there is no old state, so the table stays empty. `ending` carries the notice out to the
// request.
void DisplayPhoneViewController::refreshView(Operation op, const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    if (!reply.hasResult) {
        // An answer that cannot be read changed nothing the page knows of.
        ending.text = QString::fromUtf8(DisplayPhoneFlow::kNetworkText);
        redraw();
        return;
    }
    if (reply.succeeded()) {
        state_ = DisplayPhoneFlow::stateFromReply(reply.map);
        // Has to run before considerRenewal(): with status 1 it clears the shown flag which that
        // method then reads.
        DisplayPhoneFlow::remember(*state_);
        ending.text = DisplayPhoneFlow::successText(reply.reason);
        redraw();
        considerRenewal();
        return;
    }
    ending.text = DisplayPhoneFlow::refusalText(reply.reason);
    // The switch that was moved goes back to what the server last said.
    redraw();
    // Result -1 on Open is answered with the balance alert instead of the notice, so the text and
    // its duration are emptied to keep both from appearing.
    if (op == Operation::Open && reply.result == -1) {
        ending.text.clear();
        ending.seconds = 0;
        showAlert(QString::fromUtf8(DisplayPhoneFlow::kBalanceText), kBalanceAlertTag);
    }
}

// Rebuilds the sections before reloading, since the table callbacks read sections_ and not state_.
// Cells are created anew with the row's value, so a switch the user moved does not keep its
// position.
void DisplayPhoneViewController::redraw()
{
    sections_ = state_ ? DisplayPhoneFlow::sections(*state_) : QList<DisplayPhoneFlow::Section>{};
    table_->reloadData();
}

void DisplayPhoneViewController::considerRenewal()
{
    const bool shown = PublicFunction::getLocalDataBoolen(QString::fromLatin1(DisplayPhoneFlow::kShowRenewStateFlag));
    if (!state_ || !DisplayPhoneFlow::renewalDue(*state_, Clock::shared().now().date(), shown))
        return;
    // Marked as shown before the alert is answered, so either answer counts. The flag stays set
    // until remember() sees status 1.
    PublicFunction::setLocalDataBoolen(true, QString::fromLatin1(DisplayPhoneFlow::kShowRenewStateFlag));
    showAlert(localized("renew_state"), kRenewAlertTag);
}

// ---- switches ----

ui::Switch* DisplayPhoneViewController::serviceSwitch()
{
    // Looked up by tag each time because a redraw creates new switches, so a kept pointer could go
    // stale. Gives null before there is a view or while the row is absent.
    return viewProps() ? dynamic_cast<ui::Switch*>(viewProps()->viewWithTag(DisplayPhoneFlow::kServiceSwitchTag)) : nullptr;
}

ui::Switch* DisplayPhoneViewController::renewalSwitch()
{
    // Also null while the table has its single section, as that one holds no renewal row.
    return viewProps() ? dynamic_cast<ui::Switch*>(viewProps()->viewWithTag(DisplayPhoneFlow::kRenewalSwitchTag)) : nullptr;
}

void DisplayPhoneViewController::clickQDSwitch(ui::Switch* sender)
{
    // isOn() is already the new position. With status 0 a move to on gives Open with confirmation;
    // with status 2 the same move sends Open at once.
    const DisplayPhoneFlow::ServiceMove move = DisplayPhoneFlow::serviceSwitchMoved(sender->isOn(), state_ ? state_->status : 0);
    if (!move.confirmFirst) {
        request(move.op);
        return;
    }
    // Nothing has been sent at this point: the switch stands at on while the alert asks, and
    // alertViewClickedButtonAtIndex() either sends Open or redraws it back.
    const QVariantMap more = SignInSession::clientConfigurationWithKey(QStringLiteral("ios_function_more"));
    showAlert(Resources::fillTemplate(localized(DisplayPhoneFlow::confirmationKey(more)),
                                      {QString::fromLatin1(DisplayPhoneFlow::kMonthlyPrice)}),
              kConfirmAlertTag);
}

void DisplayPhoneViewController::clickXFSwitch(ui::Switch* sender)
{
    request(DisplayPhoneFlow::renewalSwitchMoved(sender->isOn()));
}

void DisplayPhoneViewController::showAlert(const QString& message, int tag)
{
    // The "canner" button comes first and "good" second, so the handler treats index 1 as consent.
    ui::AlertView::showTagged(tag, QString(), message, this, localized("canner"), {localized("good")});
}

void DisplayPhoneViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    switch (alert->tag()) {
    case kConfirmAlertTag:
        if (buttonIndex == 1)
            request(Operation::Open);
        else
            redraw();  // the switch goes back off; nothing was sent
        break;
    // Declining needs no redraw here, unlike the confirmation, because no switch was moved to
    // raise this alert.
    case kRenewAlertTag:
        if (buttonIndex == 1)
            request(Operation::Open);
        break;
    case kBalanceAlertTag:
        if (buttonIndex == 1) {
            // Popping to the root can release the last owner of this page, so the local reference
            // keeps it alive until the method is done.
            const auto keep = shared_from_this();
            if (auto* nav = navigationController())
                nav->popToRootViewControllerAnimated(false);
        }
        break;
    default:
        break;
    }
}

// ---- table ----

int DisplayPhoneViewController::numberOfSectionsInTableView(ui::TableView*) { return int(sections_.size()); }

int DisplayPhoneViewController::numberOfRowsInSection(ui::TableView*, int section)
{
    return section >= 0 && section < sections_.size() ? int(sections_[section].rows.size()) : 0;
}

ui::TableViewCell* DisplayPhoneViewController::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    // No row has a subtitle: the title is centred in its row, beside its switch.
    auto* cell = new ui::TableViewCell(ui::CellStyle::Default);
    cell->setBackgroundColor(Qt::white);
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    // An index that no longer matches sections_ gets a blank cell rather than a read past the
    // list.
    if (indexPath.section >= sections_.size() || indexPath.row >= sections_[indexPath.section].rows.size())
        return cell;
    const DisplayPhoneFlow::Row& row = sections_[indexPath.section].rows[indexPath.row];
    cell->textLabel()->setFont(ui::Font::system(style::typeBody));
    cell->textLabel()->setText(row.title);
    switch (row.kind) {
    case Kind::Service:
    case Kind::Renewal: {
        auto* s = new ui::Switch(QPointF(240, 7));
        // The position is set before the target is attached, so drawing a state cannot send an
        // operation.
        s->setOn(row.on);
        if (row.kind == Kind::Service) {
            s->setTag(DisplayPhoneFlow::kServiceSwitchTag);
            s->addTarget(ui::ControlEvent::ValueChanged, [this, s](QWidget*) { clickQDSwitch(s); });
        } else {
            s->setTag(DisplayPhoneFlow::kRenewalSwitchTag);
            // Renewal can be changed only while the service is on.
            s->setEnabled(state_ && state_->status == 1);
            s->addTarget(ui::ControlEvent::ValueChanged, [this, s](QWidget*) { clickXFSwitch(s); });
        }
        cell->contentView()->addSubview(s);
        break;
    }
    case Kind::ValidTime: {
        auto* label = new ui::Label(QRectF(200, 10, 100, 20));
        label->setObjectName(QStringLiteral("validTime"));
        label->setFont(ui::Font::system(style::typeDetail));
        label->setBackgroundColor(ui::clearColor());
        label->setText(row.validTime);
        cell->contentView()->addSubview(label);
        break;
    }
    }
    return cell;
}

double DisplayPhoneViewController::heightForHeaderInSection(ui::TableView*, int section)
{
    return section == 0 ? kHeaderHeight : 0;
}

double DisplayPhoneViewController::heightForFooterInSection(ui::TableView*, int)
{
    // With three sections each one reserves 40, although only the renewal section has a footer
    // text. The frames in viewForFooterInSection() use the same 120 and 40 and have to change
    // along with these.
    return sections_.size() == 1 ? 120 : 40;
}

QWidget* DisplayPhoneViewController::viewForHeaderInSection(ui::TableView*, int section)
{
    if (section != 0)
        return nullptr;
    auto* header = new ui::View(QRectF(0, 0, 280, kHeaderHeight));
    header->setBackgroundColor(ui::clearColor());
    paragraph(QRectF(60, 0, 200, kHeaderHeight), Resources::fillTemplate(localized("display_phone_head_text"), {softwareName()}),
              header);
    return header;
}

QWidget* DisplayPhoneViewController::viewForFooterInSection(ui::TableView*, int section)
{
    if (section < 0 || section >= sections_.size() || sections_[section].footer.isEmpty())
        return nullptr;
    const bool single = sections_.size() == 1;
    auto* footer = new ui::View(QRectF(0, 0, 280, single ? 120 : 40));
    footer->setBackgroundColor(ui::clearColor());
    paragraph(single ? QRectF(15, 0, 294, 120) : QRectF(15, 0, 280, 40), sections_[section].footer, footer);
    return footer;
}
