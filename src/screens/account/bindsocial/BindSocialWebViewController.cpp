/*
 * Shows one switch row and runs the QQ binding behind it as a chain of callbacks. Turning the
 * switch on starts the sign-in; a login with a token asks for the user info, whose answer sends
 * the bind request, and the reply picks the success or the failure step. The settings hold the
 * bound state and the cells are drawn from them, so a change is stored first and the table
 * reloaded after. Failures end in onFailedForQQ, which only moves the switch.
 */
#include "screens/account/bindsocial/BindSocialWebViewController.h"

#include "app/views/MoreRowNode.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/account/bindsocial/BindSocialFlow.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "ui/AlertView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"

#include <QFontMetricsF>

using namespace ui;
using Resources::localized;

namespace {
const QColor kRowText = style::rowTitle.color();
constexpr double kTitleLeft = 10;  // where the cell puts its title
} // namespace

BindSocialWebViewController::BindSocialWebViewController()
    : bindRequest_(BindSocialFlow::kBindRequestType)
{
}

BindSocialWebViewController::~BindSocialWebViewController()
{
    // The sign-in was given this screen as its delegate, so it goes first, while the members its
    // callbacks use still exist.
    qq_.reset();
    // The box may hang on the navigation controller's view, which can outlast this screen, so it
    // has to be taken down here. The QPointer is null if the box is already deleted.
    if (hud_ && !hud_->isHiding())
        hud_->hide(false);
}

void BindSocialWebViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("bindSocialWebTableView", table_);
    b.outlet("tipLabel", tipLabel_);
}

void BindSocialWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    tipLabel_->setText(settings::bindSocialWebTip.value());
    tipLabel_->setFont(Font::system(style::typeCaption));
    tipLabel_->setTextColor(Qt::black);
    table_->setBackgroundColor(clearColor());
    table_->setScrollEnabled(false);
    // The model has to exist before reloadData, since the row counts and cells are read from it.
    buildBindSocialWebDataModel();
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
    setTitle(localized("bind_social_web"));
    addSwapFunction();
}

// Makes one section with one row. The row's tag is what cellForRowAtIndexPath and
// handleBindSocialWeb use to recognise the QQ row.
void BindSocialWebViewController::buildBindSocialWebDataModel()
{
    auto row = std::make_shared<MoreRowNode>();
    row->setTag(BindSocialFlow::kQQRowTag);
    row->setMainTitle(localized("bind_social_web_row_qq"));
    row->setImageName(QString(""));
    row->setSubTitle(QString(""));
    auto section = std::make_shared<MoreSectionNode>();
    section->setTitle(localized("bind_social_web_section_title"));
    section->setChild({row});
    model_ = {section};
}

// ---- table ----

int BindSocialWebViewController::numberOfSectionsInTableView(TableView*) { return int(model_.size()); }

int BindSocialWebViewController::numberOfRowsInSection(TableView*, int section)
{
    // A section past the end answers 0 rows; cellForRowAtIndexPath indexes the model without such
    // a check and relies on these counts.
    return section < model_.size() ? int(model_[section]->child().size()) : 0;
}

QString BindSocialWebViewController::titleForHeaderInSection(TableView*, int section)
{
    return section < model_.size() ? model_[section]->title() : QString();
}

double BindSocialWebViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return kRowHeight; }

TableViewCell* BindSocialWebViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const auto& node = model_[indexPath.section]->child()[indexPath.row];
    // The title alone, centred in the row (a subtitle cell would lift it over an empty subtitle).
    auto* cell = new TableViewCell(CellStyle::Default, QStringLiteral("BindCell"));
    cell->setBackgroundColor(Qt::white);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->textLabel()->setTextColor(kRowText);
    cell->textLabel()->setFont(Font::system(style::typeDetail));
    // The state comes from the stored flag and not from the old switch, so a reload after
    // storeBinding or forgetBinding is enough to update title, switch and nickname together.
    const bool bound = node->tag() == BindSocialFlow::kQQRowTag && settings::qqBindFlag.value();
    const QString title = BindSocialFlow::rowTitle(node->mainTitle(), bound);
    // The nickname after the title, never under it.
    const double x = std::max(60.0, kTitleLeft + QFontMetricsF(Font::system(style::typeDetail)).horizontalAdvance(title) + 4);
    // The label always ends at 240, ten before the switch at 250. A title 70 wide gives x = 10 +
    // 70 + 4 = 84 and a width of 156; one 30 wide would give 44, so the minimum of 60 applies and
    // the width is 180.
    auto* nick = new Label(QRectF(x, 11, 240 - x, 16), cell->contentView());
    nick->setBackgroundColor(clearColor());
    nick->setTextColor(kRowText);
    nick->setTextAlignment(TextAlignment::Left);
    nick->setFont(Font::system(style::typeDetail));
    auto* toggle = new Switch(QPointF(250, 6), cell->contentView());
    toggle->setTag(node->tag());
    // The lambda captures this very switch, so the handler reads the state of the one that was
    // flipped even after a reload has replaced qqSwitch_.
    toggle->addTarget(ControlEvent::ValueChanged, [this, toggle](QWidget*) { handleBindSocialWeb(toggle); });
    toggle->setOn(bound);
    cell->textLabel()->setText(title);
    nick->setText(bound ? settings::qqNickName.value() : QString());
    if (node->tag() == BindSocialFlow::kQQRowTag) {
        nickNameLabel_ = nick;
        qqSwitch_ = toggle;
    }
    return cell;
}

void BindSocialWebViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
}

Switch* BindSocialWebViewController::qqSwitch()
{
    // The row's cell is made anew at each reload (the old one goes later): the switch is the
    // one of the cell shown, not the first of that tag in the view tree.
    if (qqSwitch_)
        return qqSwitch_;
    // Before the view is loaded there is no tree to search, and the answer is null; callers have
    // to check for it.
    return isViewLoaded() ? dynamic_cast<Switch*>(viewProps()->viewWithTag(BindSocialFlow::kQQRowTag)) : nullptr;
}

// ---- the switch ----

void BindSocialWebViewController::handleBindSocialWeb(Switch* sender)
{
    if (sender->tag() != BindSocialFlow::kQQRowTag)
        return;
    if (!sender->isOn()) {
        // With qq_ null, a user-info answer that still comes in stops before the bind request. The
        // marks are cleared before the reload because the new cell reads them.
        qq_.reset();
        BindSocialFlow::forgetBinding();
        table_->reloadData();
        return;
    }
    Analytics::event(QStringLiteral("BindSocialWeb_click_openQQ"));
    // Each switch-on makes a new sign-in that replaces the last one. It has to stay in qq_ after
    // the login, since the open id and the token are read from it for the bind request.
    qq_ = std::make_unique<QQSignIn>(QQSignInFlow::config(), this, this);
    qq_->authorize(QQSignInFlow::bindPermissions());
}

QWidget* BindSocialWebViewController::hudHost()
{
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

void BindSocialWebViewController::alert(const QString& text)
{
    auto* a = new AlertView(QString(), text, nullptr, QString::fromUtf8(QQSignInFlow::kAlertButton));
    a->show();
}

// Runs a member step after the notice time, unless the screen is gone by then. The timer holds
// only a weak pointer to life_, which dies with the screen; lock() then fails and the captured
// this is not touched.
void BindSocialWebViewController::later(void (BindSocialWebViewController::*step)())
{
    std::weak_ptr<int> alive = life_;
    Scheduler::shared().after(BindSocialFlow::kAfterNoticeMs, [this, alive, step] {
        if (alive.lock())
            (this->*step)();
    });
}

void BindSocialWebViewController::qqSignInDidLogin()
{
    // A login that brings no token cannot be used for the bind request, so it ends like a failed
    // one.
    if (!qq_ || qq_->accessToken().isEmpty()) {
        alert(QString::fromUtf8(QQSignInFlow::kEmptyTokenText));
        onFailedForQQ();
        return;
    }
    qq_->getUserInfo();
    // This box stays up through both the user info and the bind request; receiveDataForThirdBind
    // turns it into the result notice.
    hud_ = ProgressHUD::showHUDAddedTo(hudHost(), true, localized("bind_social_web_qq_info"), true);
}

void BindSocialWebViewController::qqSignInDidNotLogin(bool cancelled)
{
    // The flag only picks the text: a cancelled and a failed sign-in both put the switch back.
    alert(QQSignInFlow::notLoggedInText(cancelled));
    onFailedForQQ();
}

void BindSocialWebViewController::qqSignInDidNotNetWork()
{
    alert(QString::fromUtf8(QQSignInFlow::kNoNetworkText));
    onFailedForQQ();
}

void BindSocialWebViewController::qqSignInGetUserInfoResponse(const QQUserInfoResponse& response)
{
    // A failed user-info answer does not stop the binding, because the request is built from the
    // open id and the token alone. If the nickname is still null then, storeBinding removes the
    // stored one.
    if (response.retCode == 0)
        qqNickName_ = QQSignInFlow::nicknameOf(response);
    if (!qq_)
        return;
    // No host view is passed here: the progress box is the screen's own hud_, and the reply
    // handler ends it.
    bindRequest_.send(nullptr, {{QStringLiteral("data"), QQSignInFlow::bindData(qq_->openId(), qq_->accessToken())}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) { receiveDataForThirdBind(reply); });
}

void BindSocialWebViewController::receiveDataForThirdBind(const ScreenRequest::Reply& reply)
{
    // A reply without "result" ends like a refusal: the box may not stay, nor the switch on.
    const bool bound = BindSocialFlow::isBound(reply.map);
    const ScreenRequest::Ending ending = ScreenRequest::endingOf(reply, BindSocialFlow::kNoticeSeconds);
    // The branch follows isBound, so result 28 shows a success notice although it is not 0. The
    // box can be gone by now; the follow-up step below runs either way.
    if (hud_) {
        if (bound)
            hud_->showSuccess(reply.reason, BindSocialFlow::kNoticeSeconds, ui::ProgressHUD::Stay::Named);
        else
            hud_->showError(ending.text, BindSocialFlow::kNoticeSeconds, ui::ProgressHUD::Stay::Named);
    }
    // The step waits 2000 ms, as long as the 2.0 s notice, so the row changes when the notice
    // ends.
    later(bound ? &BindSocialWebViewController::onSuccessForQQ : &BindSocialWebViewController::onFailedForQQ);
}

void BindSocialWebViewController::onSuccessForQQ()
{
    // Stored before the reload, because the new cell takes the flag and the nickname from the
    // settings.
    BindSocialFlow::storeBinding(qqNickName_);
    table_->reloadData();
}

void BindSocialWebViewController::onFailedForQQ()
{
    // The settings need no undoing, since a binding is stored only after the server has confirmed
    // it.
    if (Switch* s = qqSwitch())
        s->setOn(false, true);
}
