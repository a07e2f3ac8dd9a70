/*
 * Builds a progress box as a child of the view it covers, paints it by hand and takes it down
 * again. Text and mode changes go through layoutSubviews(), which works out box_ and wrap_;
 * paintEvent() then draws from those two, so a change that affects size must lay out before it
 * repaints. Each way of hiding ends in hide(bool), where hiding_ lets the teardown run once and
 * keeps HUDForView() from finding a box on its way out. Success and error notices reuse the same
 * box and set a delayed hide, timed from the end of the fade-in when the text has to be readable.
 */
#include "ui/ProgressHUD.h"

#include "platform/Clock.h"
#include "ui/ActivityIndicator.h"
#include "ui/Animator.h"
#include "ui/Font.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

ProgressHUD::ProgressHUD(QWidget* coveredView) : covered_(coveredView)
{
    spinner_ = new ActivityIndicator(ActivityIndicatorStyle::WhiteLarge);
    addSubview(spinner_);
    spinner_->startAnimating();
    // One of the app's own views takes the box as a subview and gives its bounds; a plain widget
    // becomes the Qt parent, and its size is the frame.
    if (AbstractView* v = viewOf(coveredView)) {
        v->addSubview(this);
        setFrame(v->bounds());
    } else if (coveredView) {
        setParent(coveredView);
        setFrame(QRectF(QPointF(0, 0), QSizeF(coveredView->size())));
        // Qt hides a widget when its parent changes, so it has to be shown again. The call is
        // qualified because show(bool) hides the inherited show() by name.
        QWidget::show();
    }
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Goes through the setter although blocking_ already starts as true, since the setter is what
    // switches user interaction on.
    setBlocking(true);
    // The field a person was typing in: the one with the keys, or the one that last had them
    // (screens end the editing before the box comes).
    auto* focused = dynamic_cast<TextField*>(QApplication::focusWidget());
    TextField* field = focused ? focused : TextField::lastFocused();
    // A field outside the covered view is ignored, so an error here can't pull the focus into
    // another part of the screen.
    if (field && coveredView && coveredView->isAncestorOf(field))
        keys_ = field;
}

ProgressHUD::~ProgressHUD()
{
    // A delayed hide may still be waiting when the parent deletes the box.
    if (hideTimer_)
        Scheduler::shared().cancel(hideTimer_);
}

