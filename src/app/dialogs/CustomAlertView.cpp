/*
 * Builds a modal dialog as two sibling layers, a dimming background and a box holding the labels,
 * buttons and field, and runs it from creation to deletion. A factory constructs the view, fills
 * the box for its type and starts the animations; the caller then shows it. Buttons, Esc, Enter
 * and the password field's Return all end in the three press methods, which ask the delegate or,
 * without one, close the dialog. Closing sets hiding_, which blocks a second close and further key
 * presses until the delayed disposal.
 */
#include "app/dialogs/CustomAlertView.h"

#include "platform/Scheduler.h"
#include "ui/Animator.h"
#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutOwners.h"
#include "ui/StyleSheet.h"

#include <QDebug>
#include <QMouseEvent>

using namespace ui;

void CustomAlertViewDelegate::leftBtnPressedWithinalertView(CustomAlertView* alertView) { alertView->hideAlertView(); }
void CustomAlertViewDelegate::rightBtnPressedWithinalertView(CustomAlertView* alertView) { alertView->hideAlertView(); }
void CustomAlertViewDelegate::centerBtnPressedWithinalertView(CustomAlertView* alertView) { alertView->hideAlertView(); }

namespace {
QSizeF screenSize()
{
    // With no main window the style's sizes stand in, so a dialog can be built before there is a
    // window; show() sets the dialog's own frame again from the real one.
    if (Window* w = Window::mainWindow())
        return w->bounds().size();
    return {style::windowWidth, style::windowHeight};
}

// The frame is in the parent's coordinates. The label is added to the parent at once, so labels
// made later lie above what was added earlier.
Label* makeLabel(QWidget* parent, const QRectF& frame, const QString& text, const QFont& font, const QColor& colour,
                 TextAlignment alignment)
{
    auto* l = new Label(frame);
    l->setBackgroundColor(clearColor());
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    l->setText(text);
    viewOf(parent)->addSubview(l);
    return l;
}
} // namespace

// type_ must be set before the body runs, because getAlertBounds() reads it. The background is
// added first so that the box lies above it, and the two are siblings so that fading the
// background leaves the box opaque.
CustomAlertView::CustomAlertView(int type, CustomAlertViewDelegate* delegate) : type_(type), customDelegate_(delegate)
{
    setFrame(QRectF(QPointF(0, 0), screenSize()));
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    backgroundView_ = new View(bounds());
    backgroundView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The password check lies on a textured grey; the others on black.
    backgroundView_->setBackgroundColor(type == PasswordCheck ? rgb(111, 113, 121) : QColor(Qt::black));
    addSubview(backgroundView_);
    alertView_ = new View(getAlertBounds());
    addSubview(alertView_);
}

// The bounce is registered on alertView_, so it is dropped here, while that view still exists.
CustomAlertView::~CustomAlertView() { Animator::shared().removeAnimations(alertView_); }

QRectF CustomAlertView::alertBoundsForType(int type, const QSizeF& screen)
{
    // On a 320 x 480 screen this gives (20, 100), where true centring of a height of 180 would
    // give y = 150.
    if (type == PasswordCheck)  // 50 points above the centre: the offset uses 280, not 180
        return {(screen.width() - 280) / 2, (screen.height() - 280) / 2, 280, 180};
    // The picture sets the size of the box, and the builders place their parts at fixed points on
    // it. A picture of 300 x 140, for example, would lie at (10, 170) on a 320 x 480 screen.
    const QSizeF s = Image::named(QStringLiteral("AlertView_background.png")).size();
    return {(screen.width() - s.width()) / 2, (screen.height() - s.height()) / 2, s.width(), s.height()};
}

QRectF CustomAlertView::getAlertBounds() const { return alertBoundsForType(type_, screenSize()); }

