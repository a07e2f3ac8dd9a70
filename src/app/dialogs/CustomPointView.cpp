/*
 * Loads a tip card from a layout, keeps it centred and closes the overlay on a button press, Esc
 * or Enter, all through disMissView(). Closing detaches the view first, then tells the delegate,
 * and deletes the view only if it still has no parent.
 */
#include "app/dialogs/CustomPointView.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutOwners.h"

#include <QLoggingCategory>
#include <QPointer>

UI_REGISTER_LAYOUT_OWNER(CustomPointView);

using namespace ui;

CustomPointView::CustomPointView(const QRectF& frame, QWidget* parent) : View(frame, parent) { commonInit(); }

void CustomPointView::bindLayout(LayoutBindings& b)
{
    b.outlet("tipView", tipView_);
    b.outlet("tipBackgroundImageView", tipBackgroundImageView_);
    b.outlet("tipTitle", tipTitle_);
    b.outlet("tipLable", tipLable_);
    b.outlet("backButton", backButton_);
    b.action("disMissView", [this](QWidget*) { disMissView(); });
}

void CustomPointView::commonInit()
{
    LayoutLoader::Result r = LayoutLoader::load(layoutClassName(), this);
    if (!r.ok() || !tipView_) {
        qWarning().noquote() << "CustomPointView:" << r.error;
        // A bare card stands in when the layout fails, so that the code after it has a view to add
        // and centre.
        tipView_ = new View(QRectF(0, 0, 264, 240));
        for (QWidget* w : r.objects)
            delete w;
    }
    addSubview(tipView_);
    layoutSubviews();
}

void CustomPointView::layoutSubviews()
{
    if (!tipView_)
        return;
    const QSizeF s = tipView_->frame().size();
    // Only the position changes: a 264 x 240 card in 320 x 480 bounds goes to (28, 120).
    tipView_->setFrame(QRectF(bounds().center() - QPointF(s.width() / 2, s.height() / 2), s));
}

void CustomPointView::disMissView()
{
    // Leaving the superview or the delegate's call may delete this view, so the pointer is tested
    // after each.
    QPointer<CustomPointView> self(this);
    removeFromSuperview();
    if (!self)
        return;
    if (delegate_)
        delegate_->dismissCustomPointView();
    // Off the window nobody keeps it any more.
    if (self && !self->parentWidget())
        self->deleteLater();
}

bool CustomPointView::overlayBack()
{
    disMissView();
    return true;
}

bool CustomPointView::overlayAccept()
{
    disMissView();
    return true;
}
