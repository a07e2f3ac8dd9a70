/*
 * Lays one centred white label on a clear ground over the whole banner and refits it at layout, so
 * the text stays centred when the frame changes.
 */
#include "screens/calling/dialtab/DialTipsView.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

DialTipsView::DialTipsView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    tipsLab_ = new Label(bounds());
    tipsLab_->setBackgroundColor(clearColor());
    tipsLab_->setTextColor(Qt::white);
    tipsLab_->setFont(Font::system(style::typeDetail));
    tipsLab_->setTextAlignment(TextAlignment::Center);
    addSubview(tipsLab_);
}

void DialTipsView::layoutSubviews() { tipsLab_->setFrame(bounds()); }
