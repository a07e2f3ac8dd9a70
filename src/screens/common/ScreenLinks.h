#pragma once

#include "app/shell/ScreenCatalogue.h"

#include <QString>

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// The links between screen groups: what one group offers the others, each key declared once
// here and typed by what it stands for (the keys between the shell and the groups are in
// app/shell/ShellLinks.h, included here). The group that has the thing offers it (its entry's
// `.linkedAs`, or ScreenCatalogue::offer in its catalogue file); the others ask with the same
// key (ScreenCatalogue::call, linked or make). The catalogue test holds every key here to an
// offer.
namespace links {

// ---- screens ----
inline const ScreenKey balance{"balance"};                // recharge: the balance (page 504)
inline const ScreenKey offers{"offers"};                  // promotions: the offers page (515)
inline const ScreenKey messageCentre{"messageCentre"};    // promotions: the system messages (501)
inline const ScreenKey checkIn{"checkIn"};                // promotions: the daily check-in (521)
inline const ScreenKey latestActivities{"latestActivities"};  // promotions: the latest activities (the More tab's row)
inline const ScreenKey personalCentre{"personalCentre"};  // account: the personal centre (525)
inline const ScreenKey dialSettings{"dialSettings"};      // more: the dial plate's assistant key
inline const ScreenKey cityCodeZone{"cityCodeZone"};      // more: the default code page set to the international code

// ---- services ----
// calling: places a call to a number, with the name to show and the address-book record id;
// the starter fixes the call type from the dial mode.
inline const LinkKey<void(const QString& phone, const QString& name, int recordId)> startCall{"startCall"};
// more: whether a screen is the privacy-code screen.
inline const LinkKey<bool(const ui::ViewController*)> isSecretPwdScreen{"isSecretPwdScreen"};
// more: whether the signed-in account's privacy lock is on.
inline const LinkKey<bool()> secretPwdLockOn{"secretPwdLockOn"};
// more: a privacy-code screen in verify mode; the verdict hears YES when the code matched (the
// screen stays until the caller removes it) and NO after a wrong code or when it is left.
using Verdict = std::function<void(bool success, ui::ViewController* screen)>;
inline const LinkKey<std::shared_ptr<ui::ViewController>(Verdict)> verifySecretPwd{"verifySecretPwd"};

} // namespace links
