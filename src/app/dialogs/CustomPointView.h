#pragma once

#include "ui/LayoutLoader.h"
#include "ui/TypeName.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"
#include "ui/Window.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// Told when the overlay's button closed it (after it left its superview).
class CustomPointViewDelegate : public ui::Referent {
public:
    virtual ~CustomPointViewDelegate() = default;
    virtual void dismissCustomPointView() = 0;
};

// A plain tip overlay: a 264 x 240 card centred on the overlay with a background image, a
// title, a text and one button (layout "CustomPointView"). The owner gives the overlay its
// frame and background, fills the parts and adds it (as an overlay of the window: Esc and
// Enter press its button, and nothing under it takes a key); the button removes it.
class CustomPointView : public ui::View, public ui::LayoutOwner, public ui::OverlayKeyHandler {
public:
    explicit CustomPointView(const QRectF& frame, QWidget* parent = nullptr);

    // The button's action: leaves the superview, tells the delegate, and is deleted at the
    // next turn unless the delegate put it somewhere again.
    void disMissView();

    CustomPointViewDelegate* delegate() const { return delegate_; }
    void setDelegate(CustomPointViewDelegate* d) { delegate_ = d; }
    ui::View* tipView() const { return tipView_; }
    ui::ImageView* tipBackgroundImageView() const { return tipBackgroundImageView_; }
    ui::Label* tipTitle() const { return tipTitle_; }
    ui::Label* tipLable() const { return tipLable_; }
    ui::Button* backButton() const { return backButton_; }

    bool overlayBack() override;
    bool overlayAccept() override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<CustomPointView>(); }
    void layoutSubviews() override;

private:
    void commonInit();
    ui::Weak<CustomPointViewDelegate> delegate_;
    ui::View* tipView_ = nullptr;
    ui::ImageView* tipBackgroundImageView_ = nullptr;
    ui::Label* tipTitle_ = nullptr;
    ui::Label* tipLable_ = nullptr;
    ui::Button* backButton_ = nullptr;
};
