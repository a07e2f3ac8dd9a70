#include "screens/calling/contacts/ContactListCell.h"

#include "ui/Font.h"
#include "ui/StyleSheet.h"

#include <QPainter>

ContactListCellBgView::ContactListCellBgView()
{
    setBackgroundColor(Qt::white);
}

void ContactListCellBgView::paintEvent(QPaintEvent* e)
{
    ui::View::paintEvent(e);
    if (lastCell_)
        return;
    QPainter p(this);
    const QRectF r = bounds();
    // A hairline in the bottom pixel row: 0.2 points as the handset draws it rounds to
    // nothing on a one-pixel-per-point screen, so it is drawn one pixel wide.
    p.setPen(QPen(lineColor(), 1.0));
    const double y = r.y() + r.height() - 0.5;
    p.drawLine(QPointF(r.x() + 0.2, y), QPointF(r.x() + r.width() - 1 + 0.2, y));
}

ContactListCell::ContactListCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    setFrame(QRectF(0, 0, style::windowWidth, 60));
    bg_ = new ContactListCellBgView;
    setBackgroundView(bg_);
    headIconView_ = new ui::ImageView(QRectF(10, 10, 40, 40));
    contentView()->addSubview(headIconView_);
    headIconView_->setHidden(true);
    nameLabel_ = new ui::Label(QRectF(10, 15, 242, 28));
    nameLabel_->setFont(ui::Font::boldSystem(18));
    nameLabel_->setTextColor(Qt::black);
    nameLabel_->setBackgroundColor(ui::clearColor());
    nameLabel_->setTextAlignment(ui::TextAlignment::Left);
    nameLabel_->setHighlightedTextColor(Qt::white);
    contentView()->addSubview(nameLabel_);
    chooseIcon_ = new ui::ImageView(QRectF(10, 12, 28, 28));
    contentView()->addSubview(chooseIcon_);
    chooseIcon_->setHidden(true);
    textLabel()->setText(QString());
}

void ContactListCell::setIsLastCell(bool on)
{
    isLastCell_ = on;
    bg_->setLastCell(on);
    bg_->setNeedsDisplay();
}

void ContactListCell::setShowsChooseIcon(bool on)
{
    chooseIcon_->setHidden(!on);
    // The mark sits where the name starts; the name moves right of it so neither covers
    // the other.
    nameLabel_->setFrame(on ? QRectF(48, 15, 204, 28) : QRectF(10, 15, 242, 28));
}
