#pragma once

#include "ui/Image.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class DialExplainItemView;
class PavoAttributedLabel;

// Taps on a notice card: 0 the card itself, 1 the next button, 2 the second button.
class DialExplanItemDelegate : public ui::Referent {
public:
    virtual ~DialExplanItemDelegate() = default;
    virtual void dialExplanItem(DialExplainItemView* item, int index) = 0;
};

// A dial notice card, in three shapes: the content card (a centred 307 x 187 background and
// the text in a spaced label), the card with a title and up to two buttons, and the
// two-column card (a large first title line, the rest below it, the description beside).
// The creator sets the background's image.
class DialExplainItemView : public ui::View {
public:
    static constexpr int kControlTag = 100;
    static constexpr int kSecondButtonTag = 101;
    static constexpr int kNextButtonTag = 102;

    // The content card.
    DialExplainItemView(const QRectF& frame, const QString& content, DialExplanItemDelegate* delegate);
    // The card with buttons; an empty button title gives no button.
    DialExplainItemView(const QRectF& frame, const QString& title, const QString& content,
                        const QString& goNextButton, const QString& experienceButton,
                        DialExplanItemDelegate* delegate);
    // The two-column card.
    DialExplainItemView(const QRectF& frame, const QString& title, const QString& description,
                        DialExplanItemDelegate* delegate);

    // Shows `image` of `size` in the bottom-right corner.
    void showExperienceTipsWithImage(const ui::Image& image, const QSizeF& size);
    void goNext();
    void clickedControl();
    void experienceSoon();

    DialExplanItemDelegate* delegate() const { return delegate_; }
    void setDelegate(DialExplanItemDelegate* d) { delegate_ = d; }
    ui::ImageView* explanBgView() const { return explanBgView_; }
    ui::Label* explanTitleLab() const { return explanTitleLab_; }
    ui::Label* explanContentLab() const { return explanContentLab_; }
    ui::Label* explanInfoLab() const { return explanInfoLab_; }
    ui::ImageView* transferImageView() const { return transferImageView_; }
    ui::Button* transferControl() const { return transferControl_; }

private:
    explicit DialExplainItemView(const QRectF& frame);
    ui::Button* makeControl(const QRectF& frame);
    ui::Button* makeCardButton(const QRectF& frame, int tag, const QString& title, void (DialExplainItemView::*action)());
    ui::Weak<DialExplanItemDelegate> delegate_;
    ui::ImageView* explanBgView_ = nullptr;
    ui::Label* explanTitleLab_ = nullptr;
    ui::Label* explanContentLab_ = nullptr;
    ui::Label* explanInfoLab_ = nullptr;
    ui::ImageView* transferImageView_ = nullptr;
    ui::Button* transferControl_ = nullptr;
};
