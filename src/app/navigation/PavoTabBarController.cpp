/*
 * Draws the client's own tab bar in place of the toolkit's hidden one and turns taps on it into
 * tab switches. Tab buttons, calls by index, the tips button and the contacts button all end in
 * selectedTab, which keeps currentSelectedIndex_, the button pictures and the navigation bar in
 * step. customTabBar has to run first, because the other methods work on the buttons it makes and
 * skip those that do not exist. While a number is being typed, the call and contacts buttons cover
 * tabs 1 to 3 and the badges stay hidden.
 */
#include "app/navigation/PavoTabBarController.h"

#include "platform/Analytics.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using namespace ui;

PavoTabBarController::PavoTabBarController() = default;

// Going from tab 1 to tab 3 gives "tabbar_click_contact", the tab being left. An index outside 0
// to 3 gives an empty string.
QString PavoTabBarController::tabClickEvent(int previousIndex)
{
    switch (previousIndex) {
    case 0: return QStringLiteral("tabbar_click_dail");
    case 1: return QStringLiteral("tabbar_click_contact");
    case 2: return QStringLiteral("tabbar_click_happyplay");
    case 3: return QStringLiteral("tabbar_click_recharge");
    default: return QString();
    }
}

// Null when there are no tabs or the first one does not implement PavoDialTabScreen, so callers
// check the result.
PavoDialTabScreen* PavoTabBarController::dialScreen() const
{
    const auto tabs = viewControllers();
    return tabs.isEmpty() ? nullptr : dynamic_cast<PavoDialTabScreen*>(tabs.first().get());
}

double PavoTabBarController::tabBarY() const
{
    // The toolkit's bar is hidden but still supplies the position. The cast is there because a
    // const method cannot otherwise call tabBar().
    return const_cast<PavoTabBarController*>(this)->tabBar()->frame().y();
}

Button* PavoTabBarController::badgeButton(int tabIndex) const
{
    if (!barView_)
        return nullptr;
    // The base keeps badge tags (6668 for tab 1, 6670 for tab 3) apart from the tab buttons' own
    // tags 0 to 3. Tabs 0 and 2 have no badge, so they give null.
    return dynamic_cast<Button*>(barView_->viewWithTag(kBadgeTagBase + tabIndex));
}

void PavoTabBarController::setTabImage(int index, const QString& pattern)
{
    // value() gives null for an index without a button. With only two tabs, for example, the
    // starting index 2 has no picture to reset.
    if (Button* b = tabBarButtons_.value(index))
        b->setImage(Image::named(pattern.arg(index)));
}