// The text is laid out before show(), so the box has its final size from the first frame. The
// returned pointer is good only until the box has hidden, as it then disposes of itself.
ProgressHUD* ProgressHUD::showHUDAddedTo(QWidget* view, bool animated, const QString& text, bool blocking)
{
    auto* hud = new ProgressHUD(view);
    hud->setLabelText(text);
    hud->setBlocking(blocking);
    hud->show(animated);
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(QWidget* view)
{
    if (!view)
        return nullptr;
    // Subviews may sit in an inner container and not directly under the view, so the search has to
    // look where the constructor's addSubview() put the box.
    const QWidget* box = viewOf(view) ? viewOf(view)->contentContainer() : view;
    const QObjectList kids = box->children();
    // Runs backwards because Qt keeps the topmost child last: with several boxes the one in front
    // is found first.
    for (int i = int(kids.size()) - 1; i >= 0; --i)
        if (auto* h = dynamic_cast<ProgressHUD*>(kids[i]); h && !h->hiding_)
            return h;
    return nullptr;
}

bool ProgressHUD::hideHUDForView(QWidget* view, bool animated)
{
    bool any = false;
    // Ends because hide() sets hiding_ at once, even when the fade is still to run, and
    // HUDForView() then passes over that box.
    while (ProgressHUD* h = HUDForView(view)) {
        h->hide(animated);
        any = true;
    }
    return any;
}

void ProgressHUD::setLabelText(const QString& text)
{
    text_ = text;
    layoutSubviews();
    update();
}

void ProgressHUD::setDetailsLabelText(const QString& text)
{
    details_ = text;
    layoutSubviews();
    update();
}

void ProgressHUD::setMode(HUDMode m)
{
    mode_ = m;
    if (m == HUDMode::Indeterminate)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
    layoutSubviews();
    update();
}

void ProgressHUD::setProgress(double fraction)
{
    // Out-of-range values are clamped, so 1.2 paints a full bar and not one running past its
    // outline.
    progress_ = std::clamp(fraction, 0.0, 1.0);
    if (mode_ != HUDMode::DeterminateBar)
        setMode(HUDMode::DeterminateBar);
    update();
}

void ProgressHUD::setBlocking(bool on)
{
    blocking_ = on;
    setUserInteractionEnabled(on);
}

namespace {

constexpr double kFadeSeconds = 0.2;  // the box fades in and out
constexpr double kMargin = 20;       // inside the box, around what it shows
constexpr double kOutside = 10;      // at least between the box and the covered view's edges
constexpr double kMark = 37;         // the spinner or the mark
constexpr double kMarkGap = 8;
constexpr double kDetailsGap = 4;
constexpr int kTextFlags = Qt::AlignHCenter | Qt::TextWordWrap;

QFont detailsFont() { return Font::boldSystem(12); }

} // namespace

QFont ProgressHUD::labelFont() { return Font::boldSystem(16); }

QRectF ProgressHUD::textRect(const QString& text, const QFont& font, double width)
{
    if (text.isEmpty())
        return QRectF();
    // Wrapped to as many lines as it needs: a notice is never cut short.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), kTextFlags, text);
}

QStringList ProgressHUD::wrappedLines(const QString& text, const QFont& font, double width)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // createLine() returns an invalid line once the text is used up. A line's length is known only
    // after its width is set, so the width comes first.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

double ProgressHUD::balancedWidth(const QString& text, const QFont& font, double width)
{
    // The narrowest width that keeps the lines the text needs at `width`: its lines come out
    // alike in length, so the last one never holds a character or two alone.
    const qsizetype lines = wrappedLines(text, font, width).size();
    if (lines < 2)
        return width;
    // A binary search in whole points: hi is a width that keeps the line count, lo one taken to be
    // too narrow. From 1 and 260 it tries 130; if the text still fits in as many lines, hi becomes
    // 130, otherwise lo does, until they are one apart.
    double lo = 1, hi = std::floor(width);
    while (hi - lo > 1) {
        const double mid = std::floor((lo + hi) / 2);
        (wrappedLines(text, font, mid).size() <= lines ? hi : lo) = mid;
    }
    return hi;
}

void ProgressHUD::layoutSubviews()
{
    if (!spinner_)
        return;
    const QRectF b = bounds();
    // Leaves room for both margins on both sides: a view 320 wide gives 320 - 2 * (10 + 20) = 260
    // for the text, and 260 plus the inner margins is the 300 allowed for the box below.
    const double textWidth = std::max(0.0, b.width() - 2 * (kOutside + kMargin));
    wrap_ = balancedWidth(text_, labelFont(), textWidth);
    const QRectF text = textRect(text_, labelFont(), wrap_);
    const QRectF details = textRect(details_, detailsFont(), textWidth);
    const bool mark = mode_ != HUDMode::Text;
    double w = std::ceil(std::max({text.width(), details.width(), mark ? kMark : 0.0})) + 2 * kMargin;
    double h = kMargin + (mark ? kMark : 0) + (text_.isEmpty() ? 0 : text.height() + (mark ? kMarkGap : 0)) +
               (details_.isEmpty() ? 0 : details.height() + kDetailsGap) + kMargin;
    // The least width is applied first and the view's limit last, so the limit wins in a narrow
    // view. A spinner with a text 50 wide comes to 90 and is widened to 100.
    w = std::min(std::max(w, mode_ == HUDMode::DeterminateBar ? 180.0 : mark ? 100.0 : 0.0), b.width() - 2 * kOutside);
    h = std::min(h, b.height() - 2 * kOutside);
    box_ = QRectF((b.width() - w) / 2, (b.height() - h) / 2, w, h);
    // Layout may run inside someone else's animation; without this the spinner would glide to its
    // place while the painted box jumps.
    if (spinner_)
        Animator::performWithoutAnimation(
            [&] { spinner_->setFrame(QRectF(box_.center().x() - kMark / 2, box_.top() + kMargin, kMark, kMark)); });
}

void ProgressHUD::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box_, 10, 10);
    p.fillPath(path, QColor(0, 0, 0, 204));
    double y = box_.top() + kMargin;
    if (mode_ == HUDMode::DeterminateBar) {
        // The bar in the mark's place: an outline, filled as far as the work has come.
        const QRectF bar(box_.left() + kMargin, y + 14, box_.width() - 2 * kMargin, 9);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bar, 4.5, 4.5);
        // Inset by 2 on each side so the outline stays visible around it. In a box 180 wide the
        // bar is 140, its inside 136, and half done fills 68.
        const QRectF done(bar.left() + 2, bar.top() + 2, (bar.width() - 4) * progress_, bar.height() - 4);
        if (done.width() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(done, 2.5, 2.5);
        }
    }
    if (mode_ == HUDMode::Success || mode_ == HUDMode::Error) {
        const QRectF m(box_.center().x() - kMark / 2, y, kMark, kMark);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (mode_ == HUDMode::Success) {
            p.drawLine(QPointF(m.left() + 5, m.center().y()), QPointF(m.left() + 15, m.bottom() - 6));
            p.drawLine(QPointF(m.left() + 15, m.bottom() - 6), QPointF(m.right() - 4, m.top() + 6));
        } else {
            p.drawLine(m.topLeft() + QPointF(8, 8), m.bottomRight() - QPointF(8, 8));
            p.drawLine(m.topRight() + QPointF(-8, 8), m.bottomLeft() + QPointF(8, -8));
        }
    }
    if (mode_ != HUDMode::Text)
        y += kMark + kMarkGap;
    p.setPen(Qt::white);
    const QRectF inside = box_.adjusted(kMargin, 0, -kMargin, -kMargin / 2);
    p.setClipRect(box_);
    if (!text_.isEmpty()) {
        p.setFont(labelFont());
        // The same width the layout measured with, so the lines break where the box height expects
        // them. The smaller value is taken in case the box was held to the view's limit.
        const double width = std::min(wrap_, inside.width());
        const QRectF text = textRect(text_, labelFont(), width);
        p.drawText(QRectF(inside.center().x() - width / 2, y, width, text.height()), kTextFlags, text_);
        y += text.height() + kDetailsGap;
    }
    if (!details_.isEmpty()) {
        p.setFont(detailsFont());
        // The details get what height is left under the label, down to half a margin above the
        // box's edge, and never a negative one.
        p.drawText(QRectF(inside.left(), y, inside.width(), std::max(0.0, inside.bottom() - y)), kTextFlags, details_);
    }
}

