/*
 * Covers the window with a dimmed view, lays out the platform icons on a sheet at its bottom edge
 * and reports a pick through the callback. showInView sets the frame, builds the children from
 * that size, adds the overlay and slides it in, in that order. Icon, cancel button, back key and a
 * press outside all close through dismiss, where dismissing_ lets only the first call act. The
 * view disposes of itself when closing ends, so an owner should keep only a weak pointer.
 */
#include "screens/promotions/share/SharePanelView.h"

#include "ui/Animator.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"

#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr double kIconSize = 48;
constexpr double kSlideSeconds = 0.25;

} // namespace

SharePanelView::SharePanelView(QList<Item> items, std::function<void(const QString&)> picked)
    : items_(std::move(items)), picked_(std::move(picked))
{
    setBackgroundColor(style::black.withOpacity(0.4));
    setFocusPolicy(Qt::StrongFocus);
}

QStringList SharePanelView::titles() const
{
    QStringList out;
    for (const Item& item : items_)
        out << item.title;
    return out;
}

void SharePanelView::build()
{
    const double w = bounds().width();
    panel_ = new ui::View(this);
    panel_->setBackgroundColor(style::formBackground.color());
    // Measured from the bottom edge: in a window 600 high the sheet starts at 600 - 186 = 414.
    panel_->setFrame(0, bounds().height() - kPanelHeight, w, kPanelHeight);

    auto* title = new ui::Label(QRectF(0, 10, w, 24), panel_);
    title->setText(QString::fromUtf8(kTitle));
    title->setFont(ui::Font::system(style::typeBody));
    title->setTextColor(style::secondaryText.color());
    title->setTextAlignment(ui::TextAlignment::Center);

    // Slots share the width but stop at 96, and the row is centred. At width 360, three items get
    // 96 each from x = 36, and five get 72 each from x = 0. The empty test avoids a division by
    // zero.
    const double slot = items_.isEmpty() ? w : std::min(w / items_.size(), 96.0);
    const double left = (w - slot * items_.size()) / 2;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new ui::Button(QRectF(left + i * slot, 42, slot, 88), ui::ButtonType::Custom, panel_);
        b->setImage(ui::Image::named(items_[i].imageName));
        // With left alignment, this inset is what centres the icon: a 96 slot leaves 24 before the
        // 48 icon.
        b->setImageEdgeInsets({0, (slot - kIconSize) / 2, 0, 0});
        b->setContentHorizontalAlignment(ui::HorizontalAlignment::Left);
        b->setContentVerticalAlignment(ui::VerticalAlignment::Top);
        // The index stays valid because items_ does not change after construction.
        b->addTarget(ui::ControlEvent::TouchUpInside, [this, i](QWidget*) { pick(i); });
        auto* caption = new ui::Label(QRectF(0, kIconSize + 8, slot, 30), b);
        caption->setText(items_[i].title);
        caption->setFont(ui::Font::system(style::typeSmall));
        caption->setTextColor(style::darkText.color());
        caption->setTextAlignment(ui::TextAlignment::Center);
        caption->setNumberOfLines(2);
        itemButtons_ << b;
    }
    // The button starts at 186 - 52 = 134, just below the icon slots, which end at 130, and leaves
    // 10 beneath it.
    cancel_ = new ui::Button(QRectF(10, kPanelHeight - 52, w - 20, 42), ui::ButtonType::Custom, panel_);
    cancel_->setTitle(QString::fromUtf8(kCancel));
    cancel_->setTitleFont(ui::Font::system(style::typeTitle));
    cancel_->setTitleColor(style::darkText.color());
    cancel_->setBackgroundColor(Qt::white);
    cancel_->setCornerRadius(style::buttonCornerRadius);
    cancel_->setBorderWidth(style::rimWidth);
    cancel_->setBorderColor(style::panelRim.color());
    cancel_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { dismiss(true); });
}

void SharePanelView::showInView(QWidget* view)
{
    ui::Window* host = ui::Window::of(view);
    if (!host)
        host = ui::Window::mainWindow();
    if (!host)
        return;
    // Must come before build, which takes the sheet's size and place from bounds().
    ui::Animator::performWithoutAnimation([&] { setFrame(host->bounds()); });
    build();
    host->addOverlay(this, ui::Window::LevelAlert);
    slideIn();
}

void SharePanelView::slideIn()
{
    setFocus(Qt::OtherFocusReason);
    // The resting frame is saved before the sheet is moved down by its own height, from 414 to 600
    // in a window 600 high, where it is just out of sight.
    const QRectF rest = panel_->frame();
    ui::Animator::performWithoutAnimation([&] {
        panel_->setFrame(rest.translated(0, rest.height()));
        setAlpha(0);
    });
    ui::Animator::animate(QStringLiteral("sharePanelShow"), kSlideSeconds, ui::AnimationOptions{}, [&] {
        panel_->setFrame(rest);
        setAlpha(1);
    });
}

void SharePanelView::pick(int index)
{
    if (dismissing_ || index < 0 || index >= items_.size())
        return;
    // Platform and callback are copied first because dismiss can lead to this view being disposed
    // of. After that call no member is touched.
    const QString platform = items_[index].platform;
    auto picked = picked_;
    dismiss(true);
    if (picked)
        picked(platform);
}

void SharePanelView::dismiss(bool animated)
{
    if (dismissing_)
        return;
    dismissing_ = true;
    // The animation may end after the view was destroyed with its window; the weak pointer then
    // makes the ending do nothing.
    QPointer<SharePanelView> self(this);
    auto finish = [self](bool) {
        if (self)
            self->dispose();
    };
    // A view never built has no sheet to slide, so it closes at once like an unanimated call.
    if (!animated || !panel_) {
        setHidden(true);
        finish(true);
        return;
    }
    const QRectF f = panel_->frame();
    ui::Animator::animate(QStringLiteral("sharePanelDismiss"), kSlideSeconds, ui::AnimationOptions{}, [&] {
        panel_->setFrame(f.translated(0, f.height()));
        setAlpha(0);
    }, finish);
}

bool SharePanelView::overlayBack()
{
    // A second back key during the closing slide does nothing and is answered with false.
    if (dismissing_)
        return false;
    dismiss(true);
    return true;
}

void SharePanelView::mousePressEvent(QMouseEvent* e)
{
    // Both the sheet's frame and the press position are in this view's coordinates. In a window
    // 600 high, a press at y = 300 closes and one at y = 500 does not.
    if (panel_ && !panel_->frame().contains(e->position()))
        dismiss(true);
    else
        ui::View::mousePressEvent(e);
}
