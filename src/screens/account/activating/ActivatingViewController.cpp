/*
 * Takes the user from two text fields in table rows to the second registration step. registAction
 * checks the input through ActivatingFlow, activatingRegister sends it, and recieveActivatingData
 * either passes the error to the request's ending or shows a tip over the window and stores the
 * account. Closing the tip comes back through TipForwarder to dismissCustomPointView, which
 * removes the tip and pushes the next screen. The fields are created when the table first asks for
 * their rows, so registAction and resignFields check them for null.
 */
#include "screens/account/activating/ActivatingViewController.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/activating/ActivatingFlow.h"
#include "screens/account/regist/RegistFlow.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

namespace {

using Resources::localized;

// The tip outlives nothing it points at: it tells the screen that showed it, while that
// screen is still there, and lives and dies with the tip.
class TipForwarder final : public QObject, public CustomPointViewDelegate {
public:
    // Being the tip's QObject child is what ends this object. The weak pointer keeps an open tip
    // from holding its screen in memory.
    TipForwarder(CustomPointView* tip, std::weak_ptr<ViewController> screen) : QObject(tip), screen_(std::move(screen)) {}
    void dismissCustomPointView() override
    {
        // lock() holds the screen for the length of the call, so it cannot go away while its
        // handler is pushing the next one. The cast is needed because the pointer is to the view
        // controller side of the object, not to its delegate side.
        if (auto screen = screen_.lock())
            if (auto* d = dynamic_cast<CustomPointViewDelegate*>(screen.get()))
                d->dismissCustomPointView();
    }

private:
    std::weak_ptr<ViewController> screen_;
};

} // namespace

ActivatingViewController::ActivatingViewController() : activating_(RegistFlow::kCardRegisterType)
{
}

// The reply ends with the screen: its request's wait goes with it.
ActivatingViewController::~ActivatingViewController() = default;

void ActivatingViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("mainScrollView", mainScrollView_);
    b.outlet("listTable", listTable_);
    b.outlet("registBtn", registBtn_);
    b.outlet("freeRegistLable", freeRegistLable_);
    b.outlet("freeRegistBtn", freeRegistBtn_);
    b.outlet("loginBtn", loginBtn_);
    b.outlet("bgImageView", bgImageView_);
}

void ActivatingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    registBtn_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { registAction(); });
    registBtn_->setBackgroundImage(Image::named(QStringLiteral("regist_login_btn_normal")));
    registBtn_->setBackgroundImage(Image::named(QStringLiteral("regist_login_btn_down")), StateHighlighted);
    registBtn_->setTitle(localized("free_receive"));
    freeRegistLable_->setText(localized("reg_tip"));
    freeRegistBtn_->setTitle(localized("reg_free"));
    freeRegistBtn_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { freeRegistAction(); });
    loginBtn_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { loginAction(); });

    // The white box is a view of its own behind the transparent table, so it is added before the
    // table. Its height of two rows has to follow numberOfRowsInSection: a third row would run out
    // of the box.
    View* box = AccountForm::box(QRectF(20, listTable_->frame().y(), 280, 2 * AccountForm::kRowHeight), Qt::white);
    box->setCornerRadius(4);
    box->setBorderWidth(1);
    box->setBorderColor(Qt::transparent);
    mainScrollView_->addSubview(box);
    mainScrollView_->addSubview(listTable_);
    // Data source and delegate have to be set before reloadData(), which asks them for the rows
    // and their heights.
    listTable_->setDataSource(this);
    listTable_->setDelegate(this);
    listTable_->setBackgroundColor(Qt::transparent);
    listTable_->setSeparatorStyle(SeparatorStyle::None);
    listTable_->setScrollEnabled(false);
    listTable_->reloadData();

    AccountForm::endEditingOnTap(view(), listTable_, [this] { textViewResignFirstResponse(); });

    AccountForm::placeBackground(bgImageView_, view());

    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void ActivatingViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // viewDidLoad does not run again on the way back from a pushed screen, so a bar that was shown
    // there is hidden here.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

// ---- table ----

int ActivatingViewController::numberOfRowsInSection(TableView*, int) { return 2; }

double ActivatingViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return AccountForm::kRowHeight; }

TableViewCell* ActivatingViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // The cell is new on each call, but the fields are created only once and moved into it, so a
    // reload keeps what was typed.
    auto* cell = new TableViewCell(CellStyle::Default);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    const QRectF frame(30, 12, 250, 25);
    if (indexPath.row == 0) {
        if (!phoneTextField_) {
            // This field gets no delegate, so its Return key does not reach textFieldShouldReturn;
            // only the card field's does.
            phoneTextField_ = AccountForm::field(
                frame, {localized("china_regist_place"), KeyboardType::NumberPad, ReturnKeyType::Done}, nullptr);
            // The stored number is filled in only when the field is created; doing it on each call
            // would overwrite the user's edits on a reload.
            const QString mobile = settings::mobile.value();
            if (!mobile.isEmpty())
                phoneTextField_->setText(mobile);
        }
        cell->contentView()->addSubview(phoneTextField_);
        cell->contentView()->addSubview(
            AccountForm::box(QRectF(20, AccountForm::kRowHeight - 0.5, 280, 0.5), style::formLine.color()));
    } else {
        if (!pwdTextField_) {
            pwdTextField_ = AccountForm::field(
                frame, {QString::fromUtf8(kCardPlaceholder), KeyboardType::NumberPad, ReturnKeyType::Done}, this);
            pwdTextField_->addTarget(ControlEvent::EditingChanged, [this](QWidget*) { textfieldchange(); });
        }
        cell->contentView()->addSubview(pwdTextField_);
    }
    return cell;
}

