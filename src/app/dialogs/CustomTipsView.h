#pragma once

#include "app/dialogs/CustomAlertAnimation.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <memory>

namespace ui {
class Label;
}

class CustomTipsView;

class CustomTipsViewDelegate : public ui::Referent {
public:
    virtual ~CustomTipsViewDelegate() = default;
    virtual void tipsViewDidShow(CustomTipsView* view) { (void)view; }
    virtual void tipsViewDidDismiss(CustomTipsView* view) { (void)view; }
};

// A small text tip over the whole screen: a 280 x 100 panel centred on it. The plain
// variant shows a dark panel at once; the animated one pops its panel in and fades it out.
// The owner removes the view once dismissed.
class CustomTipsView : public ui::View, public CustomAlertAnimationDelegate {
public:
    static CustomTipsView* init();
    // The frame is not used: the view covers the main screen.
    static CustomTipsView* initWithFrame(const QRectF& frame);
    ~CustomTipsView() override;

    QString tipsText() const { return tipsText_; }
    void setTipsText(const QString& text);
    void showInView(QWidget* view);
    void dismiss();

    CustomTipsViewDelegate* delegate() const { return delegate_; }
    void setDelegate(CustomTipsViewDelegate* d) { delegate_ = d; }
    ui::View* bgView() const { return bgView_; }
    ui::Label* tipsLab() const { return tipsLab_; }
    CustomAlertAnimation* tipsAnimation() const { return tipsAnimation_.get(); }

    void showCustomizedAlertAnimationIsOverWithView(QWidget* view) override;
    void dismissCustonmizedAlertAnimationIsOverWithView(QWidget* view) override;

private:
    explicit CustomTipsView(bool animated);
    ui::View* bgView_ = nullptr;
    ui::Label* tipsLab_ = nullptr;
    QString tipsText_;
    std::unique_ptr<CustomAlertAnimation> tipsAnimation_;
    ui::Weak<CustomTipsViewDelegate> delegate_;
};
