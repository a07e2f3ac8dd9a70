#pragma once

#include "ui/Image.h"
#include "ui/Types.h"

#include <QJsonValue>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <type_traits>

class QGraphicsOpacityEffect;

namespace ui {

class SnapshotLayer;
class LayoutContext;

// The handset view's extras, shared by every view of the toolkit whatever Qt widget it is
// built on (see ViewBase below). Frames are in points relative to the superview.
//
// Alpha is group opacity. A static alpha below 1 uses an opacity effect, which keeps taps
// working. While an animation changes a view's alpha or transform, the view is grabbed once
// and the picture is painted with the animated opacity and transform; the real widget waits
// off-screen meanwhile (hiding it would move keyboard focus). A view that is animating, whose
// alpha is below 0.01 or whose user interaction is off takes no taps, nor do its subviews:
// taps go to what lies below.
class AbstractView {
public:
    explicit AbstractView(QWidget* self);
    virtual ~AbstractView();
    AbstractView(const AbstractView&) = delete;
    AbstractView& operator=(const AbstractView&) = delete;

    QWidget* widget() const { return self_; }

    // ---- Geometry (animatable: frame) ----
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    void setFrame(double x, double y, double w, double h) { setFrame(QRectF(x, y, w, h)); }
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame_.size()); }
    QPointF center() const { return frame_.center(); }
    void setCenter(const QPointF& c);
    void setOrigin(const QPointF& origin) { setFrame(QRectF(origin, frame_.size())); }
    void setSize(const QSizeF& size) { setFrame(QRectF(frame_.topLeft(), size)); }

    // ---- Hierarchy ----
    // Adds `view` on top of the subviews; it is shown unless it was hidden with setHidden.
    void addSubview(QWidget* view);
    void insertSubviewAtIndex(QWidget* view, int index);  // 0 is the back-most
    void insertSubviewAbove(QWidget* view, QWidget* sibling);
    void insertSubviewBelow(QWidget* view, QWidget* sibling);
    void bringSubviewToFront(QWidget* view);
    void sendSubviewToBack(QWidget* view);
    // Takes the view out of its superview. Nothing deletes it: the caller keeps it, adds it
    // elsewhere or deletes it (dispose() does both steps for views nobody keeps).
    void removeFromSuperview();
    void dispose();
    QWidget* superview() const;
    QList<QWidget*> subviews() const;  // back to front
    // This view when it has the tag, else the first descendant (depth first) that has it.
    QWidget* viewWithTag(int tag) const;
    bool isDescendantOfView(const QWidget* view) const;
    // The widget that holds the subviews (a scroll view's moving content, say).
    virtual QWidget* contentContainer() const { return self_; }

    // ---- Identity and state ----
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool on);

    // ---- Appearance (animatable: alpha, transform, background colour) ----
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& colour);
    // A pattern image tiled over the bounds, under the background colour.
    void setBackgroundPattern(const Image& pattern);
    Image backgroundPattern() const { return pattern_; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    Transform transform() const { return transform_; }
    void setTransform(const Transform& t);
    bool clipsToBounds() const { return clips_; }
    // A view that draws its own content inside its rounded corners (smooth at any scale)
    // needs no clipping mask, whose edges are whole points.
    virtual bool roundsItsOwnCorners() const { return false; }
    void setClipsToBounds(bool on);
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    int autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(int mask) { autoresizing_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }

    // ---- Layout and drawing ----
    // Called after the view's size changed (and after setNeedsLayout); subclasses place
    // their subviews here.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual QSizeF sizeThatFits(const QSizeF& size) const { return size.isValid() ? frame_.size() : frame_.size(); }
    void sizeToFit();
    void setNeedsDisplay();
    QPointF convertPoint(const QPointF& p, const QWidget* toView) const;  // null: the window
    QRectF convertRect(const QRectF& r, const QWidget* toView) const;
    // Takes keyboard focus away from any field inside this view; true when none keeps it.
    bool endEditing(bool force = true);

    // ---- Controls and layout files ----
    // Calls `handler` with the sender on `event`; false when the view has no such event.
    virtual bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler);
    // Sets a property named in a layout file; false with `error` set when the name or the
    // value is not understood. Subclasses take their own names and pass the rest on.
    virtual bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error);

    // ---- For the Animator ----
    enum class Property { Frame, Alpha, Transform, BackgroundColor, ContentOffset };
    virtual QVariant presentationValue(Property p) const;
    virtual void applyPresentation(Property p, const QVariant& value);
    // Brackets an animation of this view; with `snapshot` the view is shown as a picture.
    void beginAnimationPresentation(bool snapshot, bool allowInteraction);
    void endAnimationPresentation(bool allowInteraction);
    bool isAnimating() const { return animating_ > 0; }
    bool isShownAsSnapshot() const { return snapshot_ != nullptr; }

    // ---- For ViewBase ----
    void paintBackground(QPainter& p) const;
    void paintBorder(QPainter& p) const;
    void widgetVisibilityChanged(bool visible);
    void widgetGeometryChanged();
    void repaintSnapshot();

