/*
 * Fills a settings row from its layout and lines up the value label behind the title. The
 * constructor loads the layout with the cell as owner and moves the loaded views into the content
 * view; bindLayout ties the layout's names to the label, icon and switch pointers.
 */
#include "screens/common/AssistantCell.h"

#include "ui/LayoutOwners.h"
#include "ui/TextMetrics.h"

#include <QDebug>

#include <algorithm>

UI_REGISTER_LAYOUT_OWNER(AssistantCell);

AssistantCell::AssistantCell(ui::CellStyle style, const QString& reuseIdentifier) : ui::TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    // The cell's own white shows through, and with it the separator it draws under its views.
    contentView()->setBackgroundColor(Qt::transparent);
    const ui::LayoutLoader::Result r = ui::LayoutLoader::load(layoutClassName(), this);
    // On failure the cell stays empty and its outlets may be null.
    if (!r.ok()) {
        qWarning().noquote() << r.error;
        return;
    }
    for (QWidget* w : r.objects)
        contentView()->addSubview(w);
}

AssistantCell::~AssistantCell() = default;

void AssistantCell::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("iconView", iconView_);
    b.outlet("describeLabel", describeLabel_);
    b.outlet("valueSwitch", valueSwitch_);
    b.outlet("tipsIcon", tipsIcon_);
    b.outlet("defaultValueLabel", defaultValueLabel_);
}

void AssistantCell::placeValueAfterTitle()
{
    if (!describeLabel_ || !defaultValueLabel_)
        return;
    const QSizeF title = ui::TextMetrics::shared().size(describeLabel_->text(), describeLabel_->font(),
                                                        QSizeF(0, 0), ui::LineBreakMode::Clip);
    // A title at x 50 and 80 wide puts the value at 50 + 80 + 20 = 150; one 200 wide counts as
    // 150, giving 220.
    const double titleWidth = std::min(kTitleMeasureWidth, title.width());
    QRectF f = defaultValueLabel_->frame();
    f.moveLeft(describeLabel_->frame().x() + titleWidth + kValueGap);
    defaultValueLabel_->setFrame(f);
}
