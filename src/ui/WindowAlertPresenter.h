#pragma once

#include "platform/AlertPresenter.h"

namespace ui {

// The foundation's message and process boxes as in-window alerts (AlertView). Calls from
// other threads are moved to the main thread. Install it at start-up with
// installWindowAlertPresenter(), once the window exists.
class WindowAlertPresenter final : public AlertPresenter {
public:
    void showMessageBox(int tag, const QString& title, const QString& content, const QString& cancelTitle,
                        const QString& confirmTitle, AlertDelegate* delegate) override;
    // A button-less box with the text as its title, 279 x 150 points centred at (160, 220),
    // a white spinner of 40 x 40 at (120, 50) in it.
    std::shared_ptr<ProgressAlert> showProcessBox(int tag, const QString& content, AlertDelegate* delegate) override;
};

void installWindowAlertPresenter();

} // namespace ui
