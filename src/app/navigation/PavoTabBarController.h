#pragma once

#include "ui/Button.h"
#include "ui/TabBarController.h"

#include <QPointer>

// What the tab bar asks of the dial screen (tab screen 0); the dial screen implements it.
class PavoDialTabScreen {
public:
    virtual ~PavoDialTabScreen() = default;
    // Slides the dial plate in (true) or out (false).
    virtual void showDialPlate(bool show) = 0;
    // The digits typed so far; empty when nothing is typed.
    virtual QString t9pushKeyStr() const = 0;
    // The text of the dial plate's number label.
    virtual QString dialPlateNumberText() const = 0;
    virtual void startCallWithPhoneNumber(const QString& number, const QString& name, int contactId) = 0;
};

// The main window's tab bar controller: four tab screens (0 dial, 1 contacts, 2 recharge,
// 3 more) under a bar of the client's own drawing. While digits are typed on the dial tab,
// a "call" and a "contacts" button cover the other tabs, and a tips button can slide in to
// reopen the dial plate. Lives in the root navigation stack, whose bar it shows or hides
// by tab. Tab switches are logged to the analytics service.
class PavoTabBarController : public ui::TabBarController {
public:
    static constexpr int kBadgeTagBase = 6667;
    static constexpr int kMaxTabs = 4;

    PavoTabBarController();

    // Hides the toolkit's tab bar and builds the drawn one in its place; call once after
    // the tab screens are set. Ends with tab 0 selected.
    void customTabBar();

    // An index outside the tab buttons is ignored; otherwise acts as a tap on that tab.
    void selectTabBarIndex(int index);
    // The tab-tap action.
    void selectedTab(ui::Button* button);

    int currentSelectedIndex() const { return currentSelectedIndex_; }
    bool firstBtnFlag() const { return firstBtnFlag_; }

    // From the dial screen: whether a tap on the selected dial tab opens the plate (true
    // while it is hidden); slides the tips button in or out.
    void changeFirstButtonImage(bool flag);
    void showDialAndContactButton();
    void hideDialAndContactButton();
    // Actions of the tips, call and contacts buttons.
    void showDialPlate();
    void dialBtnClick();
    void contactBtnClick();

    // A value below 1 hides the badge of `tabIndex`; above 99 it reads "...".
    void setBadgeValue(int value, int tabIndex);

    // The drawn bar's parts.
    ui::View* barView() const { return barView_; }
    QList<ui::Button*> tabBarButtons() const { return tabBarButtons_; }
    ui::Button* dialButton() const { return dialButton_; }
    ui::Button* contactButton() const { return contactButton_; }
    ui::Button* tipsButton() const { return tipsButton_; }
    ui::Button* badgeButton(int tabIndex) const;

    // The analytics event of a tab tap, by the index selected before it.
    static QString tabClickEvent(int previousIndex);

    void viewWillAppear(bool animated) override;

private:
    PavoDialTabScreen* dialScreen() const;
    // The root stack's bar as the tab wants it: hidden on the dial and recharge tabs.
    void showBarOfTab(int index);
    double tabBarY() const;
    void setTabImage(int index, const QString& pattern);
    // A badge with a count shows while its tab does: the call and contacts buttons that cover
    // the tabs while digits are typed would leave its top peeking out above them.
    void showBadges(bool tabsShown);
    int currentSelectedIndex_ = 2;
    bool firstBtnFlag_ = false;
    QPointer<ui::View> barView_;
    QList<ui::Button*> tabBarButtons_;
    QPointer<ui::Button> dialButton_, contactButton_, tipsButton_;
};