// ---- editing ----

void ActivatingViewController::textfieldchange()
{
    const auto edit = ActivatingFlow::cardKeyEdited(pwdTextField_->text());
    if (!edit.tooLong)
        return;
    // With exactly 19 characters the kept text equals the field's and only the message shows; a
    // pasted text of 25 is also cut back to 19.
    if (edit.kept != pwdTextField_->text())
        pwdTextField_->setText(edit.kept);
    PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), localized("input_right_recharge_pwd"), localized("me_know"),
                                   nullptr);
}

bool ActivatingViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    // Return submits the same way as the button, with the same checks.
    registAction();
    return true;
}

void ActivatingViewController::resignFields()
{
    if (phoneTextField_)
        phoneTextField_->resignFirstResponder();
    if (pwdTextField_)
        pwdTextField_->resignFirstResponder();
}

void ActivatingViewController::textViewResignFirstResponse()
{
    resignFields();
}

QWidget* ActivatingViewController::hudHost()
{
    // The indicator goes on the navigation controller's view when there is one; a screen outside a
    // stack falls back to its own view.
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

// ---- sending ----

void ActivatingViewController::registAction()
{
    Analytics::event(QStringLiteral("RegPage_Click_FreeRegBtn"));
    const QString number = phoneTextField_ ? phoneTextField_->text() : QString();
    // A field that does not exist yet counts as empty. An empty card always yields a problem, so
    // the sending below is not reached while pwdTextField_ is null.
    const QString card = pwdTextField_ ? pwdTextField_->text() : QString();
    if (const QString problem = ActivatingFlow::inputProblem(number, card); !problem.isNull()) {
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem, localized("me_know"), nullptr);
        return;
    }
    if (phoneTextField_)
        phoneTextField_->resignFirstResponder();
    activatingRegister();
    textViewResignFirstResponse();
}

void ActivatingViewController::activatingRegister()
{
    activating_.send(
        hudHost(),
        {{QStringLiteral("data"), ActivatingFlow::cardRegisterData(phoneTextField_->text(), pwdTextField_->text())}},
        [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) { recieveActivatingData(reply.map, ending); });
}

void ActivatingViewController::recieveActivatingData(const QVariantMap& reply, ScreenRequest::Ending& ending)
{
    const ActivatingFlow::Reply r = ActivatingFlow::reply(reply);
    // NoResult and Failed end alike, because ActivatingFlow::reply has already put a text to show
    // into both.
    if (r.kind != ActivatingFlow::Reply::Kind::Opened) {
        ending = {false, r.text, ActivatingFlow::kFailureSeconds};
        return;
    }
    // The box goes at once: the tip carries the server's text.
    ending = {true, QString(), 0};
    // The account is stored whether or not a tip appears: showTipview only puts up an overlay and
    // returns, at once if there is no window. Storing does not wait for the user to close the tip.
    showTipview(r.text);
    ActivatingFlow::storeOpenedAccount(reply, phoneTextField_ ? phoneTextField_->text() : QString());
}

// ---- the tip ----

void ActivatingViewController::showTipview(const QString& text)
{
    Window* win = Window::of(view());
    if (!win)
        return;
    auto* tip = new CustomPointView(win->bounds());
    tip->setTag(ActivatingFlow::kTipTag);
    // The tip owns the forwarder through the parent given in its constructor, so nothing here
    // deletes it. weak_from_this() is empty unless a shared_ptr owns this screen, and closing the
    // tip would then lead nowhere.
    tip->setDelegate(new TipForwarder(tip, weak_from_this()));
    tip->setBackgroundColor(style::black.withOpacity(0.8));
    tip->tipLable()->setText(text);
    // Sizing comes after setText because it measures the text the label holds at that moment.
    tip->tipLable()->sizeToFit();
    tip->tipTitle()->setText(localized("directCall_tip_title"));
    tip->tipBackgroundImageView()->setImage(Image::named(QStringLiteral("calldirect_tip_backview")));
    tip->backButton()->setTitle(localized("directCall_tip_btntitle"), StateNormal);
    tip->backButton()->setBackgroundColor(style::attention.color());
    win->addOverlay(tip, Window::LevelNormal);
}

void ActivatingViewController::dismissCustomPointView()
{
    // The screen keeps no pointer to the tip, so it finds it among the window's views by its tag.
    // Another view on the window with the same tag would be disposed of too.
    if (Window* win = Window::of(view()))
        for (QWidget* w : win->subviews())
            if (AbstractView* v = viewOf(w); v && v->tag() == ActivatingFlow::kTipTag)
                v->dispose();
    // Runs even when no tip was found, so the way on depends only on this method being called.
    showRegistSecondStepView();
}

void ActivatingViewController::showRegistSecondStepView()
{
    resignFields();
    push(std::make_shared<RegistSecondStepViewController>());
}

// ---- other ways on ----

void ActivatingViewController::push(const std::shared_ptr<ViewController>& screen)
{
    // Without a navigation controller nothing is shown, and the new screen is destroyed when the
    // caller's shared_ptr goes.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(screen, true);
}

void ActivatingViewController::loginAction()
{
    resignFields();
    push(std::make_shared<LoginViewController>());
}

void ActivatingViewController::freeRegistAction()
{
    resignFields();
    auto regist = std::make_shared<RegistViewController>();
    push(regist);
    // The local shared_ptr keeps the screen valid here even if push() found no stack to hand it
    // to.
    regist->setTitle(QString::fromUtf8(kRegistTitle));
}