Button* CustomAlertView::addButton(const QRectF& frame, const QString& image, const QString& title,
                                   void (CustomAlertView::*action)())
{
    auto* b = new Button(frame);
    const Image bg = Image::named(image);
    // A frame with no width or height means "as large as the picture": (155, 85, 0, 0) keeps its
    // corner at (155, 85) and takes the picture's size. A full frame, such as 249 x 43, is kept
    // and the picture stretches to it.
    if (frame.size().isEmpty())
        b->setFrame(QRectF(frame.topLeft(), bg.size()));
    // Stretched by its rounded ends, so that every size keeps round corners.
    b->setBackgroundImage(bg.isNull() ? bg : bg.stretchable(int(bg.size().width() / 2), int(bg.size().height() / 2)));
    b->setTitle(title);
    b->setTitleFont(Font::system(style::typeRow));
    // The click runs the same member function that the Esc and Enter handlers call, so a press
    // reaches the delegate in one way whatever caused it.
    b->addTarget(ControlEvent::TouchUpInside, [this, action](QWidget*) { (this->*action)(); });
    alertView_->addSubview(b);
    return b;
}

// Has to run before the labels and buttons are added, or the picture would cover them.
void CustomAlertView::buildBox()
{
    auto* bg = new ImageView(alertView_->bounds());
    bg->setImage(Image::named(QStringLiteral("AlertView_background.png")));
    alertView_->addSubview(bg);
}

// The caller picks msgY to suit the text. The message is 40 high, so at 40 it ends at 80 and at 30
// it ends at 70, both above the buttons, which start at 85.
void CustomAlertView::buildTypeOne(const QString& title, const QString& msg, const QString& right, const QString& left,
                                   double msgY, double msgFontSize)
{
    buildBox();
    titleLabel_ = makeLabel(alertView_, QRectF(10, 10, 280, 20), title, Font::boldSystem(style::typeTitle), Qt::white,
                            TextAlignment::Center);
    contentLabel_ = makeLabel(alertView_, QRectF(20, msgY, 260, 40), msg, Font::system(msgFontSize), Qt::white,
                              TextAlignment::Center);
    // Together with word wrap this lets a long message run over several lines instead of one.
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    rightButton_ = addButton(QRectF(155, 85, 0, 0), QStringLiteral("button_selected.png"), right,
                             &CustomAlertView::rightBtnPressed);
    leftButton_ = addButton(QRectF(20, 85, 0, 0), QStringLiteral("button_unselected.png"), left,
                            &CustomAlertView::leftBtnPressed);
}

// The dialog comes back built and animating but not yet on a window. It deletes itself after
// hideAlertView(), so a caller that keeps the pointer longer should hold it in a QPointer.
CustomAlertView* CustomAlertView::initWithTitle(const QString& title, const QString& msg, const QString& rightBtnTitle,
                                                const QString& leftBtnTitle, CustomAlertViewDelegate* delegate)
{
    auto* a = new CustomAlertView(TwoButtons, delegate);
    a->buildTypeOne(title, msg, rightBtnTitle, leftBtnTitle, 40, 15);
    a->startAppearing();
    return a;
}

CustomAlertView* CustomAlertView::initWithTitle(const QString& title, const QString& msg, const QString& rightBtnTitle,
                                                const QString& leftBtnTitle, CustomAlertViewDelegate* delegate,
                                                double msgFontSize)
{
    auto* a = new CustomAlertView(TwoButtons, delegate);
    a->buildTypeOne(title, msg, rightBtnTitle, leftBtnTitle, 30, msgFontSize);
    a->startAppearing();
    return a;
}

// With a null delegate, centerBtnPressed() falls through to hideAlertView(), unless
// setCustomDelegate() is called later.
CustomAlertView* CustomAlertView::initWithTitle(const QString& title, const QString& msg, const QString& centerBtnTitle)
{
    auto* a = new CustomAlertView(OneButton, nullptr);
    a->buildBox();
    a->titleLabel_ = makeLabel(a->alertView_, QRectF(0, 10, 300, 20), title, Font::boldSystem(style::typeTitle), Qt::white,
                               TextAlignment::Center);
    a->contentLabel_ = makeLabel(a->alertView_, QRectF(20, 45, 260, 20), msg, Font::system(style::typeBody), Qt::white,
                                 TextAlignment::Center);
    a->centerButton_ = a->addButton(QRectF(27, 85, 249, 43), QStringLiteral("bigbuttonbkimg.png"), centerBtnTitle,
                                    &CustomAlertView::centerBtnPressed);
    a->startAppearing();
    return a;
}

