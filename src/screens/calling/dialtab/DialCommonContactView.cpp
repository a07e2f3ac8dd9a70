/*
 * Shows a strip of call buttons for the common contacts, with an add button and a hint while there
 * are few of them. The strip is not patched in place: show() removes the old views by tag and
 * builds new ones from commonList_. A tap on a contact is passed to the dial screen, looked up as
 * the first tab of the window. A tap on the add button presents a chooser, whose result goes to
 * the common contact engine. The strip itself changes only when a change notification arrives,
 * which is handled on the main thread.
 */
#include "screens/calling/dialtab/DialCommonContactView.h"

#include "app/navigation/CustomNavigationController.h"
#include "contact/ContactManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <QDebug>
#include <QEvent>

#include <cstdlib>

using namespace ui;

namespace {
const QColor kBarBlue = style::accent.color();

void giveButtonLook(Button* b)
{
    b->setTitleFont(Font::system(style::typeDetail));
    b->setTitleColor(Qt::black, StateNormal);
    b->setTitleColor(Qt::lightGray, StateHighlighted);
    b->setBackgroundImage(Image::named(QStringLiteral("dial_common_btn_nor.png")), StateNormal);
    b->setBackgroundImage(Image::named(QStringLiteral("dial_common_btn_down.png")), StateHighlighted);
}

// Depth first through the screens a screen contains, for the first tab bar.
TabBarController* findTabBar(ViewController* vc)
{
    // Callers pass on whatever they hold, so a missing root or child screen simply ends that
    // branch.
    if (!vc)
        return nullptr;
    if (auto* tabs = dynamic_cast<TabBarController*>(vc))
        return tabs;
    // For a navigation controller the screens on its stack are searched before its other children.
    QList<std::shared_ptr<ViewController>> inner = vc->childViewControllers();
    if (auto* nav = dynamic_cast<NavigationController*>(vc))
        inner = nav->viewControllers() + inner;
    for (const auto& child : inner)
        if (TabBarController* tabs = findTabBar(child.get()))
            return tabs;
    return nullptr;
}
} // namespace

// ---- the button ----

DialCommonButton::DialCommonButton(const QRectF& frame, QWidget* parent) : Button(frame, ButtonType::Custom, parent) {}

// Needs the final frame, as the mark is centred by height: at height 40 it sits at y 13. Its right
// edge is 16 + 9 = 25, and the title starts kIconGap after that. The inset counts from the left
// edge, hence the left alignment. Calling it again reuses the mark instead of adding another.
void DialCommonButton::show()
{
    const QRectF icon(16, (frame().height() - 14) / 2, 9, 14);
    if (!iconView_) {
        iconView_ = new ImageView(icon);
        iconView_->setBackgroundColor(clearColor());
        addSubview(iconView_);
    }
    iconView_->setImage(Image::named(QStringLiteral("dial_common_call.png")));
    // The name starts a small gap after the call mark, never against it.
    setTitleEdgeInsets(EdgeInsets{0, icon.right() + kIconGap, 0, 0});
    setContentHorizontalAlignment(HorizontalAlignment::Left);
}

// ---- the strip ----

DialCommonContactView::DialCommonContactView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Read before show(), which draws from this list.
    commonList_ = ContactManager::shareInstance().commonContactIDList();
    show();
    auto handler = [this](const Notification&) { commonContactDataChanged(); };
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::commonContactDataChanged, handler);
    // The button titles are contact names, so an address book change needs a rebuild even when the
    // list of ids is the same.
    NotificationCenter::defaultCenter().addObserver(this, notificationNames::allContactDataChanged, handler);
}

DialCommonContactView::~DialCommonContactView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The strip may go with the screen that presents the chooser: the chooser is closed at
    // the next turn, if its presenter is still there.
    std::weak_ptr<NavigationController> nav = showContactNav_;
    showContactNav_.reset();
    if (nav.expired())
        return;
    QPointer<ViewController> presenter = modelViewControler_;
    // The block runs after this strip is destroyed, so it holds only weak references and no this.
    Scheduler::shared().runOnMain([nav, presenter] {
        auto chooser = nav.lock();
        // The chooser may have been closed or presented elsewhere by then; without the comparison
        // the presenter could dismiss some other screen.
        if (presenter && chooser && chooser->presentingViewController() == presenter.data())
            presenter->dismissViewController(false);
    });
}