void ProgressHUD::mousePressEvent(QMouseEvent* e)
{
    e->accept();  // blocking: the covered view gets nothing
}

void ProgressHUD::show(bool animated)
{
    setHidden(false);
    raise();
    // With a fade the box counts as wholly there 200 ms from now, without one at once.
    // showOutcome() starts the reading time from this moment.
    shownFullyAtMs_ = Clock::shared().monotonicMs() + (animated ? qint64(kFadeSeconds * 1000) : 0);
    if (!animated)
        return;
    // Alpha drops to 0 outside any animation, so the fade starts from nothing.
    Animator::performWithoutAnimation([&] { setAlpha(0); });
    Animator::animate(QStringLiteral("hudShow"), kFadeSeconds, AnimationOptions{}, [&] { setAlpha(1); });
}

void ProgressHUD::hide(bool animated)
{
    if (hiding_)
        return;
    hiding_ = true;
    // A delayed hide still waiting has nothing left to do once this one has begun.
    if (hideTimer_)
        Scheduler::shared().cancel(hideTimer_);
    hideTimer_ = 0;
    // The box can be deleted with its parent during the fade, so the closing step checks that it
    // still exists.
    QPointer<ProgressHUD> self(this);
    auto done = [self](bool) {
        if (!self)
            return;
        // The callback is moved out first because it runs after dispose(), when the box's members
        // must no longer be touched. It may therefore open a new box over the same view.
        auto fn = std::move(self->onHidden_);
        self->spinner_->stopAnimating();
        self->dispose();
        if (fn)
            fn();
    };
    if (!animated) {
        done(true);
        return;
    }
    Animator::animate(QStringLiteral("hudHide"), kFadeSeconds, AnimationOptions{}, [&] { setAlpha(0); }, done);
}

