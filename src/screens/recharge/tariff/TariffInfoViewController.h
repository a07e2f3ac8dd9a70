#pragma once

#include "app/navigation/BaseViewController.h"

namespace ui {
class TextView;
}

// The packaged tariff text with the operator's product name, fees and web site filled in,
// read-only (the fallback of the tariff entries when the server names no tariff page).
class TariffInfoViewController : public BaseViewController {
public:
    TariffInfoViewController();

    ui::TextView* textView() const { return textView_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::TextView* textView_ = nullptr;
};