CustomAlertView* CustomAlertView::initProgressAlertViewWithTitle(const QString& title, const QString& msg,
                                                                 const QString& centerBtnTitle,
                                                                 CustomAlertViewDelegate* delegate)
{
    auto* a = new CustomAlertView(Progress, delegate);
    a->buildBox();
    a->titleLabel_ = makeLabel(a->alertView_, QRectF(0, 10, 300, 20), title, Font::boldSystem(style::typeTitle), Qt::white,
                               TextAlignment::Center);
    // The spinner and the message share a centre line at y = 60 (45 + 15 and 50 + 10). The spinner
    // ends at x = 110, which leaves a gap of 10 before the text.
    a->buildIndicator(QRectF(80, 45, 30, 30));
    a->contentLabel_ = makeLabel(a->alertView_, QRectF(120, 50, 150, 20), msg, Font::system(style::typeBody), Qt::white,
                                 TextAlignment::Center);
    a->centerButton_ = a->addButton(QRectF(27, 85, 249, 43), QStringLiteral("button_selected.png"), centerBtnTitle,
                                    &CustomAlertView::centerBtnPressed);
    a->startAppearing();
    return a;
}

// Comes last in each factory, once the box has its parts. It needs only the two layers made by the
// constructor, so it works even if the login layout failed to load.
void CustomAlertView::startAppearing()
{
    // The start value is set outside any animation; otherwise the fade would not be sure to begin
    // at 0 on its way to 0.6.
    Animator::performWithoutAnimation([&] { backgroundView_->setAlpha(0); });
    Animator::animate(QStringLiteral("fadeIn"), kFadeDuration, AnimationOptions{},
                      [&] { backgroundView_->setAlpha(kBackgroundAlpha); });
    // The last key frame is 1.0, so the box comes to rest at its natural size after going under
    // and over it.
    Animator::keyframes(alertView_, AbstractView::Property::Transform,
                        {QVariant::fromValue(Transform::scale(0.9)), QVariant::fromValue(Transform::scale(1.1)),
                         QVariant::fromValue(Transform::scale(1.0))},
                        kBounceDuration);
}

void CustomAlertView::show()
{
    // Without a main window the call has no effect and can be made again later.
    Window* w = Window::mainWindow();
    if (!w)
        return;
    // The window may have changed size since the constructor measured it.
    setFrame(w->bounds());
    w->addOverlay(this, Window::LevelAlert);
    raise();
    // Focus is asked for only after the dialog is on the window. The field is tested because it
    // stays null when the login layout fails to load.
    if (type_ == PasswordCheck && textField_)
        textField_->becomeFirstResponder();
}

void CustomAlertView::hideAlertView()
{
    // A second press or a delegate that hides twice must not schedule a second disposal. The flag
    // is never reset: a dialog that has been hidden can't be used again.
    if (hiding_)
        return;
    hiding_ = true;
    // The box disappears at once; only the background fades.
    alertView_->setHidden(true);
    endEditing(true);
    Animator::animate(QStringLiteral("fadeOut"), kFadeDuration, AnimationOptions{}, [&] { backgroundView_->setAlpha(0); });
    // The dialog may be deleted by other means, for example with its parent, before the timer
    // fires. The guarded pointer then reads null and the callback does nothing.
    QPointer<CustomAlertView> self(this);
    Scheduler::shared().after(kRemoveDelayMs, [self] {
        if (self)
            self->dispose();
    });
}

// With a delegate, the dialog stays open until the delegate calls hideAlertView(), which the base
// class's version does. When the weak delegate reads null, the dialog closes itself, so it can't
// be left without a way out.
void CustomAlertView::leftBtnPressed()
{
    if (customDelegate_)
        customDelegate_->leftBtnPressedWithinalertView(this);
    else
        hideAlertView();
}

void CustomAlertView::rightBtnPressed()
{
    if (customDelegate_)
        customDelegate_->rightBtnPressedWithinalertView(this);
    else
        hideAlertView();
}

void CustomAlertView::centerBtnPressed()
{
    if (customDelegate_)
        customDelegate_->centerBtnPressedWithinalertView(this);
    else
        hideAlertView();
}

void CustomAlertView::setTitle(const QString& title)
{
    // The label is null when the login layout could not be loaded; the new title is then dropped.
    if (titleLabel_)
        titleLabel_->setText(title);
}

