/*
 * Shows one menu bubble at a time in an overlay that covers a window. Items, target and arrow
 * direction are only stored when set; setMenuVisible(true) builds a fresh overlay from them, so
 * later changes show at the next call. The overlay places its buttons and the arrow once, in its
 * constructor, and every way of closing it goes back through setMenuVisible(false).
 */
#include "ui/EditMenu.h"

#include "ui/Button.h"
#include "ui/Font.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainterPath>

namespace ui {

QString Pasteboard::string() { return QApplication::clipboard()->text(); }

void Pasteboard::setString(const QString& text) { QApplication::clipboard()->setText(text); }

namespace {

constexpr double kArrow = 8;
constexpr double kHeight = 38;

// Covers the window: a tap outside the bubble hides the menu.
class MenuOverlay : public View, public OverlayKeyHandler {
public:
    // Lays the buttons out in a row first, because the bubble's width, and from it the bubble's
    // and arrow's positions, follow from their sum.
    MenuOverlay(const QList<MenuItem>& items, const QRectF& target, bool arrowDown, Window* window)
        : arrowDown_(arrowDown)
    {
        setFrame(window->bounds());
        bubble_ = new View;
        addSubview(bubble_);
        double x = 0;
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new Button;
            b->setTitle(items[i].title);
            b->setTitleFont(Font::system(14));
            b->setTitleColor(Qt::white);
            b->setBackgroundColor(clearColor());
            const double w = b->sizeThatFits({}).width() + 24;
            // With the arrow on top, the buttons start below its strip.
            b->setFrame(QRectF(x, arrowDown ? 0 : kArrow, w, kHeight));
            auto action = items[i].action;
            b->addTarget(ControlEvent::TouchUpInside, [action](QWidget*) {
                // Hides first, so an action that shows the menu again is not undone.
                EditMenu::shared().setMenuVisible(false, false);
                if (action)
                    action();
            });
            bubble_->addSubview(b);
            x += w;
        }
        // The minimum width also keeps the arrow's range below valid: at 40 it runs from 12 to 28.
        const double w = std::max(40.0, x);
        const QRectF b = bounds();
        // Centred on the target but kept 4 points inside the window. In a window 320 wide, a
        // bubble of 120 for a target centred at 300 would start at 240 and is moved to 196; the
        // arrow then sits at 104 and still points at 300. The inner max keeps the clamp's bounds
        // in order for a bubble wider than the window.
        double left = std::clamp(target.center().x() - w / 2, 4.0, std::max(4.0, b.width() - w - 4));
        double top = arrowDown ? target.top() - kHeight - kArrow : target.bottom();
        top = std::clamp(top, 0.0, std::max(0.0, b.height() - kHeight - kArrow));
        bubble_->setFrame(QRectF(left, top, w, kHeight + kArrow));
        arrowX_ = std::clamp(target.center().x() - left, 12.0, w - 12);
        bubbleShape_ = bubble_->frame();
        update();
    }
    bool overlayBack() override
    {
        EditMenu::shared().setMenuVisible(false, false);
        return true;
    }
    QWidget* bubble() const { return bubble_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = bubbleShape_;
        QPainterPath path;
        const QRectF body = arrowDown_ ? QRectF(r.left(), r.top(), r.width(), kHeight) : QRectF(r.left(), r.top() + kArrow, r.width(), kHeight);
        path.addRoundedRect(body, 7, 7);
        QPainterPath tip;
        const double ax = r.left() + arrowX_;
        if (arrowDown_) {
            tip.moveTo(ax - kArrow, body.bottom());
            tip.lineTo(ax, body.bottom() + kArrow);
            tip.lineTo(ax + kArrow, body.bottom());
        } else {
            tip.moveTo(ax - kArrow, body.top());
            tip.lineTo(ax, body.top() - kArrow);
            tip.lineTo(ax + kArrow, body.top());
        }
        tip.closeSubpath();
        // Body and tip are filled as one path, so the translucent colour is even across both.
        p.fillPath(path.united(tip), QColor(20, 20, 20, 235));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        EditMenu::shared().setMenuVisible(false, false);
    }

private:
    View* bubble_;
    bool arrowDown_;
    double arrowX_ = 0;
    QRectF bubbleShape_;
};

} // namespace

EditMenu& EditMenu::shared()
{
    static EditMenu menu;
    return menu;
}

void EditMenu::setTargetRect(const QRectF& rect, QWidget* inView)
{
    target_ = rect;
    targetView_ = inView;
}

bool EditMenu::isMenuVisible() const { return overlay_ && overlay_->isVisible(); }

QWidget* EditMenu::menuView() const
{
    // overlay_ is held as a plain widget pointer that clears itself, so this gives null once the
    // overlay is gone.
    auto* o = dynamic_cast<MenuOverlay*>(overlay_.data());
    return o ? o->bubble() : nullptr;
}

void EditMenu::setMenuVisible(bool visible, bool)
{
    // An overlay already shown is disposed of even when showing again, so two never stand
    // together.
    if (overlay_) {
        viewOf(overlay_)->dispose();
        overlay_ = nullptr;
    }
    if (!visible || items_.isEmpty())
        return;
    Window* window = targetView_ ? Window::of(targetView_) : Window::mainWindow();
    if (!window)
        window = Window::mainWindow();
    if (!window)
        return;
    QRectF target = target_;
    // The target is given in the view's own coordinates, while the overlay works in the window's.
    if (targetView_)
        target = QRectF(QPointF(targetView_->mapTo(window, target_.topLeft().toPoint())), target_.size());
    // Every direction but Up puts the bubble above the target with its arrow down.
    const bool arrowDown = arrow_ != MenuArrowDirection::Up;
    auto* o = new MenuOverlay(items_, target, arrowDown, window);
    window->addOverlay(o, Window::LevelAlert + 1);
    overlay_ = o;
}

} // namespace ui
