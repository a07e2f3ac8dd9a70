/*
 * Gives a Qt widget the handset's view behaviour by keeping two sets of values: the model, which
 * setters change at once, and the presentation (the pres fields), which is what shows. Setters of
 * frame, alpha, transform and background offer the change to the Animator; if recordChange()
 * answers false, applyPresentation() shows it directly. A Qt widget cannot be drawn rotated or
 * scaled by itself, so a SnapshotLayer then draws a grabbed picture in its place while the widget
 * is parked far to the left. Flags tell the widget's callbacks which moves and hides were made
 * here.
 */
#include "ui/ViewBase.h"

#include "platform/Scheduler.h"
#include "ui/Animator.h"
#include "ui/LayoutLoader.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainterPath>

#include <cmath>

namespace ui {

// The picture of a view shown while its alpha or transform animates (or while it keeps a
// transform). Taps pass through it: the real view is elsewhere.
class SnapshotLayer : public QWidget {
public:
    SnapshotLayer(AbstractView* view, QWidget* parent, QPixmap picture)
        : QWidget(parent), view_(view), picture_(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The upright rectangle around the transformed frame, in the parent's coordinates. A 50 x 50
    // frame at (100, 100) scaled by 2 about its centre gives 100 x 100 at (75, 75).
    QRectF drawnRect() const
    {
        const QRectF f = view_->presFrame_;
        return view_->presTransform_.matrixAbout(f.center()).mapRect(f);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(std::clamp(view_->presAlpha_, 0.0, 1.0));
        const QRectF f = view_->presFrame_;
        QTransform m = view_->presTransform_.matrixAbout(f.center());
        // The matrix works in the parent's coordinates and the painter in the layer's, so the
        // layer's origin is taken off last. In the example of drawnRect(), placeSnapshot() puts
        // the layer at (74, 74), and the frame's corner, mapped to (75, 75), is painted at (1, 1).
        m *= QTransform::fromTranslate(-x(), -y());
        p.setTransform(m);
        p.drawPixmap(f.topLeft(), picture_);
    }

private:
    AbstractView* view_;
    QPixmap picture_;
};

namespace {
// Where a widget waits while its picture is shown: it keeps its parent and size but is out of
// sight.
constexpr int kParkX = -200000;

// Rounds the edges, not the size, so views that meet at a fraction still meet in pixels. A frame
// at x 10.4 and 20.2 wide ends at 30.6, so it covers 10 to 31 and is 21 wide.
QRect rounded(const QRectF& f)
{
    const int x = int(std::lround(f.x())), y = int(std::lround(f.y()));
    return QRect(x, y, std::max(0, int(std::lround(f.right())) - x), std::max(0, int(std::lround(f.bottom())) - y));
}

// The handset's autoresizing along one axis: the flexible parts share the change in
// proportion to their current sizes (equally when they are all zero).
void resizeAxis(double& pos, double& len, double oldParent, double newParent, bool flexLow, bool flexLen, bool flexHigh)
{
    const double delta = newParent - oldParent;
    if (delta == 0 || (!flexLow && !flexLen && !flexHigh))
        return;
    const double low = pos, high = oldParent - pos - len;
    double total = (flexLow ? low : 0) + (flexLen ? len : 0) + (flexHigh ? high : 0);
    const int count = int(flexLow) + int(flexLen) + int(flexHigh);
    // Example: the parent grows from 320 to 480 (delta 160) around a child at 100, 120 wide, with
    // 100 left after it. With both margins flexible the total is 200, each takes 80 and the child
    // moves to 180; with only the length flexible it takes all 160 and grows to 280.
    auto share = [&](bool flex, double part) {
        if (!flex)
            return 0.0;
        return total > 0 ? delta * part / total : delta / count;
    };
    const double dLow = share(flexLow, low), dLen = share(flexLen, len);
    pos += dLow;
    len = std::max(0.0, len + dLen);
}
} // namespace

// Null for a null widget and for a plain Qt widget that is no AbstractView.
AbstractView* viewOf(const QWidget* w) { return w ? dynamic_cast<AbstractView*>(const_cast<QWidget*>(w)) : nullptr; }

AbstractView::AbstractView(QWidget* self) : self_(self)
{
    // A new view has an empty frame at the origin, as on the handset (not Qt's default size).
    applyingGeometry_ = true;
    self->setGeometry(QRect());
    applyingGeometry_ = false;
}

AbstractView::~AbstractView()
{
    Animator::shared().viewDestroyed(this);
    // The layer paints through a plain pointer to this view, so it must go with it.
    delete snapshot_.data();
}

// ---- Geometry ----------------------------------------------------------------------------

void AbstractView::setFrame(const QRectF& f)
{
    const QRectF old = frame_;
    frame_ = f;
    // The change starts from what shows now, not from the old model, so one made midway through an
    // animation need not jump.
    if (!Animator::shared().recordChange(this, Property::Frame, QVariant(presFrame_), QVariant(f)))
        applyPresentation(Property::Frame, f);
    // Autoresizing goes first so that layoutSubviews() has the last word on the children's frames.
    // The children go through setFrame() as well, so their changes are offered to the Animator
    // too.
    if (old.size() != f.size()) {
        autoresizeSubviews(old.size(), f.size());
        layoutSubviews();
    }
}

void AbstractView::setCenter(const QPointF& c)
{
    QRectF f = frame_;
    f.moveCenter(c);
    setFrame(f);
}

void AbstractView::applyGeometry(const QRectF& f)
{
    presFrame_ = f;
    applyingGeometry_ = true;
    if (snapshot_) {
        const QRect r = rounded(f);
        self_->setGeometry(QRect(kParkX, r.y(), r.width(), r.height()));
        placeSnapshot();
    } else {
        self_->setGeometry(rounded(f));
    }
    applyingGeometry_ = false;
}

void AbstractView::widgetGeometryChanged()
{
    // Somebody moved the widget behind our back (a Qt layout, the window manager): the model
    // follows, unless it is our own doing.
    if (applyingGeometry_ || snapshot_ || animating_ > 0)
        return;
    const QRect g = self_->geometry();
    // The widget holds whole pixels: a frame at 10.4 must not become 10 because Qt reports 10, so
    // only a place that rounding does not explain is taken over.
    if (g != rounded(frame_)) {
        const QSizeF old = frame_.size();
        frame_ = presFrame_ = QRectF(g);
        if (old != frame_.size()) {
            autoresizeSubviews(old, frame_.size());
            layoutSubviews();
        }
    }
}

void AbstractView::autoresizeSubviews(const QSizeF& oldSize, const QSizeF& newSize)
{
    // An empty size gives no proportions to keep, so children placed before the parent had a size
    // keep their frames.
    if (!autoresizesSubviews_ || !oldSize.isValid() || oldSize.isEmpty())
        return;
    for (QWidget* child : subviews()) {
        AbstractView* v = viewOf(child);
        if (!v || v->autoresizing_ == AutoresizingNone)
            continue;
        QRectF f = v->frame_;
        double x = f.x(), w = f.width(), y = f.y(), h = f.height();
        const int m = v->autoresizing_;
        resizeAxis(x, w, oldSize.width(), newSize.width(), m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin);
        resizeAxis(y, h, oldSize.height(), newSize.height(), m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin);
        v->setFrame(QRectF(x, y, w, h));
    }
}

// ---- Hierarchy ---------------------------------------------------------------------------

void AbstractView::addSubview(QWidget* view)
{
    if (!view || view == self_)
        return;
    QWidget* box = contentContainer();
    AbstractView* v = viewOf(view);
    // Read before setParent(), which hides the widget. isHidden() is also true for a widget never
    // shown, so a plain widget counts as hidden only after an explicit call.
    const bool hidden = v ? v->userHidden_ : (view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->isHidden());
    if (view->parentWidget() != box) {
        if (v)
            v->reparenting_ = true;
        view->setParent(box);
        if (v)
            v->reparenting_ = false;
    }
    view->raise();
    if (v) {
        // setParent() moves a widget to (0, 0) of its new parent, so the geometry is applied
        // again.
        v->applyGeometry(v->presFrame_);
        if (v->snapshot_) {
            v->snapshot_->setParent(box);
            v->snapshot_->show();
            v->placeSnapshot();
        }
    }
    view->setVisible(!hidden);
}

void AbstractView::insertSubviewAtIndex(QWidget* view, int index)
{
    addSubview(view);
    const QList<QWidget*> subs = subviews();
    // addSubview() has put the view last. Inserting V at 1 among A, B, C gives A, B, C, V, then V
    // goes under B: A, V, B, C. A negative index, or one past the others, leaves it in front.
    if (index >= 0 && index < subs.size() - 1 && subs.at(index) != view)
        view->stackUnder(subs.at(index));
}

void AbstractView::insertSubviewAbove(QWidget* view, QWidget* sibling)
{
    addSubview(view);
    if (!sibling || sibling->parentWidget() != contentContainer())
        return;
    // Qt only stacks under: go under the sibling, then swap the two.
    view->stackUnder(sibling);
    sibling->stackUnder(view);
}

void AbstractView::insertSubviewBelow(QWidget* view, QWidget* sibling)
{
    addSubview(view);
    if (sibling && sibling->parentWidget() == contentContainer())
        view->stackUnder(sibling);
}

void AbstractView::bringSubviewToFront(QWidget* view)
{
    if (view && view->parentWidget() == contentContainer())
        view->raise();
}

void AbstractView::sendSubviewToBack(QWidget* view)
{
    if (view && view->parentWidget() == contentContainer())
        view->lower();
}

void AbstractView::removeFromSuperview()
{
    if (!self_->parentWidget())
        return;
    // setParent() hides the widget; the flag keeps userHidden_ as it was, so a later addSubview()
    // shows the view again unless it had been hidden.
    reparenting_ = true;
    self_->setParent(nullptr);
    reparenting_ = false;
    if (snapshot_)
        snapshot_->setParent(nullptr);
}

void AbstractView::dispose()
{
    removeFromSuperview();
    self_->deleteLater();
}

QWidget* AbstractView::superview() const
{
    QWidget* p = self_->parentWidget();
    if (auto* box = dynamic_cast<ContentContainer*>(p))
        return box->owner()->widget();
    return p;
}

QList<QWidget*> AbstractView::subviews() const
{
    QList<QWidget*> out;
    // Qt keeps child widgets in stacking order, so the list runs from back to front, as
    // insertSubviewAtIndex() expects.
    for (QObject* o : contentContainer()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !dynamic_cast<SnapshotLayer*>(w) && viewOf(w))
            out.append(w);
    }
    return out;
}

namespace {
QWidget* findTag(QWidget* w, int tag)
{
    // Walks the child widgets rather than subviews(), so tags inside content containers and plain
    // widgets are found. The search is depth first: a match deep in an earlier child wins over a
    // later sibling.
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow())
            continue;
        if (AbstractView* v = viewOf(c); v && v->tag() == tag)
            return c;
        if (QWidget* found = findTag(c, tag))
            return found;
    }
    return nullptr;
}
} // namespace