protected:
    // Applies a frame to the widget (rounded to whole points) without touching the model.
    void applyGeometry(const QRectF& f);
    void autoresizeSubviews(const QSizeF& oldSize, const QSizeF& newSize);
    void updateMouseTransparency();
    void applyStaticAlpha(double a);
    void startSnapshot();
    void stopSnapshot();
    void placeSnapshot();

private:
    friend class SnapshotLayer;
    QWidget* self_;
    QRectF frame_;
    QRectF presFrame_;
    int tag_ = 0;
    bool interaction_ = true;
    QColor background_ = clearColor();
    QColor presBackground_ = clearColor();
    Image pattern_;
    double alpha_ = 1.0, presAlpha_ = 1.0;
    Transform transform_, presTransform_;
    bool clips_ = false;
    double radius_ = 0, borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    int autoresizing_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool opaque_ = false;
    int animating_ = 0;
    int blockingAnimations_ = 0;
    bool layoutPending_ = false;
    bool applyingGeometry_ = false;
    bool userHidden_ = false;   // hidden by setHidden/setVisible, kept across superviews
    bool reparenting_ = false;
    QPointer<QGraphicsOpacityEffect> opacity_;
    QPointer<QWidget> snapshot_;  // a SnapshotLayer
};

// The AbstractView of a widget, or null when it is no view of the toolkit.
AbstractView* viewOf(const QWidget* w);

// Mixes the handset view's extras into a Qt widget class: ViewBase<QWidget>,
// ViewBase<QAbstractButton>, ViewBase<QLineEdit>... A view created with a parent is added to
// it (and shown) at once.
template <typename W>
class ViewBase : public W, public AbstractView {
public:
    explicit ViewBase(QWidget* parent = nullptr) : W(parent), AbstractView(this)
    {
        if (parent)
            W::setVisible(true);
    }

    void setVisible(bool visible) override
    {
        W::setVisible(visible);
        widgetVisibilityChanged(visible);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        {
            QPainter p(this);
            paintBackground(p);
        }
        if constexpr (!std::is_abstract_v<W>)
            W::paintEvent(e);
        if (borderWidth() > 0) {
            QPainter p(this);
            paintBorder(p);
        }
    }
    void moveEvent(QMoveEvent* e) override
    {
        W::moveEvent(e);
        widgetGeometryChanged();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        W::resizeEvent(e);
        widgetGeometryChanged();
    }
};

// A plain view.
class View : public ViewBase<QWidget> {
public:
    explicit View(QWidget* parent = nullptr);
    explicit View(const QRectF& frame, QWidget* parent = nullptr);
};

// The content holder of a view whose subviews live in a moving inner widget (a scroll view):
// superview() of those subviews answers the outer view.
class ContentContainer : public QWidget {
public:
    ContentContainer(AbstractView* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
    AbstractView* owner() const { return owner_; }

private:
    AbstractView* owner_;
};

} // namespace ui