// ParentChange arrives after the parent has been changed, so a null parent means removal. Moving
// to another superview leaves the chooser open.
bool DialCommonContactView::event(QEvent* e)
{
    // Taken out of its superview: an open chooser goes with it.
    if (e->type() == QEvent::ParentChange && !parentWidget())
        closeChooser(false);
    return View::event(e);
}

void DialCommonContactView::closeChooser(bool animated)
{
    // The member is emptied before the dismissal, so a nested call finds nothing to close, while
    // the local pointer keeps the chooser alive until the end.
    std::shared_ptr<NavigationController> nav = std::move(showContactNav_);
    showContactNav_.reset();
    if (!nav)
        return;
    if (nav->presentingViewController())
        nav->dismissViewController(animated);
}

// A null view, or one that is in no window, falls back to the main window. The returned pointer
// has no share in the screen's ownership.
ViewController* DialCommonContactView::firstTabScreen(const QWidget* view)
{
    Window* window = view ? Window::of(view) : nullptr;
    if (!window)
        window = Window::mainWindow();
    TabBarController* tabs = window ? findTabBar(window->rootViewController()) : nullptr;
    if (!tabs || tabs->viewControllers().isEmpty())
        return nullptr;
    return tabs->viewControllers().first().get();
}

void DialCommonContactView::removeOldView()
{
    // Only views with these tags are removed. If kMaxButtons grows, the further contact tags must
    // be added here, or old buttons stay beneath the new ones.
    for (int tag : {kFirstContactTag, kFirstContactTag + 1, kFirstContactTag + 2, kAddButtonTag, kTipsTag}) {
        for (QWidget* w : subviews()) {
            AbstractView* v = viewOf(w);
            if (v && v->tag() == tag)
                v->dispose();
        }
    }
}

Button* DialCommonContactView::createAddButtonWithFrame(const QRectF& frame)
{
    auto* add = new Button(frame);
    add->setTag(kAddButtonTag);
    add->setTitle(QString::fromUtf8(kAddTitle));
    giveButtonLook(add);
    add->setBackgroundColor(Qt::white);
    add->addTarget(ControlEvent::TouchUpInside, [this](QWidget* sender) { addCommonContactChoose(sender); });
    addSubview(add);
    return add;
}

ImageView* DialCommonContactView::createTipsViewWithFrame(const QRectF& frame, const QString& text)
{
    auto* tips = new ImageView(frame);
    tips->setTag(kTipsTag);
    // The label reaches one point beyond the image view above and below. In a strip 40 high the
    // view spans y 1 to 39, and the label the full 0 to 40.
    auto* label = new Label(QRectF(0, -1, frame.width(), frame.height() + 2));
    label->setBackgroundColor(Qt::white);
    label->setTextColor(Qt::black);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFont(Font::system(style::typeSmall));
    label->setText(text);
    tips->addSubview(label);
    addSubview(tips);
    return tips;
}

DialCommonButton* DialCommonContactView::makeContactButton(int index, int contactID)
{
    const double h = frame().height();
    auto* button = new DialCommonButton(QRectF(kButtonStep * index, 0, kButtonWidth, h));
    // The tag carries the position in commonList_; clickCommonContactChoose() turns it back into
    // an index.
    button->setTag(kFirstContactTag + index);
    const ContactNodePtr contact = ContactManager::shareInstance().getOneContactByID(contactID);
    const bool known = contact && contact->contactID() != ContactNode::kNoContactID;
    button->setTitle(known ? contact->getContactFullName() : QString::fromUtf8(kUnknownTitle));
    giveButtonLook(button);
    button->setBackgroundColor(clearColor());
    button->show();
    button->addTarget(ControlEvent::TouchUpInside, [this](QWidget* sender) { clickCommonContactChoose(sender); });
    addSubview(button);
    return button;
}

void DialCommonContactView::show()
{
    removeOldView();
    const double h = frame().height();
    const int n = int(commonList_.size());
    for (int i = 0; i < std::min(n, kMaxButtons); ++i)
        makeContactButton(i, commonList_.at(i));
    // The add button takes the first free slot: x 0 for no contacts, kButtonStep for one, 2 *
    // kButtonStep for two. The hint follows it only for none or one, and from three contacts on
    // there is neither.
    if (n == 0) {
        createAddButtonWithFrame(QRectF(0, 0, kButtonWidth, h));
        createTipsViewWithFrame(QRectF(kButtonStep, 1, 201, h - 2), QString::fromUtf8(kNoneTips));
    } else if (n == 1) {
        createAddButtonWithFrame(QRectF(kButtonStep, 0, kButtonWidth, h));
        createTipsViewWithFrame(QRectF(2 * kButtonStep, 1, kButtonWidth, h - 2), QString::fromUtf8(kOneTips));
    } else if (n == 2) {
        createAddButtonWithFrame(QRectF(2 * kButtonStep, 0, kButtonWidth, h));
    }
    setNeedsDisplay();
}