// Returns whether a button was pressed. The left button goes first, as in types 1, 4 and 5; types
// 2 and 3 have just a centre button, so Esc and Enter do the same there. While the dialog is
// closing it returns false and the delegate isn't called again.
bool CustomAlertView::overlayBack()
{
    if (hiding_)
        return false;
    if (leftButton_)
        leftBtnPressed();
    else if (centerButton_)
        centerBtnPressed();
    else
        return false;
    return true;
}

// The mirror of overlayBack(): the right button goes first, then the centre one.
bool CustomAlertView::overlayAccept()
{
    if (hiding_)
        return false;
    if (rightButton_)
        rightBtnPressed();
    else if (centerButton_)
        centerBtnPressed();
    else
        return false;
    return true;
}

void CustomAlertView::mouseReleaseEvent(QMouseEvent* e)
{
    // A click that reaches the dialog itself, rather than a control on it, takes the focus from
    // the text field.
    endEditing(true);
    View::mouseReleaseEvent(e);
}

bool CustomAlertView::passwordFieldAccepts(const QString& current, const QString& replacement)
{
    // Deleting is always allowed; adding stops once the field holds more than 15.
    if (replacement.isEmpty())
        return true;
    // Only the length before the change counts. A field of 15 takes one more character and becomes
    // 16, which then takes none; a paste at 15 goes in whole.
    return current.size() <= kPasswordTypingLimit;
}

// "1234567890" becomes "123456789", and a shorter text comes back unchanged. QString counts UTF-16
// units, so a character outside the basic plane uses up two of the nine.
QString CustomAlertView::textInputLimited(const QString& text) { return text.left(kTextInputLimit); }

// ---- the spinner and the text fields ----

void CustomAlertView::buildIndicator(const QRectF& frame)
{
    // The spinner turns from creation on, even before show().
    indicator_ = new ActivityIndicator(ActivityIndicatorStyle::WhiteLarge);
    indicator_->setFrame(frame);
    alertView_->addSubview(indicator_);
    indicator_->startAnimating();
}

CustomAlertView* CustomAlertView::initTextFieldWithTitle(const QString& title, const QString& msg,
                                                         const QString& rightBtnTitle, const QString& leftBtnTitle,
                                                         CustomAlertViewDelegate* delegate)
{
    auto* a = new CustomAlertView(TextInput, delegate);
    a->buildTextField(title, msg, rightBtnTitle, leftBtnTitle);
    a->startAppearing();
    return a;
}

CustomAlertView* CustomAlertView::initLoginWithDelegate(CustomAlertViewDelegate* delegate, const QString& userId,
                                                        const QString& title, const QString& rightBtnTitle)
{
    auto* a = new CustomAlertView(PasswordCheck, delegate);
    a->buildLogin(userId, title, rightBtnTitle);
    a->startAppearing();
    return a;
}

void CustomAlertView::buildTextField(const QString& title, const QString& placeholder, const QString& right,
                                     const QString& left)
{
    buildBox();
    titleLabel_ = makeLabel(alertView_, QRectF(0, 15, 300, 20), title, Font::boldSystem(style::typeTitle), Qt::white,
                            TextAlignment::Center);
    // Starts empty, in a strip from y = 33 to 45 just above the field. Callers can put a short
    // note there through contentLabel().
    contentLabel_ = makeLabel(alertView_, QRectF(0, 33, 300, 12), QString(), Font::system(8), Qt::white,
                              TextAlignment::Center);
    textField_ = new TextField(QRectF(21, 45, 260, 30));
    textField_->setBorderStyle(BorderStyle::RoundedRect);
    textField_->setPlaceholder(placeholder);
    textField_->setClearButtonMode(ClearButtonMode::WhileEditing);
    QPointer<TextField> field(textField_);
    // Longer text, typed or pasted, is cut to its first characters at every change.
    textField_->addTarget(ControlEvent::EditingChanged, [field](QWidget*) {
        // The length test also ends any recursion: if setText() raises the same event again, the
        // text is already down to nine characters and is left alone.
        if (field && field->text().size() > kTextInputLimit)
            field->setText(textInputLimited(field->text()));
    });
    alertView_->addSubview(textField_);
    rightButton_ = addButton(QRectF(155, 85, 0, 0), QStringLiteral("button_selected.png"), right,
                             &CustomAlertView::rightBtnPressed);
    leftButton_ = addButton(QRectF(20, 85, 0, 0), QStringLiteral("button_unselected.png"), left,
                            &CustomAlertView::leftBtnPressed);
}

