/*
 * Takes the code texted to the new number and sends both in one request. Building the view fills
 * the header with the old and the new number and leaves the button off; each edit of the code
 * field then decides whether it may be pressed. A press sends the request, and a successful reply
 * stores the number at once and leaves the screen after a delay. The new number has to be set
 * before the view loads, because its header line is composed only there.
 */
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"

#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using Resources::localized;

BindPhoneStepTwoViewController::BindPhoneStepTwoViewController() : AccountFormScreen({kRowHeight, 12, 296})
{
    // The qualified call runs the ViewController version directly; viewDidLoad sets the same title
    // again through BaseViewController.
    ViewController::setTitle(localized("modiy_bind_number_title2"));
}

BindPhoneStepTwoViewController::~BindPhoneStepTwoViewController() = default;

void BindPhoneStepTwoViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("bindPhoneStepTwoTableView", table_);
    b.outlet("bindNewPhoneBtn", bindNewPhoneBtn_);
    b.outlet("bindPhoneTip", bindPhoneTip_);
    b.action("clickBindNewPhone:", [this](QWidget*) { clickBindNewPhone(); });
}

void BindPhoneStepTwoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());

    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, 55));
    header->setBackgroundColor(Qt::transparent);
    header_ = AccountForm::headerLine(header, 4);
    // Without a stored number the line shows a text of its own, not a prefix with nothing after
    // it.
    const QString bound = settings::mobile.value();
    header_->setText(bound.isEmpty() ? localized("bind_phone_sub_title") : localized("bind_phone_section_title") + bound);
    newNumber_ = AccountForm::headerLine(header, 29);
    newNumber_->setText(localized("bind_phone_section_title2") + bindNewPhone_);

    AccountForm::submitButton(bindNewPhoneBtn_, localized("bind_phone_btn_title2"));
    // The field starts empty and no edit has happened yet, so the button waits for
    // textFieldDidChange.
    bindNewPhoneBtn_->setEnabled(false);

    bindPhoneTip_->setText(settings::bindPhoneTip.value());
    bindPhoneTip_->setFont(ui::Font::system(style::typeCaption));
    bindPhoneTip_->setTextColor(Qt::black);

    code_ = AccountForm::field(QRectF(25, 6, 260, 28),
                               {QStringLiteral("请输入短信收到的验证码"), ui::KeyboardType::NumberPad, ui::ReturnKeyType::Done}, this);
    code_->addTarget(ui::ControlEvent::EditingChanged, [this](QWidget*) { textFieldDidChange(); });

    table_->setTableHeaderView(header);
    showFields(table_, {code_});
    BaseViewController::setTitle(localized("modiy_bind_number_title2"));
}

void BindPhoneStepTwoViewController::textFieldDidChange()
{
    bindNewPhoneBtn_->setEnabled(BindPhoneFlow::stepTwoButtonEnabled(code_->text()));
}

void BindPhoneStepTwoViewController::clickBindNewPhone()
{
    Analytics::event(QStringLiteral("BindPhone_click_bindNewPhone"));
    code_->resignFirstResponder();
    // A screen outside a stack has no navigation view, so its own view is passed instead.
    ui::NavigationController* nav = navigationController();
    bind_.send(nav ? nav->view() : view(),
               {{QStringLiteral("data"), BindPhoneFlow::bindRequestData(bindNewPhone_, code_->text())}},
               [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                   receiveDataForBindNewPhone(reply, ending);
               });
}

void BindPhoneStepTwoViewController::receiveDataForBindNewPhone(const ScreenRequest::Reply& reply,
                                                                ScreenRequest::Ending& ending)
{
    // Set before the success check, so that a refusal gets the same notice time as a success.
    ending.seconds = BindPhoneFlow::kNoticeSeconds;
    if (!reply.succeeded())
        return;
    // Stored here and not in onSuccess, so the saved number does not depend on the delayed step. A
    // failed reply has already returned, leaving both the stored number and the screen as they
    // were.
    BindPhoneFlow::storeBoundNumber(bindNewPhone_);
    after(BindPhoneFlow::kFollowUpDelayMs, [this] { onSuccess(); });
}

void BindPhoneStepTwoViewController::onSuccess()
{
    // Back to the stack's second screen: the first above the tab bar.
    ui::NavigationController* nav = navigationController();
    if (!nav)
        return;
    // With the stack root, centre, step one, step two, at(1) is the centre and both steps go at
    // once. The size check keeps at(1) in range; a shorter stack gets a plain pop.
    const auto stack = nav->viewControllers();
    if (stack.size() > 1)
        nav->popToViewController(stack.at(1).get(), true);
    else
        nav->popViewControllerAnimated(true);
}
