/*
 * Shows one of several child screens above a row of tab buttons. A tap goes from a button to the
 * bar's onTap handler, which asks the delegate, switches the controller and then tells the
 * delegate; the controller in turn sets the bar's selected index, so the highlight follows
 * code-driven changes as well. Both views are made in loadView, which is why the public methods
 * call view() before they touch them.
 */
#include "ui/TabBarController.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"

namespace ui {

TabBar::TabBar(QWidget* parent) : View(parent)
{
    setFrame(QRectF(0, 0, style::windowWidth, kHeight));
    setBackgroundColor(rgb(30, 30, 30));
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

void TabBar::setItems(const QList<TabBarItem*>& items)
{
    for (Button* b : buttons_)
        b->dispose();
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new Button;
        b->setTitleFont(Font::system(10));
        b->setContentVerticalAlignment(VerticalAlignment::Bottom);
        b->setContentEdgeInsets(EdgeInsets{0, 0, 3, 0});
        // The index is captured by value, so each button reports the position it was built for; a
        // new item list needs new buttons.
        b->addTarget(ControlEvent::TouchUpInside, [this, i](QWidget*) {
            if (onTap_)
                onTap_(i);
        });
        addSubview(b);
        buttons_.append(b);
    }
    refresh();
    layoutSubviews();
}

void TabBar::setSelectedIndex(int index)
{
    selected_ = index;
    refresh();
}

void TabBar::setSelectedTintColor(const QColor& c)
{
    tint_ = c;
    refresh();
}

void TabBar::refresh()
{
    for (int i = 0; i < buttons_.size(); ++i) {
        Button* b = buttons_[i];
        const TabBarItem* item = items_.value(i);
        if (!item)
            continue;
        const bool on = i == selected_;
        b->setTitle(item->title);
        b->setTitleColor(on ? tint_ : QColor(170, 170, 170));
        // An item without a selected image keeps its ordinary one, and just the colours show the
        // selection.
        b->setImage(on && !item->selectedImage.isNull() ? item->selectedImage : item->image);
        b->setSelected(on);
        b->setBackgroundColor(on ? rgb(255, 255, 255, 0.12) : clearColor());
    }
}

void TabBar::layoutSubviews()
{
    if (buttons_.isEmpty())
        return;
    // The tabs share the width equally: four tabs on a 320 point bar get 80 each.
    const double w = bounds().width() / buttons_.size();
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(QRectF(i * w, 0, w, bounds().height()));
}

TabBarController::TabBarController() = default;

void TabBarController::loadView()
{
    auto* v = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    v->setBackgroundColor(Qt::white);
    content_ = new View(QRectF(0, 0, style::windowWidth, style::windowHeight - TabBar::kHeight));
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->addSubview(content_);
    bar_ = new TabBar;
    bar_->setFrame(QRectF(0, style::windowHeight - TabBar::kHeight, style::windowWidth, TabBar::kHeight));
    // Tapping the tab already shown changes nothing in setSelectedIndex, yet the delegate still
    // gets didSelectViewController. Calling setSelectedIndex from code asks and tells the delegate
    // nothing.
    bar_->setOnTap([this](int i) {
        ViewController* vc = tabs_.value(i).get();
        if (!vc || (delegate_ && !delegate_->shouldSelectViewController(this, vc)))
            return;
        setSelectedIndex(i);
        if (delegate_)
            delegate_->didSelectViewController(this, vc);
    });
    v->addSubview(bar_);
    setView(v);
}

TabBar* TabBarController::tabBar()
{
    view();
    return bar_;
}

void TabBarController::setViewControllers(const QList<std::shared_ptr<ViewController>>& vcs)
{
    view();
    const bool onScreen = isVisible();
    // The old screen must leave before tabs_ is replaced, because selectedViewController looks it
    // up there.
    if (ViewController* old = selectedViewController()) {
        if (onScreen)
            old->beginAppearanceTransition(false, false);
        if (AbstractView* v = viewOf(old->view()))
            v->removeFromSuperview();
        if (onScreen)
            old->endAppearanceTransition();
    }
    // Controllers that are also in the new list stay children; just the dropped ones are detached.
    for (auto& t : tabs_)
        if (!vcs.contains(t))
            t->removeFromParentViewController();
    tabs_ = vcs;
    QList<TabBarItem*> items;
    for (auto& t : tabs_) {
        addChildViewController(t);
        // The bar keeps raw pointers to items that belong to the controllers; the shared pointers
        // in tabs_ keep those alive.
        items.append(&t->tabBarItem());
    }
    bar_->setItems(items);
    // With -1 there is no current tab, so setSelectedIndex(0) neither returns early nor tries to
    // remove a previous screen. An empty list leaves it at -1.
    selected_ = -1;
    setSelectedIndex(0);
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= tabs_.size())
        return;
    view();
    if (index == selected_)
        return;
    // A switch made while the container is still appearing counts as on screen, so the children
    // get their calls then too.
    const bool onScreen = isVisible() || appearance_ == Appearance::Appearing;
    ViewController* from = selectedViewController();
    ViewController* to = tabs_[index].get();
    if (onScreen && from)
        from->beginAppearanceTransition(false, false);
    // What a tab put into the tab bar's own navigation item (its bar buttons) is that tab's:
    // it leaves with the tab, and the next tab puts its own as it appears.
    if (from) {
        navigationItem().setLeftBarButtonItem(nullptr);
        navigationItem().setRightBarButtonItem(nullptr);
    }
    if (onScreen)
        to->beginAppearanceTransition(true, false);
    // The view swap sits between the begin and end calls of both screens, so each is told before
    // its view moves and again afterwards.
    if (from)
        if (AbstractView* v = viewOf(from->view()))
            v->removeFromSuperview();
    selected_ = index;
    content_->addSubview(to->view());
    if (AbstractView* v = viewOf(to->view())) {
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        v->setFrame(content_->bounds());
    }
    bar_->setSelectedIndex(index);
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::setTabBarHidden(bool hidden)
{
    view();
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    layoutTabs();
}

void TabBarController::layoutTabs()
{
    AbstractView* v = viewOf(view());
    const QRectF b = v->bounds();
    // With the bar hidden the content takes the full height: 480 points instead of 480 - 49 = 431.
    content_->setFrame(barHidden_ ? b : b.adjusted(0, 0, 0, -TabBar::kHeight));
}

// Reports the selected tab alone, since the other tabs' views are not in the content view.
QList<ViewController*> TabBarController::appearanceChildren() const
{
    if (ViewController* vc = selectedViewController())
        return {vc};
    return {};
}

bool TabBarController::handleBack()
{
    // The container gets the first chance to handle back, then the selected tab; false means
    // neither used it.
    if (ViewController::handleBack())
        return true;
    ViewController* vc = selectedViewController();
    return vc && vc->handleBack();
}

} // namespace ui
