#pragma once

#include "app/navigation/BaseViewController.h"

namespace ui {
class ImageView;
class TextView;
} // namespace ui

// The packaged help text ("helpText.txt") in a scrolling, read-only text view; the More tab
// opens it when the server names no help page (which the web screen shows instead).
class HelpCenterViewController : public BaseViewController {
public:
    HelpCenterViewController();

    ui::ImageView* bgView() const { return bgView_; }
    ui::TextView* textView() const { return textView_; }

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::ImageView* bgView_ = nullptr;
    ui::TextView* textView_ = nullptr;
};
