/*
 * Builds a table cell with a phone number, a smaller line beneath it, a short description and a
 * call icon. The labels are created empty for the user of the cell to fill, while the icon is
 * driven by setNetType, which keeps the stored type and the image in step.
 */
#include "screens/calling/contacts/ContactDetailCell.h"

#include "ui/Font.h"
#include "ui/StyleSheet.h"
#include "ui/TypeName.h"

ContactDetailCell::ContactDetailCell()
    : ui::TableViewCell(ui::CellStyle::Default, ui::typeName<ContactDetailCell>())
{
    setBackgroundColor(Qt::white);
    phoneNumLab_ = new ui::Label(QRectF(13, 5, 180, 20));
    phoneNumLab_->setFont(ui::Font::system(style::typeBody));
    phoneNumLab_->setTextColor(Qt::black);
    phoneNumLab_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(phoneNumLab_);
    attributionLab_ = new ui::Label(QRectF(13, 23, 180, 20));
    attributionLab_->setFont(ui::Font::system(9));
    attributionLab_->setTextColor(ui::rgb(132, 132, 132));
    attributionLab_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(attributionLab_);
    // The label stops short of the call image (255) so the two never overlap.
    describeLab_ = new ui::Label(QRectF(200, 5, 50, 20));
    describeLab_->setFont(ui::Font::system(style::typeSmall));
    describeLab_->setTextColor(Qt::black);
    describeLab_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(describeLab_);
    callIcon_ = new ui::ImageView(QRectF(255, 10, 28, 26));
    contentView()->addSubview(callIcon_);
    // Comes last because setNetType uses callIcon_, which must exist by then; it also gives a new
    // cell its first image.
    setNetType(0);
}

void ContactDetailCell::setNetType(int type)
{
    netType_ = type;
    // Any type other than 0, a negative one included, selects the normal image.
    callIcon_->setImage(ui::Image::named(type != 0 ? QStringLiteral("contact_detail_call_nor.png")
                                                   : QStringLiteral("contact_detail_call_dis.png")));
}
