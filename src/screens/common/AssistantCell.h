#pragma once

#include "ui/LayoutLoader.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"
#include "ui/TypeName.h"

// The settings-style row of the dial-assistant hub and the dial settings page (layout
// "AssistantCell"): an icon, the title, a value beside it, a switch on the right and a tips
// icon, each shown or hidden by the screen. White; the views go with the cell.
class AssistantCell : public ui::TableViewCell, public ui::LayoutOwner {
public:
    static constexpr double kRowHeight = 41;
    // The value starts this far after the end of the title's text.
    static constexpr double kValueGap = 20;
    static constexpr double kTitleMeasureWidth = 150;

    explicit AssistantCell(ui::CellStyle style = ui::CellStyle::Default,
                           const QString& reuseIdentifier = ui::typeName<AssistantCell>());
    ~AssistantCell() override;

    ui::ImageView* iconView() const { return iconView_; }
    ui::Label* describeLabel() const { return describeLabel_; }
    ui::Switch* valueSwitch() const { return valueSwitch_; }
    ui::ImageView* tipsIcon() const { return tipsIcon_; }
    ui::Label* defaultValueLabel() const { return defaultValueLabel_; }

    // Places the value label kValueGap after the title's text (measured on one line, at most
    // kTitleMeasureWidth); its y and size stay.
    void placeValueAfterTitle();

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<AssistantCell>(); }

private:
    ui::ImageView* iconView_ = nullptr;
    ui::Label* describeLabel_ = nullptr;
    ui::Switch* valueSwitch_ = nullptr;
    ui::ImageView* tipsIcon_ = nullptr;
    ui::Label* defaultValueLabel_ = nullptr;
};
