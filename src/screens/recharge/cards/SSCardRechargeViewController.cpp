/*
 * Redeems a brand card by its password and holds the button back for a few seconds after each
 * press. cardRechange sends the order and starts a countdown, which afterClickRearchBtn moves on
 * once a second until the button works again. The countdown and the reply run independently: the
 * reply empties the field and reports the result but does not touch the button. Success is told
 * through the request's own ending, failure through an overlay found again by its tag.
 */
#include "screens/recharge/cards/SSCardRechargeViewController.h"

#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/recharge/cards/CardFlow.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace CardFlow;
using Resources::localized;

SSCardRechargeViewController::SSCardRechargeViewController() {}

// The timer's callback holds this object, so it has to be cancelled before the object goes.
SSCardRechargeViewController::~SSCardRechargeViewController() { stopTimer(); }

void SSCardRechargeViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("accountLable", accountLable_);
    bindings.outlet("pwdTextField", pwdTextField_);
    bindings.outlet("pwdTextBgView", pwdTextBgView_);
    bindings.outlet("rechangeBtn", rechangeBtn_);
}

void SSCardRechargeViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    accountLable_->setText(Resources::fillTemplate(QString::fromUtf8(kAccountFormat), {settings::accountId.value()}));
    setTitle(localized("rechargeCard_title"));
    // The layout's title is kept because the countdown writes its own text over the disabled
    // state's title; afterClickRearchBtn puts this one back.
    buttonTitle_ = rechangeBtn_->titleForState(ui::StateNormal);
    rechangeBtn_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { cardRechange(); });
    pwdTextField_->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    pwdTextField_->setDelegate(this);
    pwdTextField_->addTarget(ui::ControlEvent::EditingChanged, [this](QWidget*) { textfieldchange(pwdTextField_); });
    pwdTextBgView_->setBorderColor(style::muted.color());
    pwdTextBgView_->setBorderWidth(style::rimWidth);
    pwdTextBgView_->setCornerRadius(5);
    // A tap beside the field puts the keyboard away; taps on the controls still reach them.
    new ui::TapGestureRecognizer(view(), [this](ui::GestureRecognizer& tap) {
        QWidget* target = tap.pressTarget();
        // The press may land on a child inside the field, so descendants count as the field too
        // and keep the focus.
        if (target != pwdTextField_ && !pwdTextField_->isAncestorOf(target))
            pwdTextField_->clearFocus();
    });
}

void SSCardRechargeViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void SSCardRechargeViewController::textfieldchange(ui::TextField* field)
{
    const LimitedText limited = limitBrandPassword(field->text());
    if (!limited.tooLong)
        return;
    // Only the first 19 characters are kept; shorter texts returned above without being touched.
    field->setText(limited.text);
    ui::AlertView::showTagged(kInputTag, QString(), localized("input_right_recharge_pwd"), nullptr,
                              localized("me_know"));
}

void SSCardRechargeViewController::cardRechange()
{
    pwdTextField_->clearFocus();
    if (pwdTextField_->text().isEmpty()) {
        ui::AlertView::showTagged(kInputTag, QString(), localized("input_card_pwd"), nullptr, localized("me_know"));
        return;
    }
    const QString password = withoutSpaces(pwdTextField_->text());
    // This card has no separate number, so the password fills both the card number and the
    // password of the order.
    const QString data =
        PayTypeFlow::orderData(settings::accountId.value(), QString::fromLatin1(kBrandCardPayType),
                               QString::fromLatin1(kBrandCardGoodsId), QString::fromLatin1(kBrandCardSource), password,
                               password);
    ui::NavigationController* nav = navigationController();
    cardRequest_.send(nav ? nav->view() : view(), {{QStringLiteral("data"), data}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                          receiveRechargeData(reply, ending);
                      });
    // The button is off before the first tick, so the ">>4<<" title, set for the disabled state,
    // shows at once. The ticks then show 3, 2 and 1, and the fourth, about 4 seconds after the
    // press, turns the button on again.
    rechangeBtn_->setEnabled(false);
    intSecondsLeft_ = kCountdownSeconds;
    rechangeBtn_->setTitle(QString::fromLatin1(kCountdownFormat).arg(intSecondsLeft_), ui::StateDisabled);
    // Cancelling first keeps a single timer; a second one would count the same seconds down twice
    // as fast and its id would overwrite the first.
    stopTimer();
    rechargeTimer_ = Scheduler::shared().every(1000, [this] { afterClickRearchBtn(); });
}

void SSCardRechargeViewController::afterClickRearchBtn()
{
    --intSecondsLeft_;
    if (intSecondsLeft_ > 0) {
        rechangeBtn_->setTitle(QString::fromLatin1(kCountdownFormat).arg(intSecondsLeft_), ui::StateDisabled);
        return;
    }
    stopTimer();
    // The disabled title is restored too; otherwise the last ">>1<<" would remain as that state's
    // title.
    rechangeBtn_->setTitle(buttonTitle_, ui::StateDisabled);
    rechangeBtn_->setEnabled(true);
}

void SSCardRechargeViewController::stopTimer()
{
    if (rechargeTimer_)
        Scheduler::shared().cancel(rechargeTimer_);
    // 0 means that no timer runs, which isCountingDown relies on and which makes a second call
    // harmless.
    rechargeTimer_ = 0;
}

void SSCardRechargeViewController::receiveRechargeData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    pwdTextField_->setText(QString());
    if (reply.succeeded()) {
        AccountRecord::markRecharged();
        ending.success = true;
        ending.text = localized("recharge_success_tip");
        ending.seconds = kSuccessSeconds;
        return;
    }
    // The request's own message is silenced because the overlay shows the same text, taken from
    // the ending that endingOf gives for this reply.
    ending.silent = true;
    showTipview(ScreenRequest::endingOf(reply).text);
}

void SSCardRechargeViewController::showTipview(const QString& text)
{
    ui::Window* window = tipWindow();
    // The check comes before the overlay is created, so without a window nothing is allocated and
    // no tip shows.
    if (!window)
        return;
    auto* overlay = new CustomPointView(window->bounds());
    overlay->setTag(kOverlayTag);
    overlay->setDelegate(this);
    overlay->setBackgroundColor(style::black.withOpacity(0.8));
    overlay->tipLable()->setText(text);
    overlay->tipTitle()->setText(localized("directCall_tip_title"));
    overlay->tipBackgroundImageView()->setImage(ui::Image::named(QStringLiteral("calldirect_tip_backview")));
    overlay->backButton()->setTitle(localized("directCall_tip_btntitle"), ui::StateNormal);
    overlay->backButton()->setBackgroundColor(style::attention.color());
    window->addOverlay(overlay, ui::Window::LevelNormal);
}

// The window the screen is in; the application's once the screen has left it (a reply that
// comes after the person went back still shows its tip).
ui::Window* SSCardRechargeViewController::tipWindow()
{
    ui::Window* window = ui::Window::of(view());
    return window ? window : ui::Window::mainWindow();
}

void SSCardRechargeViewController::dismissCustomPointView()
{
    ui::Window* window = tipWindow();
    // The overlay is not kept in a member; the tag set in showTipview is the only way back to it.
    // The window is looked up afresh, and if it or the overlay is not found, nothing happens.
    if (QWidget* overlay = window ? window->viewWithTag(kOverlayTag) : nullptr)
        ui::viewOf(overlay)->removeFromSuperview();
}