namespace {
// The password box's parts, from the layout "CustomAlertViewLogin".
struct LoginLayout : LayoutOwner {
    // Must be set before the layout is loaded, because bindLayout() copies its value into the
    // button actions.
    CustomAlertView* alert = nullptr;
    Label* titleLabel = nullptr;
    Label* userIdLabel = nullptr;
    TextField* textField = nullptr;
    Button* rightButton = nullptr;
    Button* leftButton = nullptr;
    void bindLayout(LayoutBindings& b) override
    {
        b.outlet("titleLabel", titleLabel);
        b.outlet("userIdLabel", userIdLabel);
        b.outlet("textField", textField);
        b.outlet("rightButton", rightButton);
        b.outlet("leftButton", leftButton);
        // The layout's owner is gone once the dialog is built: the actions hold the dialog.
        b.action("rightBtnPressed", [a = alert](QWidget*) { a->rightBtnPressed(); });
        b.action("leftBtnPressed", [a = alert](QWidget*) { a->leftBtnPressed(); });
    }
    static QString layoutName() { return QStringLiteral("CustomAlertViewLogin"); }
    QString layoutClassName() const override { return layoutName(); }
};
// Registers the layout name during static initialisation, before any dialog can ask for it. The
// comma expression only gives the constant a value.
const bool loginLayoutOwner = (registerLayoutOwner(LoginLayout::layoutName()), true);
} // namespace

void CustomAlertView::buildLogin(const QString& userId, const QString& title, const QString& right)
{
    setBackgroundColor(rgb(153, 153, 153, 0.5));
    alertView_->setBackgroundColor(Qt::white);
    alertView_->setCornerRadius(8);
    // Lives on the stack for this call alone. Loading fills its pointers, and those needed later
    // are copied into the dialog's members below.
    LoginLayout parts;
    parts.alert = this;
    const LayoutLoader::Result r = LayoutLoader::load(parts.layoutClassName(), &parts);
    // On failure the box stays empty and the title, field and button members stay null. The null
    // tests in setTitle(), show() and the key handlers rely on this.
    if (!r.ok()) {
        qWarning().noquote() << r.error;
        return;
    }
    // The loaded top-level objects are moved into the box, so their frames count from its corner.
    for (QWidget* w : r.objects)
        alertView_->addSubview(w);
    titleLabel_ = parts.titleLabel;
    titleLabel_->setText(title);
    parts.userIdLabel->setText(userId);
    textField_ = parts.textField;
    // Makes the dialog answer for the field, which brings the typing limit and the Return key into
    // play.
    textField_->setDelegate(this);
    textField_->setReturnKeyType(ReturnKeyType::Done);
    rightButton_ = parts.rightButton;
    rightButton_->setTitle(right);
    leftButton_ = parts.leftButton;
    // The pictures keep their rounded ends at this smaller size.
    const EdgeInsets caps{10, 12, 10, 12};
    rightButton_->setBackgroundImage(Image::named(QStringLiteral("button_selected.png")).resizable(caps));
    leftButton_->setBackgroundImage(Image::named(QStringLiteral("button_unselected.png")).resizable(caps));
    for (Button* b : {rightButton_, leftButton_})
        b->setTitleColor(Qt::white);
}

bool CustomAlertView::shouldChangeCharactersInRange(TextField* field, int location, int length, const QString& replacement)
{
    (void)location, (void)length;
    // Types other than the password check accept each change here; the text field of type 4 is cut
    // after the change instead.
    if (type_ != PasswordCheck)
        return true;
    return passwordFieldAccepts(field->text(), replacement);
}

bool CustomAlertView::textFieldShouldReturn(TextField*)
{
    // Return takes the same path as a click on the right button, so the delegate can read the
    // password through textField() while the dialog is still up.
    rightBtnPressed();
    return false;
}