void ProgressHUD::hide(bool animated, double afterDelaySeconds)
{
    // A new delay replaces the old one, so the last call decides. Until it fires hiding_ stays
    // false, and the box can still be found and changed.
    if (hideTimer_)
        Scheduler::shared().cancel(hideTimer_);
    QPointer<ProgressHUD> self(this);
    hideTimer_ = Scheduler::shared().after(std::llround(afterDelaySeconds * 1000), [self, animated] {
        if (self) {
            // Cleared before hiding, so that hide() doesn't cancel the timer that is just running.
            self->hideTimer_ = 0;
            self->hide(animated);
        }
    });
}

// Five characters give 1.3 s. Length is counted in UTF-16 units.
double ProgressHUD::readingSeconds(const QString& text) { return 1.0 + 0.06 * double(text.size()); }

void ProgressHUD::showSuccess(const QString& text, double seconds, Stay stay)
{
    showOutcome(HUDMode::Success, text, seconds, stay);
}

void ProgressHUD::showError(const QString& text, double seconds, Stay stay)
{
    showOutcome(HUDMode::Error, text, seconds, stay);
    // A refusal leaves the keyboard in the field a person was typing in.
    giveKeysBack();
}

void ProgressHUD::showOutcome(HUDMode mode, const QString& text, double seconds, Stay stay)
{
    // A box already fading out keeps its look and its end; a late outcome is dropped.
    if (hiding_)
        return;
    setMode(mode);
    setLabelText(text);
    // A named time is counted from now; a time to read from when the box is wholly there,
    // not while it fades in.
    const qint64 now = Clock::shared().monotonicMs();
    // For example, shown with a fade at 1000 ms, the box is full at 1200. A readable
    // five-character success at 1050 stays until 1200 + 1300 = 2500, so the delay is 1.45 s; a
    // named 1 s would end at 2050.
    const qint64 from = stay == Stay::Readable ? std::max(now, shownFullyAtMs_) : now;
    const double stays = stay == Stay::Named ? seconds : std::max(seconds, readingSeconds(text));
    hide(true, double(from + std::llround(stays * 1000) - now) / 1000.0);
}

// The cast holds because the constructor stores nothing but a TextField here. A field deleted
// since then reads as null.
TextField* ProgressHUD::fieldWithKeys() const { return static_cast<TextField*>(keys_.data()); }

void ProgressHUD::giveKeysBack()
{
    TextField* field = fieldWithKeys();
    if (!field || !field->isVisible() || !field->isEnabled())
        return;
    // Not when a person has already gone on in another field.
    if (auto* now = dynamic_cast<TextField*>(QApplication::focusWidget()); now && now != field)
        return;
    field->becomeFirstResponder();
    // Selects only if the field really took the focus; typing then replaces the refused text.
    if (field->hasFocus() && !field->text().isEmpty())
        field->selectAll();
}

} // namespace ui