QWidget* AbstractView::viewWithTag(int tag) const
{
    if (tag_ == tag)
        return self_;
    return findTag(self_, tag);
}

bool AbstractView::isDescendantOfView(const QWidget* view) const
{
    return view && (view == self_ || view->isAncestorOf(self_));
}

// ---- Appearance --------------------------------------------------------------------------

void AbstractView::setUserInteractionEnabled(bool on)
{
    interaction_ = on;
    updateMouseTransparency();
}

void AbstractView::updateMouseTransparency()
{
    // Goes by the model alpha: a view fading out to 0 stops taking taps at once, not when the fade
    // is over.
    const bool transparent = !interaction_ || alpha_ < 0.01 || blockingAnimations_ > 0;
    if (self_->testAttribute(Qt::WA_TransparentForMouseEvents) != transparent)
        self_->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

void AbstractView::setBackgroundColor(const QColor& colour)
{
    background_ = colour.isValid() ? colour : clearColor();
    if (!Animator::shared().recordChange(this, Property::BackgroundColor, QVariant(presBackground_), QVariant(background_)))
        applyPresentation(Property::BackgroundColor, background_);
}

void AbstractView::setBackgroundPattern(const Image& pattern)
{
    pattern_ = pattern;
    self_->update();
}

void AbstractView::setAlpha(double alpha)
{
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    if (!Animator::shared().recordChange(this, Property::Alpha, QVariant(presAlpha_), QVariant(alpha_)))
        applyPresentation(Property::Alpha, alpha_);
    updateMouseTransparency();
}

void AbstractView::setTransform(const Transform& t)
{
    transform_ = t;
    if (!Animator::shared().recordChange(this, Property::Transform, QVariant::fromValue(presTransform_), QVariant::fromValue(t)))
        applyPresentation(Property::Transform, QVariant::fromValue(t));
}

void AbstractView::setClipsToBounds(bool on)
{
    clips_ = on;
    // Qt already cuts children off at the widget's rectangle; a mask is needed for round corners
    // alone.
    if (on && radius_ > 0 && !roundsItsOwnCorners()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(self_->size())), radius_, radius_);
        self_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        self_->clearMask();
    }
    self_->update();
}

