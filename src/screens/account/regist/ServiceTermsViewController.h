#pragma once

#include "app/navigation/BaseViewController.h"

namespace ui {
class ImageView;
class TextView;
} // namespace ui

// The service terms that belong to registration: the packaged "serviceTerms.txt", read-only
// and scrolling. No screen opens it yet; it is made by its class.
class ServiceTermsViewController : public BaseViewController {
public:
    ServiceTermsViewController();

    ui::TextView* textView() const { return textView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    // Goes back to the screen below.
    void back();

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::TextView* textView_ = nullptr;
    ui::ImageView* bgImageView_ = nullptr;
};
