/*
 * Drives a two-request form in which the first request decides what the second may send. Edits to
 * either field recompute both buttons; a tap then checks the text again, because an enabled button
 * does not mean valid input. Asking for a code remembers its number, and a binding goes out only
 * for that same number. A confirmed binding is stored before the delayed close, so the flag
 * written as the view disappears already sees the new number. The layout outlets must be bound
 * before the view loads, since loading uses them unchecked.
 */
#include "screens/account/qqbind/QQbindNumberViewController.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/account/qqbind/QQBindFlow.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"

using namespace ui;
using Resources::localized;

QQbindNumberViewController::QQbindNumberViewController()
    : codeRequest_(QQBindFlow::kCodeRequestType),
      bindRequest_(QQBindFlow::kBindRequestType)
{
}

QQbindNumberViewController::~QQbindNumberViewController() = default;

// Connects the layout's names to members and handlers. The strings are lookup keys that have to
// match the layout, odd spellings included; the members stay null until they are bound.
void QQbindNumberViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("titleLabel", titleLabel_);
    b.outlet("backButton", backButton_);
    b.outlet("scrollView", scrollView_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("tipLabel", tipLabel_);
    b.outlet("numberTextField", numberTextField_);
    b.outlet("identifyNumberTextFiled", identifyNumberTextFiled_);
    b.outlet("getIdentifyNumber", getIdentifyNumber_);
    b.outlet("bindButton", bindButton_);
    b.action("backAction:", [this](QWidget*) { backAction(); });
    b.action("getidentifyAction:", [this](QWidget*) { getidentifyAction(); });
    b.action("bindNumberAction:", [this](QWidget*) { bindNumberAction(); });
}

// Both buttons start disabled, and textFieldDidChange is what enables them once the fields hold
// enough text.
void QQbindNumberViewController::styleButton(Button* button, const char* titleKey)
{
    button->setTitleFont(Font::system(style::typeDetail));
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::white, StateHighlighted);
    button->setTitle(localized(titleKey));
    button->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_normal.png")));
    button->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_down.png")), StateHighlighted);
    button->setEnabled(false);
}

// Both fields report to the same handler, because the bind button depends on the two texts
// together. Of the layout's frame only the height is replaced, by 40.
void QQbindNumberViewController::styleField(TextField* field, const char* placeholderKey)
{
    field->setTextColor(Qt::black);
    field->setFont(Font::system(style::typeDetail));
    field->setClearButtonMode(ClearButtonMode::WhileEditing);
    field->setKeyboardType(KeyboardType::NumbersAndPunctuation);
    field->setDelegate(this);
    field->addTarget(ControlEvent::EditingChanged, [this](QWidget*) { textFieldDidChange(); });
    field->setPlaceholder(localized(placeholderKey));
    const QRectF f = field->frame();
    field->setFrame(QRectF(f.x(), f.y(), f.width(), 40));
}

void QQbindNumberViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    titleLabel_->setBackgroundColor(clearColor());
    titleLabel_->setText(localized("qq_bind_number_title"));
    titleLabel_->setFont(Font::system(style::typeNavigationTitle));
    titleLabel_->setTextColor(Qt::white);
    backButton_->setTitleColor(Qt::white);
    backButton_->setTitleFont(Font::system(style::typeBody));
    const Image back = Image::named(QStringLiteral("backNormal.png"));
    backButton_->setBackgroundImage(back);
    backButton_->setBackgroundImage(Image::named(QStringLiteral("backDown.png")), StateHighlighted);

    tipLabel_->setTextColor(Qt::black);
    tipLabel_->setFont(Font::system(style::typeDetail));
    tipLabel_->setNumberOfLines(0);
    tipLabel_->setText(localized("qq_bind_tip"));

    styleButton(getIdentifyNumber_, "qq_bind_get_identify");
    styleButton(bindButton_, "qq_bind_sure");
    styleField(numberTextField_, "qq_bind_number");
    styleField(identifyNumberTextFiled_, "qq_bind_indentify_number");
    addSwapFunction();

    // The title bar below the status bar; the back button half its picture's size, centred in it.
    constexpr double top = style::statusBarHeight, bar = style::navigationBarHeight;
    titleLabel_->setFrame(0, top, style::windowWidth, bar);
    scrollView_->setFrame(0, top + bar, style::windowWidth, 400);
    // Without the picture there is no size to halve, so the one from the layout stays.
    const QSizeF half = back.isNull() ? backButton_->frame().size() : back.size() / 2;
    // Centring example: with a bar of 44 and a picture 60 high, the button is 30 high and starts 7
    // below the top of the bar.
    backButton_->setFrame(backButton_->frame().x(), top + (bar - half.height()) / 2, half.width(), half.height());
}