void AbstractView::setCornerRadius(double r)
{
    radius_ = std::max(0.0, r);
    setClipsToBounds(clips_);
}

void AbstractView::setBorderWidth(double w)
{
    borderWidth_ = std::max(0.0, w);
    self_->update();
}

void AbstractView::setBorderColor(const QColor& c)
{
    borderColor_ = c;
    self_->update();
}

void AbstractView::setContentMode(ContentMode m)
{
    contentMode_ = m;
    self_->update();
}

void AbstractView::paintBackground(QPainter& p) const
{
    const QRectF r(QPointF(0, 0), QSizeF(self_->size()));
    if (pattern_.isNull() && presBackground_.alpha() == 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, radius_ > 0);
    QPainterPath path;
    if (radius_ > 0)
        path.addRoundedRect(r, radius_, radius_);
    else
        path.addRect(r);
    if (!pattern_.isNull()) {
        QBrush brush(pattern_.pixmap());
        p.fillPath(path, brush);
    }
    if (presBackground_.alpha() > 0)
        p.fillPath(path, presBackground_);
    p.restore();
}

void AbstractView::paintBorder(QPainter& p) const
{
    if (borderWidth_ <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(borderColor_, borderWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double half = borderWidth_ / 2;
    // A pen straddles its path, so the path moves in by half the width: width 4 and radius 10 are
    // stroked 2 further in with radius 8, and the outer edge lies on the bounds.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(self_->size())).adjusted(half, half, -half, -half);
    if (radius_ > 0)
        p.drawRoundedRect(r, std::max(0.0, radius_ - half), std::max(0.0, radius_ - half));
    else
        p.drawRect(r);
    p.restore();
}

void AbstractView::widgetVisibilityChanged(bool visible)
{
    if (!reparenting_)
        userHidden_ = !visible;
    if (snapshot_)
        snapshot_->setVisible(visible);
}

// ---- Layout ------------------------------------------------------------------------------

void AbstractView::setNeedsLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    // The view may be gone when the task runs, so the task checks the guard before touching it.
    // Further calls until then add no task, and if layoutIfNeeded() has run in the meantime the
    // task does nothing.
    QPointer<QWidget> guard(self_);
    Scheduler::shared().runOnMain([this, guard] {
        if (guard)
            layoutIfNeeded();
    });
}

void AbstractView::layoutIfNeeded()
{
    if (!layoutPending_)
        return;
    // Cleared first, so that a setNeedsLayout() from inside layoutSubviews() asks for another pass
    // instead of being lost.
    layoutPending_ = false;
    layoutSubviews();
}

void AbstractView::sizeToFit()
{
    setSize(sizeThatFits(frame_.size()));
}

void AbstractView::setNeedsDisplay()
{
    self_->update();
    if (snapshot_)
        snapshot_->update();
}

QPointF AbstractView::convertPoint(const QPointF& p, const QWidget* toView) const
{
    const QPointF global = self_->mapToGlobal(QPointF(0, 0)) + p;
    if (!toView) {
        // The window: the outermost view (a window may lie on a stage that is no view).
        const QWidget* window = self_;
        for (const QWidget* w = self_; w; w = w->parentWidget())
            if (viewOf(w))
                window = w;
        return window->mapFromGlobal(global);
    }
    return toView->mapFromGlobal(global);
}

QRectF AbstractView::convertRect(const QRectF& r, const QWidget* toView) const
{
    return QRectF(convertPoint(r.topLeft(), toView), r.size());
}

bool AbstractView::endEditing(bool)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == self_ || self_->isAncestorOf(focus)))
        focus->clearFocus();
    // Asked again because a focus handler may have moved the focus; true means that nothing in
    // this view holds it now.
    focus = QApplication::focusWidget();
    return !(focus && (focus == self_ || self_->isAncestorOf(focus)));
}

