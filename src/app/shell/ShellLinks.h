#pragma once

#include "app/shell/LinkKey.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

// The link keys between the shell and the screen groups, declared once here where both see
// them (the keys between groups are in src/screens/common/ScreenLinks.h). The catalogue's
// tests hold every key of a group to a group's offer, and every key of the shell to the
// launched delegate's.

// The screens the shell shows without a page code, each the `.linkedAs` of one group's entry.
namespace shellScreens {
inline const ScreenKey dialTab{"dialTab"};          // tab 0
inline const ScreenKey contactsTab{"contactsTab"};  // tab 1
inline const ScreenKey rechargeTab{"rechargeTab"};  // tab 2
inline const ScreenKey moreTab{"moreTab"};          // tab 3
inline const ScreenKey login{"login"};              // the login stack's first screen
} // namespace shellScreens

// What the shell asks of the groups besides their screens, each offered by one group.
namespace shellLinks {
// calling: a call screen is shown (a call-back's too, which the call engine never sees).
inline const LinkKey<bool()> callScreenShown{"callScreenShown"};
// calling: a contact's shortcut opened the client: the contact's detail over the contacts
// tab; false when the address book has no such contact.
inline const LinkKey<bool(int recordId)> openContactShortcut{"openContactShortcut"};
// calling: the dial plate's place in the window, given once at start-up.
inline const LinkKey<void(const QRectF& rect)> placeDialPlate{"placeDialPlate"};
// calling: the dial pad forgets the number typed (after a login, a logout, a call).
inline const LinkKey<void()> clearDialInput{"clearDialInput"};
// calling: a new system message was stored: the dial tab shows it.
inline const LinkKey<void()> showSystemMessage{"showSystemMessage"};
// recharge: a new goods list was stored: the recharge tab shows it.
inline const LinkKey<void()> reloadRechargeList{"reloadRechargeList"};
// recharge: an ad link of type "1": the recharge tab recharges the advertised goods.
inline const LinkKey<void(const QVariantMap& goods)> rechargeAdvertisedGoods{"rechargeAdvertisedGoods"};
// calling: ends a call in progress as the hang-up button does (its record written, the call
// screen closed), for a logout.
inline const LinkKey<void()> endCallInProgress{"endCallInProgress"};
// promotions: the daily check-in reminder of the account is cancelled (a logout).
inline const LinkKey<void()> cancelSignReminder{"cancelSignReminder"};
// more: the More tab pushes the balance screen on its stack.
inline const LinkKey<void()> showBalanceOnMoreTab{"showBalanceOnMoreTab"};
} // namespace shellLinks

// What the shell offers the groups: its application delegate offers each from the start of its
// launch and takes it back at its end (before and after, a call does nothing and a question
// answers false or empty).
namespace shell {
// ---- the page router ----
// Jump type 0: a page key of the packaged page table; 1: an address opened outside the client
// (web pages and telephone numbers only); any other: an address shown in the web screen.
inline const LinkKey<void(const QString& target, int jumpType, const QString& title)> localPageJumpWithUrl{
    "localPageJumpWithUrl", OfferedBy::Shell};
// Follows one of the client's own "adspace" links.
inline const LinkKey<void(const QString& link)> handleCommonJumpProtocol{"handleCommonJumpProtocol", OfferedBy::Shell};
// 0 dial, 1 contacts, 2 recharge, 3 more; another index is ignored.
inline const LinkKey<void(int index)> selectTab{"selectTab", OfferedBy::Shell};

// ---- the session ----
inline const LinkKey<bool()> userIsLogined{"userIsLogined", OfferedBy::Shell};
inline const LinkKey<void(bool on)> setUserIsLogined{"setUserIsLogined", OfferedBy::Shell};
// Undoes a login (the settings page's logout): the call ended, the account's keys and work
// gone, the login screen over the tab bar on tab 0 (see LogoutFlow).
inline const LinkKey<void()> logOut{"logOut", OfferedBy::Shell};
// A section of the operator's configuration as the client read it at launch (see
// SignInSession::clientConfigurationWithKey, which reads the package when no client runs).
inline const LinkKey<QVariantMap(const QString& key)> clientConfigurationWithKey{"clientConfigurationWithKey",
                                                                                  OfferedBy::Shell};

// ---- the platform's server: what signing in and the settings page ask for again ----
inline const LinkKey<void()> getTempletConfigure{"getTempletConfigure", OfferedBy::Shell};
inline const LinkKey<void()> getRecharegeListData{"getRecharegeListData", OfferedBy::Shell};
inline const LinkKey<void()> checkRechargeState{"checkRechargeState", OfferedBy::Shell};
inline const LinkKey<void()> getSysMessage{"getSysMessage", OfferedBy::Shell};
inline const LinkKey<void()> getUserInfo{"getUserInfo", OfferedBy::Shell};
inline const LinkKey<void()> getAdInfoList{"getAdInfoList", OfferedBy::Shell};
// Reports the push channel's token (and whether alerts are on).
inline const LinkKey<void()> handleTokenReport{"handleTokenReport", OfferedBy::Shell};
// The update alert, when the server announced a newer version.
inline const LinkKey<void()> displayUpdateView{"displayUpdateView", OfferedBy::Shell};
} // namespace shell
