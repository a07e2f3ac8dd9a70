#pragma once

#include "ui/StyleSheet.h"
#include "ui/ViewBase.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class ContactCallItemView;

// The call summary above a call detail's number rows: the number, the date of the last
// call, up to three calls of that day and a button that opens the full call history. Its
// user fills the texts and gives the button its action.
class ContactCallView : public ui::View {
public:
    explicit ContactCallView(const QRectF& frame = QRectF(0, 0, style::windowWidth, 110), QWidget* parent = nullptr);

    // Index 0, 1 or 2 fills that call's line; any other index does nothing.
    void holdingTime(const QString& dateText, const QString& callTime, const QString& callType, int index);

    ui::Label* phoneLabel() const { return phoneLabel_; }
    ui::Label* dateLabel() const { return dateLabel_; }
    ui::Button* callDetailButton() const { return callDetailButton_; }
    ContactCallItemView* callLabelOne() const { return callLabelOne_; }
    ContactCallItemView* callLabelTwo() const { return callLabelTwo_; }
    ContactCallItemView* callLabelThree() const { return callLabelThree_; }

private:
    ui::ImageView* background_ = nullptr;
    ui::Label* phoneLabel_ = nullptr;
    ui::Label* dateLabel_ = nullptr;
    ContactCallItemView* callLabelOne_ = nullptr;
    ContactCallItemView* callLabelTwo_ = nullptr;
    ContactCallItemView* callLabelThree_ = nullptr;
    ui::Button* callDetailButton_ = nullptr;
};
