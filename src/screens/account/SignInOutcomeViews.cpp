// What the sign-in sequence shows: the end of the login screen's indicator. The sequence
// itself is in SignInOutcome.cpp.
#include "screens/account/SignInOutcome.h"

#include "ui/ProgressHUD.h"

void SignInOutcome::endProgress(ui::ProgressHUD* hud, bool success, const QString& text, double seconds)
{
    if (!hud)
        return;
    if (success)
        hud->showSuccess(text, seconds, ui::ProgressHUD::Stay::Named);
    else
        hud->showError(text, seconds, ui::ProgressHUD::Stay::Named);
}
