#include "app/views/MoreCellView.h"

#include "ui/LayoutOwners.h"
#include "ui/StyleSheet.h"

#include <QDebug>

UI_REGISTER_LAYOUT_OWNER(MoreCellView);
UI_REGISTER_LAYOUT_OWNER(LastedActivityCell);

using namespace ui;

namespace {
// Loads a cell's layout into its content view; false (and a warning) when it cannot.
bool loadInto(TableViewCell* cell, LayoutOwner* owner)
{
    const LayoutLoader::Result r = LayoutLoader::load(owner->layoutClassName(), owner);
    if (!r.ok()) {
        qWarning().noquote() << r.error;
        return false;
    }
    for (QWidget* w : r.objects)
        cell->contentView()->addSubview(w);
    return true;
}
} // namespace

MoreCellView::MoreCellView(CellStyle style, const QString& reuseIdentifier) : TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    // The cell's own white shows through, and with it the separator it draws under its views.
    contentView()->setBackgroundColor(Qt::transparent);
    if (loadInto(this, this)) {
        tipsImgView_ = loadedTips_;
        textLable_ = loadedText_;
        subTextLable_ = loadedSub_;
    }
}

MoreCellView::~MoreCellView() = default;

void MoreCellView::bindLayout(LayoutBindings& b)
{
    b.outlet("tipsImgView", loadedTips_);
    b.outlet("textLable", loadedText_);
    b.outlet("subTextLable", loadedSub_);
}

// The views are the cell's subviews (a screen adds one it sets); they go with the cell.
void MoreCellView::setTextLable(Label* label) { textLable_ = label; }
void MoreCellView::setSubTextLable(Label* label) { subTextLable_ = label; }
void MoreCellView::setTipsImgView(ImageView* view) { tipsImgView_ = view; }
void MoreCellView::setIconView(ImageView* view) { iconView_ = view; }

LastedActivityCell::LastedActivityCell(CellStyle style, const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setClipsToBounds(true);
    setBorderWidth(style::rimWidth);
    setBorderColor(rgb(210, 210, 210));
    contentView()->setBackgroundColor(Qt::white);
    loadInto(this, this);
}

void LastedActivityCell::bindLayout(LayoutBindings& b)
{
    b.outlet("lastedTitleLab", lastedTitleLab_);
    b.outlet("lastedDescLab", lastedDescLab_);
}
