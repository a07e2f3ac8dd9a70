/*
 * Builds the three labels of a notice row and refits them to the row's width. The constructor
 * creates them at fixed frames and adds them to the content view. Each layout pass starts again
 * from those same frames and cuts only the widths, so a frame changed in one place has to be
 * changed in the other.
 */
#include "screens/calling/dialtab/NoticeCell.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {
Label* noticeLabel(const QRectF& frame, const QFont& font, const QColor& colour)
{
    auto* l = new Label(frame);
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(TextAlignment::Left);
    l->setBackgroundColor(clearColor());
    return l;
}
} // namespace

NoticeCell::NoticeCell(CellStyle style, const QString& reuseIdentifier) : TableViewCell(style, reuseIdentifier)
{
    noticeTitleLab_ = noticeLabel(QRectF(5, 5, 180, 30), Font::boldSystem(style::typeRow), rgb(162, 162, 162));
    noticeTimeLab_ = noticeLabel(QRectF(200, 8, 105, 27), Font::system(style::typeDetail), Qt::lightGray);
    // The time is the server's text: a long one shrinks rather than losing its end.
    noticeTimeLab_->setAdjustsFontSizeToFitWidth(true);
    noticeTimeLab_->setMinimumFontSize(10);
    noticeContentLab_ = noticeLabel(QRectF(5, 30, 300, 70), Font::system(style::typeRow), rgb(1, 107, 161));
    noticeContentLab_->setNumberOfLines(0);
    noticeContentLab_->setLineBreakMode(LineBreakMode::WordWrap);
    for (Label* l : {noticeTitleLab_, noticeTimeLab_, noticeContentLab_})
        contentView()->addSubview(l);
}

void NoticeCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    const std::pair<Label*, QRectF> parts[] = {{noticeTitleLab_, QRectF(5, 5, 180, 30)},
                                               {noticeTimeLab_, QRectF(200, 8, 105, 27)},
                                               {noticeContentLab_, QRectF(5, 30, 300, 70)}};
    // Each label ends at least 4 short of the content view's right edge. With a width of 300 the
    // time gets min(105, 300 - 200 - 4) = 96 and the text 291, while the title keeps 180. The
    // outer max stops a very narrow row from giving a negative width.
    for (const auto& [label, frame] : parts)
        label->setFrame(QRectF(frame.x(), frame.y(), std::max(0.0, std::min(frame.width(), width - frame.x() - 4)),
                               frame.height()));
}
