#pragma once

#include "ui/LayoutLoader.h"
#include "ui/TableViewCell.h"
#include "ui/TypeName.h"

#include <QPointer>

// The standard cell of the menu tables: a title, a subtitle where the screen uses one and a
// hidden 16 x 16 badge (layout "MoreCellView"), white, with no accessory of its own. The
// icon slot is for a screen that gives the cell an icon view of its own.
class MoreCellView : public ui::TableViewCell, public ui::LayoutOwner {
public:
    explicit MoreCellView(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = QString());
    ~MoreCellView() override;

    ui::Label* textLable() const { return textLable_; }
    void setTextLable(ui::Label* label);
    ui::Label* subTextLable() const { return subTextLable_; }
    void setSubTextLable(ui::Label* label);
    ui::ImageView* tipsImgView() const { return tipsImgView_; }
    void setTipsImgView(ui::ImageView* view);
    ui::ImageView* iconView() const { return iconView_; }
    void setIconView(ui::ImageView* view);

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<MoreCellView>(); }

private:
    ui::Label* loadedText_ = nullptr;
    ui::Label* loadedSub_ = nullptr;
    ui::ImageView* loadedTips_ = nullptr;
    QPointer<ui::Label> textLable_, subTextLable_;
    QPointer<ui::ImageView> tipsImgView_, iconView_;
};

// The cell of the latest-activities list: a large title on the left and its description
// beside it (layout "LastedActivityCell"); clipped, with a thin grey border.
class LastedActivityCell : public ui::TableViewCell, public ui::LayoutOwner {
public:
    explicit LastedActivityCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = QString());

    ui::Label* lastedTitleLab() const { return lastedTitleLab_; }
    ui::Label* lastedDescLab() const { return lastedDescLab_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<LastedActivityCell>(); }

private:
    ui::Label* lastedTitleLab_ = nullptr;
    ui::Label* lastedDescLab_ = nullptr;
};
