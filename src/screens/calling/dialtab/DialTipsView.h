#pragma once

#include "ui/ViewBase.h"

namespace ui {
class Label;
}

// A one-line banner: the header of the dial-pad results and of the notice list. Its owner
// sets the background colour and the text.
class DialTipsView : public ui::View {
public:
    explicit DialTipsView(const QRectF& frame, QWidget* parent = nullptr);
    ui::Label* tipsLab() const { return tipsLab_; }
    void layoutSubviews() override;

private:
    ui::Label* tipsLab_ = nullptr;
};
