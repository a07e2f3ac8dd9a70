#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Weak.h"

#include <QPointer>

class UnderlineUILabel;

class UnderlineUILabelDelegate : public ui::Referent {
public:
    virtual ~UnderlineUILabelDelegate() = default;
    virtual void myLabel(UnderlineUILabel* label, int tag) = 0;
};

// A tappable label underlined in its text colour: pressed it takes the selected colour,
// released it takes the normal one again and tells its delegate.
class UnderlineUILabel : public ui::Label {
public:
    explicit UnderlineUILabel(const QRectF& frame, QWidget* parent = nullptr);

    UnderlineUILabelDelegate* delegate() const { return delegate_; }
    void setDelegate(UnderlineUILabelDelegate* d) { delegate_ = d; }
    QColor normalColor() const { return normalColor_; }
    void setNormalColor(const QColor& c);
    QColor selectedColor() const { return selectedColor_; }
    void setSelectedColor(const QColor& c) { selectedColor_ = c; }
    // Replaces the underline with a 2-point line image at the label's foot in the text colour.
    void drawLine();
    ui::ImageView* underline() const { return underline_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ui::Weak<UnderlineUILabelDelegate> delegate_;
    QColor normalColor_, selectedColor_;
    QPointer<ui::ImageView> underline_;
};