void PavoTabBarController::customTabBar()
{
    // A second run would lay another bar over the first and append its buttons to the same list.
    if (barView_)
        return;
    TabBar* framework = tabBar();
    framework->setHidden(true);
    AbstractView* root = viewProps();
    const int n = std::min<int>(kMaxTabs, int(viewControllers().size()));
    // Leaves before the division by n below. barView_ is still null, so a later call with tabs set
    // can build the bar.
    if (n == 0)
        return;
    const double w = root->bounds().width() / n;
    const double h = framework->frame().height();

    barView_ = new View(framework->frame());
    barView_->setAutoresizingMask(FlexibleTopMargin | FlexibleWidth);
    barView_->setBackgroundColor(style::barBackground.color());

    for (int i = 0; i < n; ++i) {
        auto* b = new Button(QRectF(w * i, 0, w, h));
        b->setImage(Image::named(QStringLiteral("tab_%1_nor.png").arg(i)));
        b->setImageEdgeInsets(EdgeInsets{});
        b->setAdjustsImageWhenHighlighted(false);
        // The tag is the tab index, which selectedTab reads back from the tapped button.
        b->setTag(i);
        b->addTarget(ControlEvent::TouchUpInside, [this](QWidget* sender) { selectedTab(static_cast<Button*>(sender)); });
        tabBarButtons_.append(b);
        barView_->addSubview(b);
        if (i == 1 || i == 3) {
            // The badge is a child of the bar, not of the tab button, and starts 3 points above
            // the bar. With tabs 80 wide, the badge of tab 1 is at x 112 and that of tab 3 at 272.
            auto* badge = new Button(QRectF(w * i + 32, -3, 30, 30));
            badge->setBackgroundImage(Image::named(QStringLiteral("tab_red_mark")));
            badge->setTitle(QString());
            badge->setTitleFont(Font::system(11));
            badge->setTitleEdgeInsets(EdgeInsets{4, 4, 3, 2});
            badge->setHidden(true);
            // Lets the badge take no taps of its own, as it lies over the tab button.
            badge->setUserInteractionEnabled(false);
            auto* label = new Label(QRectF(12, 7, 15, 15));
            label->setBackgroundColor(clearColor());
            label->setFont(Font::system(style::typeSmall));
            label->setTextColor(Qt::white);
            badge->addSubview(label);
            badge->setTag(kBadgeTagBase + i);
            barView_->addSubview(badge);
        }
    }

    // Covers tabs 1 and 2, and the contacts button below covers tab 3: with tabs 80 wide, x 80 to
    // 240 and 240 to 320. Both are added after the tabs and badges so that they lie on top.
    dialButton_ = new Button(QRectF(w, 0, 2 * w, h));
    dialButton_->setTitleFont(Font::system(style::typeDetail));
    dialButton_->setImage(Image::named(QStringLiteral("tab_dial_nor.png")));
    dialButton_->setImage(Image::named(QStringLiteral("tab_dial_down.png")), StateHighlighted);
    dialButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { dialBtnClick(); });
    dialButton_->setHidden(true);
    barView_->addSubview(dialButton_);

    contactButton_ = new Button(QRectF(3 * w, 0, w, h));
    contactButton_->setTitleFont(Font::system(style::typeDetail));
    contactButton_->setImage(Image::named(QStringLiteral("tab_contact_nor.png")));
    contactButton_->setImage(Image::named(QStringLiteral("tab_contact_down.png")), StateHighlighted);
    contactButton_->setImageEdgeInsets(EdgeInsets{});
    contactButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { contactBtnClick(); });
    contactButton_->setHidden(true);
    barView_->addSubview(contactButton_);

    root->addSubview(barView_);

    tipsButton_ = new Button(QRectF(44, tabBarY() - 65, 60, 48));
    tipsButton_->setBackgroundColor(clearColor());
    tipsButton_->setBackgroundImage(Image::named(QStringLiteral("dial_show_tips.png")), StateNormal);
    tipsButton_->setBackgroundImage(Image::named(QStringLiteral("dial_show_tips.png")), StateHighlighted);
    tipsButton_->addTarget(ControlEvent::TouchDown, [this](QWidget*) { showDialPlate(); });
    tipsButton_->setHidden(true);
    tipsButton_->setAutoresizingMask(FlexibleTopMargin);  // keeps its place above the bar
    // Added to the root view because it stands above the bar, outside barView_'s bounds.
    root->addSubview(tipsButton_);

    // currentSelectedIndex_ starts at 2, so this counts as arriving from another tab and does not
    // toggle the dial plate.
    selectedTab(tabBarButtons_.first());
}

void PavoTabBarController::selectTabBarIndex(int index)
{
    if (index < 0 || index >= tabBarButtons_.size())
        return;
    selectedTab(tabBarButtons_[index]);
}

void PavoTabBarController::selectedTab(Button* button)
{
    if (!button)
        return;
    const int t = button->tag();
    // Kept because the index is overwritten below, while the choice of branch and the logged event
    // depend on the old one.
    const int a = currentSelectedIndex_;
    NavigationController* nav = navigationController();
    // A tab tap always shows the tabs themselves, not a screen pushed over them.
    if (nav)
        nav->popToRootViewControllerAnimated(false);

    setTabImage(a, QStringLiteral("tab_%1_nor"));
    // Set before hideDialAndContactButton, which chooses the highlighted picture by this index.
    currentSelectedIndex_ = t;
    if (t != 0) {
        // The call and contacts buttons belong to the dial tab. Leaving it must remove them and
        // enable the other tabs again.
        if (a == 0)
            hideDialAndContactButton();
        showBarOfTab(t);
        if (tipsButton_)
            tipsButton_->setHidden(true);
        setTabImage(t, QStringLiteral("tab_%1_pre"));
        setSelectedIndex(t);
        Analytics::event(tabClickEvent(a));
        return;
    }
    showBarOfTab(0);
    if (a == 0) {
        // The selected dial tab tapped again opens a hidden plate and closes a shown one.
        if (PavoDialTabScreen* dial = dialScreen())
            dial->showDialPlate(firstBtnFlag_);
        setSelectedIndex(0);
        Analytics::event(tabClickEvent(0));
        return;
    }
    setSelectedIndex(0);
    Analytics::event(tabClickEvent(a));
}

void PavoTabBarController::showBarOfTab(int index)
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    // An index outside 0 to 3 leaves the navigation bar as it is.
    if (index == 0 || index == 2)
        nav->setNavigationBarHidden(true);
    else if (index == 1 || index == 3)
        nav->setNavigationBarHidden(false);
}

