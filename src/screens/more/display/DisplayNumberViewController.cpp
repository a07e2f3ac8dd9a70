/*
 * Shows what callees see as the caller's number, first from the stored status and then from the
 * server's reply to a query sent on loading. Successful replies pass through keep(), which holds
 * the status, renewal flag and validity that displayPhoneNumber() later hands to the switch page.
 * A notification observer feeds the same fields, so changes made on that page arrive here while
 * this one is covered. updateView() draws from openStatus_ and the account settings, and has to be
 * called after either changes.
 */
#include "screens/more/display/DisplayNumberViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using Resources::localized;

DisplayNumberViewController::DisplayNumberViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("setup_display_number"));
}

DisplayNumberViewController::~DisplayNumberViewController() = default;

void DisplayNumberViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("accountLab", accountLab_);
    b.outlet("phoneLab", phoneLab_);
    b.outlet("displayPhoneLab", displayPhoneLab_);
    b.outlet("displayView", displayView_);
    b.outlet("displayButton", displayButton_);
    b.outlet("tipsLab", tipsLab_);
    b.outlet("phoneShowDescLab", phoneShowDescLab_);
    b.outlet("phoneShowLab", phoneShowLab_);
    b.action("displayPhoneNumber:", [this](QWidget*) { displayPhoneNumber(); });
}

void DisplayNumberViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(Qt::white);
    // Drawn before the query is sent, so the page has content while waiting and keeps it if the
    // query fails.
    openStatus_ = DisplayPhoneFlow::storedStatus();
    updateView();
    // Every successful answer of the service (the switch page's too) keeps the state to hand
    // over: a change made there shows when the switches open again.
    observe(QString::fromLatin1(DisplayPhoneFlow::kFinishNotification), [this](const Notification& n) {
        // Only the fields are updated here, not the labels; viewWillAppear redraws when the user
        // comes back. A reply with any result other than 0 leaves the held state alone.
        if (ReplyValue::resultIs(n.userInfo, 0))
            keep(DisplayPhoneFlow::stateFromReply(n.userInfo));
    });
    request_.setProgressText(localized(DisplayPhoneFlow::progressKey(DisplayPhoneFlow::Operation::Search)));
    // The navigation controller's view is preferred as the host for the request; this page's own
    // view serves when there is none.
    QWidget* host = navigationController() ? navigationController()->view() : view();
    request_.send(host, {{"data", DisplayPhoneFlow::requestData(DisplayPhoneFlow::Operation::Search)}},
                  [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                      receiveDataForDisplayPhone(reply, ending);
                  });
    // Lets viewWillAppear redraw only once loading has set up the page and sent the query.
    loaded_ = true;
}

void DisplayNumberViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // Back from the switches: what they changed shows.
    if (loaded_ && !request_.isWaiting()) {
        // Skipped while the query is waiting, as its reply redraws the page itself. Only the
        // status is read again from storage; renewal and validity stay as keep() last left them.
        openStatus_ = DisplayPhoneFlow::storedStatus();
        updateView();
    }
}

void DisplayNumberViewController::updateView()
{
    // An empty mobile means no bound phone, and both branches below depend on it.
    const QString mobile = settings::mobile.value();
    accountLab_->setText(QStringLiteral("您的账号 : %1").arg(settings::accountId.value()));
    phoneLab_->setText(QStringLiteral("绑定手机号 : %1").arg(mobile.isEmpty() ? QStringLiteral("未绑定") : mobile));
    displayPhoneLab_->setText(QStringLiteral("您当前呼叫显示的号码为 : "));
    displayView_->setBackgroundColor(ui::clearColor());
    displayView_->setBorderWidth(style::rimWidth);
    displayView_->setBorderColor(style::muted.color());
    // Status 1 shows the bound number and offers to turn the display off. Every other status
    // offers to turn it on, and shows either the random-number text with its explanation or,
    // without a bound phone, the unbound text with the explanation hidden.
    if (openStatus_ == 1) {
        phoneShowLab_->setText(mobile);
        phoneShowDescLab_->setHidden(true);
        displayButton_->setTitle(QStringLiteral("关闭显号"), ui::StateNormal);
    } else {
        phoneShowLab_->setText(mobile.isEmpty() ? QStringLiteral("未绑定手机号") : QStringLiteral("随机号码"));
        phoneShowDescLab_->setText(QStringLiteral("可能是固话或未知号码"));
        // The other branch hides this label, so its visibility has to be set here too or it would
        // stay hidden after the display is turned off.
        phoneShowDescLab_->setHidden(mobile.isEmpty());
        displayButton_->setTitle(QStringLiteral("我要显号"), ui::StateNormal);
    }
    displayButton_->setTitleColor(Qt::white, ui::StateNormal);
    displayButton_->setTitleColor(Qt::white, ui::StateHighlighted);
    tipsLab_->setText(QString(""));
}

void DisplayNumberViewController::receiveDataForDisplayPhone(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    // No result at all is treated differently from a refusal: the network text is set and the page
    // leaves after 1000 ms, which gives time to read it. The navigation controller is looked up
    // when the timer fires, since the page may no longer be in one by then.
    if (!reply.hasResult) {
        ending.text = QString::fromUtf8(DisplayPhoneFlow::kNetworkText);
        timers_.after(kLeaveDelayMs, [this] {
            if (auto* nav = navigationController())
                nav->popViewControllerAnimated(true);
        });
        return;
    }
    if (!reply.succeeded())
        return;  // the server's reason shows; nothing else changes
    const DisplayPhoneFlow::State state = DisplayPhoneFlow::stateFromReply(reply.map);
    // keep() has to run before updateView(), which draws from openStatus_. remember() is called as
    // well because later appearances take the status from storage and would otherwise bring back
    // the old one.
    keep(state);
    ending.text = DisplayPhoneFlow::successText(reply.reason);
    DisplayPhoneFlow::remember(state);
    updateView();
}

void DisplayNumberViewController::keep(const DisplayPhoneFlow::State& state)
{
    // Changes the fields only: saving the state and redrawing are left to the callers.
    openStatus_ = state.status;
    renewalStatus_ = state.flag;
    validTime_ = state.validTime;
}

void DisplayNumberViewController::displayPhoneNumber()
{
    if (!settings::mobile.value().isEmpty()) {
        auto page = std::make_shared<DisplayPhoneViewController>();
        // The state is handed over before the push, so the page has it when it loads. The values
        // are those of the last keep(), except that the status may have been read from storage
        // since.
        page->setDisplayValidTime(validTime_);
        page->setDisplayOpeState(openStatus_);
        page->setDisplayRenwalState(renewalStatus_);
        page->setHasSearch(true);
        if (auto* nav = navigationController())
            nav->pushViewController(page, true);
        return;
    }
    // Without a bound phone no page is opened; the answer comes back through
    // alertViewClickedButtonAtIndex(), which knows this alert by its tag.
    ui::AlertView::showTagged(kBindAlertTag, QStringLiteral("提示"),
                              QStringLiteral("您还未绑定手机号，暂时无法开启来电显示功能，请先绑定手机号"), this,
                              QStringLiteral("稍后再说"), {QStringLiteral("立即绑定")});
}

void DisplayNumberViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    // Index 1 is the button that binds a phone now; index 0, the "later" button, and alerts with
    // another tag do nothing.
    if (alert->tag() != kBindAlertTag || buttonIndex != 1)
        return;
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::bindPhone), 0, QString());
}
