/*
 * Lays out and runs alerts and bottom sheets as overlays of a window. Two static lists, one of
 * shown and one of waiting alerts, decide whether show() presents an alert or queues it;
 * dismissing an answered alert lets the next one in. A click goes to the delegate, then to
 * onClick_, then to the dismissal, whose last step hides the view, reports and disposes of it.
 * These callbacks may destroy the object, so a QPointer is tested between them. Changes to an
 * alert's texts or buttons go through rebuild(), while a sheet builds its views when it is shown.
 */
#include "ui/AlertView.h"

#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/MainThread.h"
#include "ui/StyleSheet.h"
#include "ui/TextField.h"

namespace ui {

namespace {
constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
const QColor kButtonBlue(0, 122, 255);

// Texts from a server may be of any length: an alert shows at most this much of them
// (more would not fit the box anyway), ending in an ellipsis when it was cut.
QString shownText(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    // Index `most` is the first unit left out. If it is the low half of a surrogate pair, its high
    // half would be the last one kept, so the cut moves back by one: with most = 200 and a pair at
    // 199 and 200, units 0 to 198 stay. The ellipsis comes on top, so the result can be most + 1
    // units long.
    qsizetype cut = most;
    if (text[cut].isLowSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// In the order of presentation, including boxes that stepped aside. The entries are guarded
// pointers and may be null, so readers test them before use.
QList<QPointer<AlertView>>& shownAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

// Alerts with buttons shown while another one was up, in the order they came.
QList<QPointer<AlertView>>& waitingAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), message_(message), delegate_(delegate)
{
    setBackgroundColor(rgb(0, 0, 0, 0.4));
    box_ = new View;
    box_->setBackgroundColor(rgb(248, 248, 248, 0.98));
    box_->setCornerRadius(8);
    addSubview(box_);
    titleLabel_ = new Label;
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    box_->addSubview(titleLabel_);
    messageLabel_ = new Label;
    messageLabel_->setFont(Font::system(14));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    box_->addSubview(messageLabel_);
    // Without a cancel title nothing is added and cancelIndex_ stays -1: the titles "A" and "B"
    // are then 0 and 1, but 1 and 2 when there is a cancel button.
    if (!cancelButtonTitle.isEmpty()) {
        titles_.append(cancelButtonTitle);
        cancelIndex_ = 0;
    }
    titles_ += otherButtonTitles;
    rebuild();
}

// An alert can be destroyed without having been dismissed, so its entries are taken out of both
// lists here too.
AlertView::~AlertView()
{
    shownAlerts().removeAll(QPointer<AlertView>(this));
    waitingAlerts().removeAll(QPointer<AlertView>(this));
}

void AlertView::setTitle(const QString& t)
{
    title_ = t;
    rebuild();
}

void AlertView::setMessage(const QString& m)
{
    message_ = m;
    rebuild();
}

// The new button goes to the end, so the indexes given out before stay valid. The Button objects
// do not: rebuild() replaces them, and a pointer taken earlier from buttonAtIndex() must not be
// kept.
int AlertView::addButtonWithTitle(const QString& title)
{
    titles_.append(title);
    rebuild();
    return int(titles_.size()) - 1;
}

int AlertView::firstOtherButtonIndex() const
{
    for (int i = 0; i < titles_.size(); ++i)
        if (i != cancelIndex_)
            return i;
    return -1;
}

// Replaces the text fields, so text typed before the change is lost. Set the style before reading
// fields or keeping pointers to them.
void AlertView::setAlertViewStyle(AlertViewStyle s)
{
    style_ = s;
    for (TextField* f : fields_)
        f->dispose();
    fields_.clear();
    const int n = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        auto* f = new TextField;
        f->setBorderStyle(BorderStyle::Line);
        f->setBackgroundColor(Qt::white);
        f->setFont(Font::system(14));
        // In the login style field 0 is the plain name and field 1 the hidden password.
        f->setSecureTextEntry(s == AlertViewStyle::SecureTextInput || (s == AlertViewStyle::LoginAndPasswordInput && i == 1));
        box_->addSubview(f);
        fields_.append(f);
    }
    rebuild();
}

// Recreates the buttons from titles_, because the click handlers capture their index. The text
// fields are left alone and keep what was typed.
void AlertView::rebuild()
{
    for (Button* b : buttons_)
        b->dispose();
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        auto* b = new Button;
        b->setTitle(titles_[i]);
        b->setTitleFont(i == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
        b->setTitleColor(kButtonBlue);
        b->setTitleColor(rgb(0, 122, 255, 0.4), StateHighlighted);
        b->setBorderWidth(style::rimWidth);
        b->setBorderColor(QColor(200, 200, 200));
        b->addTarget(ControlEvent::TouchUpInside, [this, i](QWidget*) { clickButtonAtIndex(i); });
        box_->addSubview(b);
        buttons_.append(b);
    }
    titleLabel_->setText(shownText(title_, kMostTitleShown));
    messageLabel_->setText(shownText(message_, kMostMessageShown));
    layoutSubviews();
}

void AlertView::layoutSubviews()
{
    const QRectF b = bounds();
    // The constructor gets here through rebuild(), before the alert has a size. present() lays out
    // again once the frame is set.
    if (!box_ || b.isEmpty())
        return;
    // 270 less a margin of 16 on both sides gives 238 for the texts and fields.
    const double inner = kBoxWidth - 32;
    // y runs down the box and ends as its height. A title 20 high takes it from 18 to 18 + 20 + 6
    // = 44, where the message starts.
    double y = 18;
    if (!title_.isEmpty()) {
        const double h = titleLabel_->sizeThatFits({inner, 0}).height();
        titleLabel_->setFrame(QRectF(16, y, inner, h));
        y += h + 6;
    }
    titleLabel_->setHidden(title_.isEmpty());
    if (!message_.isEmpty()) {
        const double h = messageLabel_->sizeThatFits({inner, 0}).height();
        // A long message is held to the window height less 200, which leaves room for the title
        // and the buttons: at most 280 in a window 480 high.
        messageLabel_->setFrame(QRectF(16, y, inner, std::min(h, b.height() - 200)));
        y += messageLabel_->frame().height() + 6;
    }
    messageLabel_->setHidden(message_.isEmpty());
    for (TextField* f : fields_) {
        f->setFrame(QRectF(16, y + 4, inner, 28));
        y += 34;
    }
    y += 12;
    if (buttons_.size() == 2) {
        // Two buttons side by side, the cancel button on the left.
        const int left = cancelIndex_ == 1 ? 1 : 0;
        buttons_[left]->setFrame(QRectF(0, y, kBoxWidth / 2, kButtonHeight));
        buttons_[1 - left]->setFrame(QRectF(kBoxWidth / 2, y, kBoxWidth / 2, kButtonHeight));
        y += kButtonHeight;
    } else {
        // Stacked, the cancel button at the bottom.
        for (int i = 0; i < buttons_.size(); ++i) {
            if (i == cancelIndex_)
                continue;
            buttons_[i]->setFrame(QRectF(0, y, kBoxWidth, kButtonHeight));
            y += kButtonHeight;
        }
        if (cancelIndex_ >= 0) {
            buttons_[cancelIndex_]->setFrame(QRectF(0, y, kBoxWidth, kButtonHeight));
            y += kButtonHeight;
        }
    }
    // The box must take its place at once, even when the layout runs inside somebody's animation
    // block.
    Animator::performWithoutAnimation([&] {
        // A fixed frame replaces the computed one and moves the title up to 14. The message,
        // fields and buttons keep the places worked out above for a box of kBoxWidth.
        if (!fixedBox_.isEmpty()) {
            box_->setFrame(fixedBox_);
            titleLabel_->setFrame(QRectF(16, 14, fixedBox_.width() - 32, titleLabel_->frame().height()));
            return;
        }
        // Centred, then lifted by 10, but never nearer than 10 to the top. In a window 480 high a
        // box of 160 starts at 150; one of 470 would start at -5 and is put at 10.
        box_->setFrame(QRectF((b.width() - kBoxWidth) / 2, std::max(10.0, (b.height() - y) / 2 - 10), kBoxWidth, y));
    });
}

void AlertView::setFixedBoxFrame(const QRectF& frame)
{
    fixedBox_ = frame;
    layoutSubviews();
}

AlertView* AlertView::showTagged(int tag, const QString& title, const QString& message, AlertViewDelegate* delegate,
                                 const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
{
    auto* alert = new AlertView(title, message, delegate, cancelButtonTitle, otherButtonTitles);
    alert->setTag(tag);
    alert->show();
    return alert;
}

// An alert is good for one showing: shown_ is not reset by the dismissal, so a later call returns
// at once.
void AlertView::show()
{
    assertMainThread("AlertView::show");
    if (shown_ || waiting_)
        return;
    // Alerts without buttons skip the queue and are presented straight away.
    if (hasButtons())
        for (auto& a : shownAlerts())
            if (a && a->hasButtons()) {
                waiting_ = true;
                waitingAlerts().append(this);
                return;
            }
    present();
}

void AlertView::present()
{
    Window* w = Window::keyWindow() ? Window::keyWindow() : Window::mainWindow();
    // shown_ is still false here, so a direct show() that found no window can be repeated later.
    if (!w) {
        qWarning("AlertView::show: no window");
        return;
    }
    Window* host = Window::of(w) ? Window::of(w) : w;
    shown_ = true;
    waiting_ = false;
    if (hasButtons())
        for (auto& a : shownAlerts())
            if (a && !a->hasButtons() && !a->isHidden()) {
                // The mark tells boxes hidden here from those hidden by other code;
                // showWhatWaits() brings back just the marked ones.
                a->steppedAside_ = true;
                a->setHidden(true);
            }
    // Listed before the delegate is told, so visibleAlerts() called from willPresentAlertView()
    // already contains this alert.
    shownAlerts().append(this);
    if (delegate_)
        delegate_->willPresentAlertView(this);
    // Sizing comes before the layout below, which does nothing while the bounds are empty.
    Animator::performWithoutAnimation([&] { setFrame(host->bounds()); });
    host->addOverlay(this, Window::LevelAlert);
    layoutSubviews();
    if (!fields_.isEmpty())
        fields_.first()->becomeFirstResponder();
    else
        setFocus(Qt::OtherFocusReason);
    // Dim in, box pops from 1.2 to 1.
    Animator::performWithoutAnimation([&] {
        setAlpha(0);
    });
    // The completion comes after the fade, by which time the alert may have been destroyed.
    QPointer<AlertView> self(this);
    Animator::animate(QStringLiteral("alertShow"), 0.2, AnimationOptions{}, [&] { setAlpha(1); }, [self](bool) {
        if (self && self->delegate_)
            self->delegate_->didPresentAlertView(self);
    });
    // The three values are spread evenly over the 0.2 s, so 1.05 is reached at 0.1 s. Key frames
    // do not change the box's own transform, which is shown again at the end.
    Animator::keyframes(box_, Property::Transform,
                        {QVariant::fromValue(Transform::scale(1.2)), QVariant::fromValue(Transform::scale(1.05)),
                         QVariant::fromValue(Transform::identity())},
                        0.2);
}

// Out-of-range indexes and clicks during a dismissal are ignored. The delegate may dismiss the
// alert itself: onClick_ is still called if the alert lives, and the dismissal at the end then
// returns early.
void AlertView::clickButtonAtIndex(int index)
{
    if (dismissing_ || index < 0 || index >= titles_.size())
        return;
    QPointer<AlertView> self(this);
    if (delegate_)
        delegate_->alertViewClickedButtonAtIndex(this, index);
    if (!self)
        return;
    if (onClick_)
        onClick_(index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (dismissing_)
        return;
    // Set before the callbacks below, so a delegate that dismisses again from inside them changes
    // nothing.
    dismissing_ = true;
    // A presented alert with buttons is what holds the others back. One that was still waiting, or
    // a box without buttons, releases nobody when it goes.
    const bool answered = shown_ && hasButtons();
    // Must come before showWhatWaits(), which would otherwise find this alert among the shown ones
    // and let nothing through. The next alert is thus presented while this one is still fading.
    shownAlerts().removeAll(QPointer<AlertView>(this));
    if (waiting_) {
        waiting_ = false;
        waitingAlerts().removeAll(QPointer<AlertView>(this));
    }
    if (answered)
        showWhatWaits();
    if (delegate_)
        delegate_->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    QPointer<AlertView> self(this);
    // Runs after the fade or directly. The view is hidden before the delegate hears of it, and
    // self is tested again afterwards because the delegate may have deleted the alert.
    auto finish = [self, buttonIndex](bool) {
        if (!self)
            return;
        AlertViewDelegate* d = self->delegate_;
        self->setHidden(true);
        if (d)
            d->alertViewDidDismissWithButtonIndex(self, buttonIndex);
        if (self)
            self->dispose();
    };
    // An alert that was never presented has nothing to fade, but its delegate still gets both
    // dismissal calls.
    if (!shown_ || !animated) {
        finish(true);
        return;
    }
    Animator::animate(QStringLiteral("alertDismiss"), 0.2, AnimationOptions{}, [&] { setAlpha(0); }, finish);
}

void AlertView::showWhatWaits()
{
    for (auto& a : shownAlerts())
        if (a && a->hasButtons())
            return;
    // Presents one alert and stops. Entries whose alert is gone or no longer waits are dropped on
    // the way. Boxes that stepped aside stay hidden until this queue is empty.
    while (!waitingAlerts().isEmpty()) {
        QPointer<AlertView> next = waitingAlerts().takeFirst();
        if (next && next->waiting_) {
            next->present();
            return;
        }
    }
    for (auto& a : shownAlerts())
        if (a && a->steppedAside_) {
            a->steppedAside_ = false;
            a->setHidden(false);
            a->raise();
        }
}

// Boxes that stepped aside are included although hidden; waiting alerts are not. The result is a
// copy, so closing alerts while walking through it does not disturb the loop.
QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> out;
    for (auto& a : shownAlerts())
        if (a)
            out.append(a);
    return out;
}

AlertView* AlertView::visibleAlert(int tag)
{
    for (AlertView* a : visibleAlerts())
        if (a->tag() == tag)
            return a;
    return nullptr;
}

// With several buttons and no cancel button the key is taken but presses nothing, since no choice
// is the obvious one. During the fade the key is refused.
bool AlertView::overlayBack()
{
    if (dismissing_)
        return false;
    if (cancelIndex_ >= 0)
        clickButtonAtIndex(cancelIndex_);
    else if (titles_.size() == 1)
        clickButtonAtIndex(0);
    return true;  // an alert keeps the keys from the screens below
}

bool AlertView::overlayAccept()
{
    if (dismissing_)
        return false;
    const int i = firstOtherButtonIndex();
    // For an alert without buttons both indexes are -1, which clickButtonAtIndex() ignores; the
    // key is still taken.
    clickButtonAtIndex(i >= 0 ? i : cancelIndex_);
    return true;
}

// ---- ActionSheet -------------------------------------------------------------------------

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), delegate_(delegate)
{
    setBackgroundColor(rgb(0, 0, 0, 0.4));
    if (!destructiveButtonTitle.isEmpty()) {
        titles_.append(destructiveButtonTitle);
        destructiveIndex_ = 0;
    }
    titles_ += otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        titles_.append(cancelButtonTitle);
        cancelIndex_ = int(titles_.size()) - 1;
    }
}

// Appended after the cancel button, whose index stays as it was: with cancel at 2 the new button
// is 3, yet it is drawn on the upper card. Add buttons before showInView(), as this creates no
// view.
int ActionSheet::addButtonWithTitle(const QString& title)
{
    titles_.append(title);
    return int(titles_.size()) - 1;
}

void ActionSheet::build()
{
    // buttons_ points at views inside the old panel, so it is cleared together with it.
    delete panel_;
    buttons_.clear();
    panel_ = new View;
    addSubview(panel_);
    const double w = bounds().width();
    const double margin = 8, rowHeight = style::rowHeight;
    const QColor ground(248, 248, 248), line(214, 214, 218);
    // The title and the buttons but cancel stand together on an opaque card of their own;
    // cancel on one below: nothing of the dimmed screen shows through either.
    auto* group = new View(QRectF(margin, margin, w - 2 * margin, 0));
    group->setBackgroundColor(ground);
    group->setCornerRadius(8);
    group->setClipsToBounds(true);
    panel_->addSubview(group);
    double y = 0;
    if (!title_.isEmpty()) {
        auto* l = new Label(QRectF(12, 10, group->frame().width() - 24, 30));
        l->setText(title_);
        l->setFont(Font::system(13));
        l->setTextColor(QColor(120, 120, 120));
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(0);
        l->setFrame(QRectF(12, 10, group->frame().width() - 24,
                           std::max(20.0, l->sizeThatFits({group->frame().width() - 24, 0}).height())));
        group->addSubview(l);
        // A title 20 high ends at 30 and puts the first row at 40.
        y = l->frame().bottom() + 10;
    }
    auto makeButton = [&](int i, const QRectF& frame) {
        auto* b = new Button(frame);
        b->setTitle(titles_[i]);
        b->setTitleFont(i == cancelIndex_ ? Font::boldSystem(19) : Font::system(19));
        b->setTitleColor(i == destructiveIndex_ ? QColor(255, 59, 48) : QColor(0, 122, 255));
        b->setBackgroundColor(ground);
        b->setBackgroundImage(Image::filled(QColor(226, 226, 230), QSizeF(1, 1)), StateHighlighted);
        b->addTarget(ControlEvent::TouchUpInside, [this, i](QWidget*) { clickButtonAtIndex(i); });
        return b;
    };
    QList<Button*> byIndex;
    for (int i = 0; i < titles_.size(); ++i) {
        if (i == cancelIndex_) {
            // Holds the cancel button's place, so that positions in this list stay equal to the
            // indexes in titles_. The button itself is filled in below.
            byIndex.append(nullptr);
            continue;
        }
        // No line is drawn at the very top of the card. Without a title, three rows get two lines
        // and are 3 * rowHeight + 1 high.
        if (y > 0) {
            auto* sep = new View(QRectF(0, y, group->frame().width(), 0.5));
            sep->setBackgroundColor(line);
            group->addSubview(sep);
            y += 0.5;
        }
        Button* b = makeButton(i, QRectF(0, y, group->frame().width(), rowHeight));
        group->addSubview(b);
        byIndex.append(b);
        y += rowHeight;
    }
    group->setFrame(QRectF(margin, margin, w - 2 * margin, y));
    // A sheet with nothing but a cancel button has an empty upper card. It is hidden and takes no
    // room, so the cancel button starts at 8 from the top of the panel.
    double bottom = y > 0 ? group->frame().bottom() : 0;
    if (y <= 0)
        group->setHidden(true);
    if (cancelIndex_ >= 0) {
        Button* cancel = makeButton(cancelIndex_, QRectF(margin, bottom + margin, w - 2 * margin, rowHeight));
        cancel->setCornerRadius(8);
        cancel->setClipsToBounds(true);
        panel_->addSubview(cancel);
        byIndex[cancelIndex_] = cancel;
        bottom = cancel->frame().bottom();
    }
    buttons_ = byIndex;
    const double height = bottom + margin;
    panel_->setFrame(QRectF(0, bounds().height() - height, w, height));
}

void ActionSheet::showInView(QWidget* view)
{
    assertMainThread("ActionSheet::showInView");
    Window* host = Window::of(view);
    if (!host)
        host = Window::mainWindow();
    if (!host)
        return;
    // build() reads bounds() for the width and the bottom edge, so the frame has to be set first.
    Animator::performWithoutAnimation([&] { setFrame(host->bounds()); });
    build();
    host->addOverlay(this, Window::LevelAlert);
    setFocus(Qt::OtherFocusReason);
    const QRectF rest = panel_->frame();
    Animator::performWithoutAnimation([&] {
        // Starts lower by its own height, just below the window's bottom edge, and slides back to
        // `rest`.
        panel_->setFrame(rest.translated(0, rest.height()));
        setAlpha(0);
    });
    Animator::animate(QStringLiteral("actionSheetShow"), 0.3, AnimationOptions{}, [&] {
        panel_->setFrame(rest);
        setAlpha(1);
    });
}

void ActionSheet::clickButtonAtIndex(int index)
{
    if (dismissing_ || index < 0 || index >= titles_.size())
        return;
    QPointer<ActionSheet> self(this);
    if (delegate_)
        delegate_->actionSheetClickedButtonAtIndex(this, index);
    if (self && onClick_)
        onClick_(index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (dismissing_)
        return;
    dismissing_ = true;
    QPointer<ActionSheet> self(this);
    auto finish = [self, buttonIndex](bool) {
        if (!self)
            return;
        self->setHidden(true);
        if (self->delegate_)
            self->delegate_->actionSheetDidDismissWithButtonIndex(self, buttonIndex);
        if (self)
            self->dispose();
    };
    // Without a panel the sheet was never built and there is nothing to slide out.
    if (!animated || !panel_) {
        finish(true);
        return;
    }
    const QRectF f = panel_->frame();
    Animator::animate(QStringLiteral("actionSheetDismiss"), 0.3, AnimationOptions{}, [&] {
        panel_->setFrame(f.translated(0, f.height()));
        setAlpha(0);
    }, finish);
}

bool ActionSheet::overlayBack()
{
    if (dismissing_)
        return false;
    if (cancelIndex_ >= 0)
        clickButtonAtIndex(cancelIndex_);
    // A sheet without a cancel button takes the key and stays open.
    return true;
}

} // namespace ui
