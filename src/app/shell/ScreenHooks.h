#pragma once

#include <QRectF>
#include <QVariantMap>

// What the shell calls on its tab screens besides showing them: the tab screens implement
// these (the shell finds them with dynamic_cast); every hook has an empty default, so a
// screen answers only what it does.

// The dial tab's screen (tab 0), besides PavoDialTabScreen of the tab bar.
class DialScreenHooks {
public:
    virtual ~DialScreenHooks() = default;
    // The dial plate's place in the window, given once at start-up.
    virtual void setDialPlateRect(const QRectF& rect) { (void)rect; }
    // Forgets the number typed on the pad (after login, logout and password changes).
    virtual void clearInputInfo() {}
    // A new system message was stored: show it.
    virtual void displaySystemMessageAlert() {}
};

// The recharge tab's screen (tab 2).
class RechargeScreenHooks {
public:
    virtual ~RechargeScreenHooks() = default;
    // A new goods list was stored.
    virtual void ReloadView() {}
    // An ad link of type "1": recharge the advertised goods.
    virtual void buildAndRunAdViewRecharge(const QVariantMap& goods) { (void)goods; }
};

// The More tab's screen (tab 3).
class MoreScreenHooks {
public:
    virtual ~MoreScreenHooks() = default;
    virtual void displayQueryBalanceViewController() {}
};