bool AbstractView::addTarget(ControlEvent, std::function<void(QWidget*)>) { return false; }

// ---- Animation presentation --------------------------------------------------------------

QVariant AbstractView::presentationValue(Property p) const
{
    switch (p) {
    case Property::Frame: return presFrame_;
    case Property::Alpha: return presAlpha_;
    case Property::Transform: return QVariant::fromValue(presTransform_);
    case Property::BackgroundColor: return presBackground_;
    case Property::ContentOffset: return QPointF();
    }
    return {};
}

void AbstractView::applyPresentation(Property p, const QVariant& value)
{
    switch (p) {
    case Property::Frame:
        applyGeometry(value.toRectF());
        break;
    case Property::Alpha:
        presAlpha_ = value.toDouble();
        if (snapshot_)
            snapshot_->update();
        else
            applyStaticAlpha(presAlpha_);
        break;
    case Property::Transform:
        presTransform_ = value.value<Transform>();
        if (snapshot_) {
            placeSnapshot();
            // An animation may pass through the identity on its way, so the picture goes only when
            // none is running.
            if (animating_ == 0 && presTransform_.isIdentity())
                stopSnapshot();
        } else if (!presTransform_.isIdentity() && self_->parentWidget()) {
            startSnapshot();
        }
        break;
    case Property::BackgroundColor:
        presBackground_ = value.value<QColor>();
        self_->update();
        if (snapshot_)
            snapshot_->update();
        break;
    case Property::ContentOffset:
        break;
    }
}

