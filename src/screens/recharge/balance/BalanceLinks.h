#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// What the balance screens and the dial-assistant hub reach of other groups, through the
// screen catalogue's links (registerRechargeScreens fills them). A link left empty means
// the thing is not in this build, and the screen does without it (and logs what it could
// not open).
struct BalanceLinks {
    static BalanceLinks& shared();

    // A privacy-code screen in verify mode; `verdict` hears YES when the code matched (the
    // screen stays until the caller removes it) and NO after a wrong code or when the
    // subscriber leaves it.
    using Verdict = std::function<void(bool success, ui::ViewController* screen)>;
    // Whether the signed-in account's privacy lock is on.
    std::function<bool()> secretPwdLockOn;
    std::function<std::shared_ptr<ui::ViewController>(Verdict verdict)> verifySecretPwd;
    // The default-code page set to the international code.
    std::function<std::shared_ptr<ui::ViewController>()> makeCityCodeZone;

    // Asks the catalogue for them (once at start-up).
    static void bind();
};