// Also covers a closing that does not pass through backAction, such as the delayed one after a
// binding.
void QQbindNumberViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    QQBindFlow::storeTipFlagOnLeaving();
}

bool QQbindNumberViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    return true;
}

// Recomputes both states from the current texts, so deleting a digit or clearing the code disables
// the buttons again.
void QQbindNumberViewController::textFieldDidChange()
{
    const QQBindFlow::Buttons b = QQBindFlow::buttonsFor(numberTextField_->text(), identifyNumberTextFiled_->text());
    getIdentifyNumber_->setEnabled(b.getCode);
    bindButton_->setEnabled(b.bind);
}

namespace {
// Expects a real problem: Kind::None would fall through to an alert without text, so both callers
// test the Problem first.
void show(const QQBindFlow::Problem& p)
{
    if (p.kind == QQBindFlow::Problem::Kind::MessageBox) {
        PublicFunction::ShowMessageBox(1, QString(), p.text, localized("me_know"), nullptr);
        return;
    }
    auto* alert = new AlertView(QString(), p.text, nullptr, localized("me_know"));
    alert->show();
}
} // namespace

void QQbindNumberViewController::getidentifyAction()
{
    const QString number = numberTextField_->text();
    if (const QQBindFlow::Problem p = QQBindFlow::codeRequestProblem(number)) {
        show(p);
        return;
    }
    view()->setFocus();
    numberTextField_->resignFirstResponder();
    identifyNumberTextFiled_->resignFirstResponder();
    // Set before the reply is known, so bindProblem accepts this number as soon as the request is
    // out; a failed reply clears it again. Asking for another number replaces it, and a binding
    // for the earlier one is then refused.
    codeSentTo_ = number;
    codeRequest_.send(view(), {{QStringLiteral("data"), QQBindFlow::codeRequestData(settings::accountPassword.value(), number)}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                          receiveGetIdentifyNumber(reply, ending);
                      });
}

void QQbindNumberViewController::receiveGetIdentifyNumber(const ScreenRequest::Reply& reply, ScreenRequest::Ending&)
{
    // The box ends as the reply says: a code that was not sent is no success.
    if (!reply.succeeded())
        codeSentTo_.clear();
}

void QQbindNumberViewController::bindNumberAction()
{
    const QString number = numberTextField_->text();
    const QString code = identifyNumberTextFiled_->text();
    if (const QQBindFlow::Problem p = QQBindFlow::bindProblem(number, code, codeSentTo_)) {
        show(p);
        return;
    }
    numberTextField_->resignFirstResponder();
    identifyNumberTextFiled_->resignFirstResponder();
    // The field can change while the request is under way. The reply stores this copy, which is
    // the number that was sent.
    numberBeingBound_ = number;
    bindRequest_.send(view(), {{QStringLiteral("data"), QQBindFlow::bindData(number, code)}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                          receiveBindNumberData(reply, ending);
                      });
}

// A failure leaves codeSentTo_ as it was, so a mistyped code can be corrected and sent again
// without asking for a new one.
void QQbindNumberViewController::receiveBindNumberData(const ScreenRequest::Reply& reply, ScreenRequest::Ending&)
{
    if (!reply.succeeded())
        return;  // the box shows why; nothing is stored
    QQBindFlow::storeBinding(numberBeingBound_);
    // The delayed call can outlast the controller. life_ goes with it and the weak pointer then
    // expires, so it has to be tested before anything reached through this is used.
    std::weak_ptr<int> alive = life_;
    Scheduler::shared().after(QQBindFlow::kDismissDelayMs, [this, alive] {
        if (alive.lock())
            didMissView();
    });
}

void QQbindNumberViewController::didMissView() { dismissViewController(true); }

// Leaves without storing a number. viewWillDisappear derives the flag again from the same setting,
// so the second write agrees with this one.
void QQbindNumberViewController::backAction()
{
    QQBindFlow::storeTipFlagOnLeaving();
    dismissViewController(true);
}