void AbstractView::applyStaticAlpha(double a)
{
    // An effect makes Qt draw the widget through an off-screen picture, so an opaque view carries
    // none.
    if (a >= 0.999) {
        if (opacity_)
            self_->setGraphicsEffect(nullptr);  // deletes the effect
        return;
    }
    if (!opacity_) {
        opacity_ = new QGraphicsOpacityEffect(self_);
        self_->setGraphicsEffect(opacity_);
    }
    opacity_->setOpacity(a);
}

// Calls nest, and each needs an endAnimationPresentation() with the same allowInteraction;
// otherwise blockingAnimations_ stays above 0 and the view keeps ignoring taps.
void AbstractView::beginAnimationPresentation(bool snapshot, bool allowInteraction)
{
    ++animating_;
    if (!allowInteraction) {
        ++blockingAnimations_;
        updateMouseTransparency();
    }
    if (snapshot && !snapshot_ && self_->parentWidget())
        startSnapshot();
}

void AbstractView::endAnimationPresentation(bool allowInteraction)
{
    animating_ = std::max(0, animating_ - 1);
    if (!allowInteraction) {
        blockingAnimations_ = std::max(0, blockingAnimations_ - 1);
        updateMouseTransparency();
    }
    // A view that keeps a transform keeps its picture too, since it is the layer that shows it
    // turned or scaled.
    if (animating_ == 0 && snapshot_ && presTransform_.isIdentity())
        stopSnapshot();
}

void AbstractView::startSnapshot()
{
    // The picture is taken opaque because the layer applies presAlpha_ itself: at 0.5 the view
    // would otherwise show at 0.25.
    if (opacity_)
        self_->setGraphicsEffect(nullptr);
    QPixmap picture = self_->grab();
    auto* layer = new SnapshotLayer(this, self_->parentWidget(), std::move(picture));
    // Set before applyGeometry(), which parks the widget only when there is a snapshot. The layer
    // goes right under the widget to take its place in the stacking order.
    snapshot_ = layer;
    layer->stackUnder(self_);
    applyGeometry(presFrame_);  // parks the widget, places the picture
    layer->setVisible(self_->isVisibleTo(self_->parentWidget()) || !self_->isHidden());
}

void AbstractView::stopSnapshot()
{
    delete snapshot_.data();
    // Cleared before applyGeometry(), which then puts the widget back in its place instead of
    // parking it; the alpha the layer had applied goes back to the widget.
    snapshot_ = nullptr;
    applyGeometry(presFrame_);
    applyStaticAlpha(presAlpha_);
}

void AbstractView::placeSnapshot()
{
    if (!snapshot_)
        return;
    const QRectF drawn = static_cast<SnapshotLayer*>(snapshot_.data())->drawnRect();
    // One pixel more on each side leaves room for smoothed edges.
    snapshot_->setGeometry(drawn.toAlignedRect().adjusted(-1, -1, 1, 1));
    snapshot_->update();
}

void AbstractView::repaintSnapshot()
{
    if (snapshot_)
        snapshot_->update();
}

// ---- View --------------------------------------------------------------------------------

View::View(QWidget* parent) : ViewBase<QWidget>(parent) {}

View::View(const QRectF& frame, QWidget* parent) : ViewBase<QWidget>(parent) { setFrame(frame); }

} // namespace ui
