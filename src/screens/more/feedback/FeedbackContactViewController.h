#pragma once

#include "app/navigation/BaseViewController.h"
#include "ui/Weak.h"

namespace ui {
class Button;
class Label;
class TextView;
} // namespace ui

class FeedbackContactViewController;

class FeedbackContactDelegate : public ui::Referent {
public:
    virtual ~FeedbackContactDelegate() = default;
    // The subscriber saved the text (the screen then closes).
    virtual void feedbackContactDidSave(FeedbackContactViewController* screen, const QString& text) = 0;
};

// The feedback service's contact-information screen: a text for how the support may reach
// the subscriber, and a save button that hands it to the delegate.
class FeedbackContactViewController : public BaseViewController {
public:
    FeedbackContactViewController();

    void setDelegate(FeedbackContactDelegate* d) { delegate_ = d; }
    ui::TextView* textView() const { return textView_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    ui::Button* saveButton() const { return saveButton_; }

    void save();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;

private:
    ui::Weak<FeedbackContactDelegate> delegate_;
    ui::TextView* textView_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    ui::Button* saveButton_ = nullptr;
};
