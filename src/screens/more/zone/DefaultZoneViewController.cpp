/*
 * Lets the user edit one stored code, in one of two modes chosen by isSetCityCode_. The mode picks
 * the title, both tip texts and the storage key, and the last is worked out in DefaultZoneFlow.
 * viewDidLoad fills the views that bindLayout connected, and clickSetZone hands the typed text to
 * the flow, shows the progress display and leaves the screen after a delay.
 */
#include "screens/more/zone/DefaultZoneViewController.h"

#include "platform/Resources.h"
#include "screens/more/zone/DefaultZoneFlow.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"

using Resources::localized;

namespace {

const char kTopCityCode[] = "亲,设定国际区号后\n拨打电话会自动加拨此国际区号，很方便哦";
const char kTopZone[] = "亲,设定默认区号后\n拨打固定电话会自动加拨此号码，很方便哦";
const char kBottomCityCode[] = "使用建议:\n设置本地国际区号为默认国际区号,就可以像使用手机一样打网络电话啦!";
const char kBottomZone[] = "使用建议:\n设置本地区号为默认区号,就可以像使用手机一样打网络电话啦!";
constexpr int kFieldPadding = 8;

} // namespace

DefaultZoneViewController::DefaultZoneViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("dial_assistant_default_zone"));
}

DefaultZoneViewController::~DefaultZoneViewController() = default;

// Only the title follows a later change at once. The tips and the field's text are read from the
// flag in viewDidLoad, while clickSetZone reads the flag again for its key, so a switch after
// loading would mix the two modes.
void DefaultZoneViewController::setIsSetCityCode(bool on)
{
    isSetCityCode_ = on;
    ui::ViewController::setTitle(localized(on ? "dial_assistant_city_code" : "dial_assistant_default_zone"));
}

void DefaultZoneViewController::bindLayout(ui::LayoutBindings& b)
{
    // These strings, spelling included, are the names the layout is bound by, so a rename has to
    // be made on both sides.
    b.outlet("topTipsLab", topTipsLab_);
    b.outlet("buttomTipsLab", buttomTipsLab_);
    b.outlet("zoneTextFiled", zoneTextFiled_);
    b.outlet("confirmBtn", confirmBtn_);
    b.outlet("brannerView", brannerView_);
    b.action("clickSetZone:", [this](QWidget*) { clickSetZone(); });
}

void DefaultZoneViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // A touch anywhere beside the field ends its editing.
    auto* behind = new ui::Button(viewProps()->bounds());
    behind->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    behind->setObjectName(QStringLiteral("endEditingControl"));
    behind->addTarget(ui::ControlEvent::TouchDown, [this](QWidget*) { zoneTextFiled_->resignFirstResponder(); });
    // Index 0 puts the control behind the layout's own views, so the field and the button still
    // receive their touches.
    viewProps()->insertSubviewAtIndex(behind, 0);
    viewProps()->setBackgroundColor(style::formBackground.color());

    topTipsLab_->setText(QString::fromUtf8(isSetCityCode_ ? kTopCityCode : kTopZone));
    buttomTipsLab_->setText(QString::fromUtf8(isSetCityCode_ ? kBottomCityCode : kBottomZone));
    confirmBtn_->setTitle(QStringLiteral("立刻设置"), ui::StateNormal);
    confirmBtn_->setTitle(QStringLiteral("立刻设置"), ui::StateHighlighted);
    zoneTextFiled_->setDelegate(this);
    zoneTextFiled_->setBorderWidth(style::rimWidth);
    zoneTextFiled_->setBorderColor(ui::rgb(174, 174, 174));
    zoneTextFiled_->setClipsToBounds(true);
    // The code stands clear of the drawn border.
    zoneTextFiled_->setTextMargins(kFieldPadding, 0, kFieldPadding / 2, 0);
    zoneTextFiled_->setText(DefaultZoneFlow::stored(isSetCityCode_));
    brannerView_->setBackgroundColor(ui::clearColor());
}

void DefaultZoneViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

bool DefaultZoneViewController::textFieldShouldReturn(ui::TextField* field)
{
    // The editing ends; only the button stores the code.
    field->resignFirstResponder();
    return true;
}

void DefaultZoneViewController::clickSetZone()
{
    zoneTextFiled_->resignFirstResponder();
    const QString typed = zoneTextFiled_->text();
    // The progress display is attached to the navigation controller's view when there is one,
    // otherwise to this screen's own view.
    QWidget* host = navigationController() ? navigationController()->view() : view();
    ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(host, true, QString::fromUtf8(kSettingText));
    DefaultZoneFlow::store(isSetCityCode_, typed);
    hud->showSuccess(QString::fromUtf8(kDoneText), kSuccessSeconds, ui::ProgressHUD::Stay::Named);
    // The pop comes 2000 ms after the tap, half a second past the 1.5 seconds given to the success
    // text. The navigation controller is looked up again at that moment, because the screen may no
    // longer be in one.
    timers_.after(kLeaveDelayMs, [this] {
        if (auto* nav = navigationController())
            nav->popViewControllerAnimated(true);
    });
}