void DialCommonContactView::clickCommonContactChoose(QWidget* sender)
{
    const AbstractView* v = viewOf(sender);
    const int i = v ? v->tag() - kFirstContactTag : -1;
    // Covers a sender that is no view, which gives -1, as well as tags outside the contact
    // buttons.
    if (i < 0 || i >= commonList_.size() || i >= kMaxButtons)
        return;
    // The cast gives null both when there is no first tab and when that tab is another kind of
    // screen.
    auto* dial = dynamic_cast<DialViewController*>(firstTabScreen(this));
    if (!dial) {
        qWarning("common contacts: no dial screen to call from");
        return;
    }
    dial->callWithContactID(commonList_.at(i));
}

void DialCommonContactView::addCommonContactChoose(QWidget*)
{
    // The presenter is looked up on first use and kept; contactListViewController() later shows
    // its progress display over the same screen.
    if (!modelViewControler_)
        modelViewControler_ = firstTabScreen(this);
    if (!modelViewControler_)
        return;
    const auto make = ScreenCatalogue::linked(callingLinks::contactChooser);
    if (!make) {
        qWarning("common contacts: no contact chooser in this build");
        return;
    }
    // The chooser can answer after the strip is gone, so the callback checks a guarded pointer.
    QPointer<DialCommonContactView> self(this);
    auto chooser = make(kChooseCommonListType, [self](ViewController* list, const QList<ContactNodePtr>& chosen,
                                                      bool isBack) {
        if (self)
            self->contactListViewController(list, chosen, isBack);
    });
    if (!chooser)
        return;
    auto nav = std::make_shared<CustomNavigationController>(chooser);
    nav->setCanDragBack(false);
    nav->navigationBar()->setTintColor(style::cellBackground.color());
    nav->navigationBar()->setBarTintColor(kBarBlue);
    // Kept so that closeChooser() and the destructor can reach the chooser while it is open.
    showContactNav_ = nav;
    modelViewControler_->presentViewController(nav, true);
}

void DialCommonContactView::contactListViewController(ViewController*, const QList<ContactNodePtr>& chooseResult,
                                                      bool)
{
    // Only the last chosen contact is added. An empty choice, a null entry or a refusal by the
    // engine adds nothing, and the chooser closes in each case.
    if (!chooseResult.isEmpty() && chooseResult.last()) {
        ContactManager& contacts = ContactManager::shareInstance();
        if (contacts.myCommonContactEngine().addCommonContact(chooseResult.last()->contactID())) {
            if (modelViewControler_)
                hud_ = ProgressHUD::showHUDAddedTo(modelViewControler_->view(), true, QStringLiteral("Loading..."),
                                                   true);
            // Set before the refresh, so that a change announced during that call already finds
            // it.
            isAddingCommon_ = true;
            contacts.refreshCommonContact();
        }
    }
    closeChooser(true);
}

void DialCommonContactView::commonContactDataChanged()
{
    Scheduler& scheduler = Scheduler::shared();
    if (scheduler.isMainThread()) {
        commonContactDataChangedInMain();
        return;
    }
    // The contact engine announces from its own threads; the strip is rebuilt on the main
    // thread without holding the engine up (it may be waited for from the main thread).
    QPointer<DialCommonContactView> self(this);
    scheduler.runOnMain([self] {
        if (self)
            self->commonContactDataChangedInMain();
    });
}

void DialCommonContactView::commonContactDataChangedInMain()
{
    // Only the first change after an addition turns the progress display into the success text;
    // later ones just rebuild the strip.
    if (isAddingCommon_) {
        isAddingCommon_ = false;
        if (hud_)
            hud_->showSuccess(Resources::localizedString(QStringLiteral("contact_detail_addCommon")), 1.0,
                              ui::ProgressHUD::Stay::Named);
    }
    commonList_ = ContactManager::shareInstance().commonContactIDList();
    show();
}