void PavoTabBarController::viewWillAppear(bool animated)
{
    ui::TabBarController::viewWillAppear(animated);
    // Back from a screen pushed over the tabs: the bar is the selected tab's again, whatever
    // the screen left.
    showBarOfTab(currentSelectedIndex_);
}

void PavoTabBarController::changeFirstButtonImage(bool flag)
{
    // Read by selectedTab at the next tap on the selected dial tab, as the argument of the dial
    // screen's showDialPlate.
    firstBtnFlag_ = flag;
    if (Button* b = tabBarButtons_.value(0))
        b->setImage(Image::named(flag ? QStringLiteral("tab_0_explain") : QStringLiteral("tab_0_hidden")));
    if (!tipsButton_)
        return;
    const QRectF f = tipsButton_->frame();
    if (flag) {
        // Puts the button just off the left edge without animating, so that the slide starts there
        // wherever the button was. At 60 wide it goes from x -60 to x 20.
        Animator::performWithoutAnimation([&] { tipsButton_->setFrame(QRectF(-f.width(), f.y(), f.width(), f.height())); });
        tipsButton_->setHidden(false);
        Animator::beginAnimations(QStringLiteral("showDialTips"));
        tipsButton_->setFrame(QRectF(20, tabBarY() - 40, f.width(), f.height()));
        Animator::commitAnimations();
        return;
    }
    Animator::beginAnimations(QStringLiteral("dismissDialTips"));
    tipsButton_->setFrame(QRectF(-f.width(), f.y(), f.width(), f.height()));
    Animator::commitAnimations();
    tipsButton_->setHidden(true);
}

void PavoTabBarController::showDialAndContactButton()
{
    if (dialButton_)
        dialButton_->setHidden(false);
    if (contactButton_)
        contactButton_->setHidden(false);
    // Starts at 1 because the dial tab stays uncovered and must still take taps to open or close
    // the plate.
    for (int i = 1; i < tabBarButtons_.size(); ++i) {
        tabBarButtons_[i]->setImage(Image::named(QStringLiteral("tab_bg.png")));
        tabBarButtons_[i]->setEnabled(false);
    }
    showBadges(false);
}

void PavoTabBarController::hideDialAndContactButton()
{
    if (dialButton_)
        dialButton_->setHidden(true);
    if (contactButton_)
        contactButton_->setHidden(true);
    for (int i = 1; i < tabBarButtons_.size(); ++i) {
        tabBarButtons_[i]->setEnabled(true);
        // With the dial tab still selected, tabs 1 to 3 all get their normal picture. When another
        // tab was just selected, that one gets the highlighted picture.
        setTabImage(i, i == currentSelectedIndex_ ? QStringLiteral("tab_%1_pre") : QStringLiteral("tab_%1_nor"));
    }
    showBadges(true);
}

// On the dial tab this is the repeated tap: with firstBtnFlag_ true, selectedTab asks the dial
// screen to show its plate.
void PavoTabBarController::showDialPlate() { selectTabBarIndex(0); }

void PavoTabBarController::dialBtnClick()
{
    Analytics::event(QStringLiteral("Dial_click_call"));
    PavoDialTabScreen* dial = dialScreen();
    // The typed keys only decide whether to call; the number itself is taken from the plate's
    // label. The tap is logged even when nothing is typed.
    if (dial && !dial->t9pushKeyStr().isEmpty())
        dial->startCallWithPhoneNumber(dial->dialPlateNumberText(), QString(), -1);
}

// Goes by index, so it works although tab button 1 is disabled at this moment. Leaving the dial
// tab then hides this button too.
void PavoTabBarController::contactBtnClick() { selectTabBarIndex(1); }

void PavoTabBarController::setBadgeValue(int value, int tabIndex)
{
    Button* badge = badgeButton(tabIndex);
    if (!badge)
        return;
    if (value < 1) {
        // The title has to be emptied as well, because showBadges takes a non-empty title to mean
        // there is a count to show.
        badge->setTitle(QString());
        badge->setHidden(true);
        return;
    }
    badge->setTitle(value > 99 ? QStringLiteral("...") : QString::number(value));
    // While the call button covers the tabs, the new count is only stored in the title. A 5 set
    // then appears once hideDialAndContactButton calls showBadges(true).
    badge->setHidden(dialButton_ && !dialButton_->isHidden());
}

void PavoTabBarController::showBadges(bool tabsShown)
{
    for (int i = 1; i < tabBarButtons_.size(); ++i)
        if (Button* badge = badgeButton(i))
            badge->setHidden(!tabsShown || badge->titleForState(StateNormal).isEmpty());
}
