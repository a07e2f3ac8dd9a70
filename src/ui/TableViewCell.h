#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

class Button;
class TableView;

enum class CellStyle { Default, Value1, Value2, Subtitle };
enum class CellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class CellSelectionStyle { None, Blue, Gray };
enum class CellEditingStyle { None, Delete, Insert };

// A row of a table: a content view with a text label, a detail label and an image view (as
// the style lays them out), an accessory on the right, a selected look, and in edit mode a
// delete control on the left that turns into a delete button on the right.
class TableViewCell : public View {
public:
    explicit TableViewCell(CellStyle style = CellStyle::Default, const QString& reuseIdentifier = QString());

    QString reuseIdentifier() const { return reuseIdentifier_; }
    CellStyle style() const { return style_; }
    View* contentView() const { return contentView_; }
    Label* textLabel() const { return textLabel_; }
    Label* detailTextLabel() const { return detailTextLabel_; }
    ImageView* imageView() const { return imageView_; }

    CellAccessory accessoryType() const { return accessory_; }
    void setAccessoryType(CellAccessory a);
    QWidget* accessoryView() const { return accessoryView_; }
    void setAccessoryView(QWidget* view);  // the cell owns it
    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle s) { selectionStyle_ = s; }
    QWidget* backgroundView() const { return backgroundView_; }
    void setBackgroundView(QWidget* view);
    QWidget* selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(QWidget* view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    bool showingDeleteConfirmation() const { return confirming_; }
    Button* deleteConfirmationButton() const { return deleteButton_; }
    QWidget* editingControl() const { return editControl_; }

    // Called when the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse();
    void layoutSubviews() override;

    // For the table.
    void setTable(TableView* table) { table_ = table; }
    void setSeparator(bool on, const QColor& colour);
    // Room kept free on the right (the table's section index).
    void setContentRightInset(double inset);
    void showDeleteConfirmation(bool on, const QString& title);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateHighlight();
    QString reuseIdentifier_;
    CellStyle style_;
    View* contentView_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* detailTextLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    CellAccessory accessory_ = CellAccessory::None;
    QPointer<QWidget> accessoryView_, backgroundView_, selectedBackgroundView_;
    Button* detailButton_ = nullptr;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Blue;
    bool selected_ = false, highlighted_ = false, editing_ = false, confirming_ = false;
    bool separator_ = false;
    double rightInset_ = 0;
    QColor separatorColour_;
    View* editControl_ = nullptr;
    Button* deleteButton_ = nullptr;
    TableView* table_ = nullptr;
    bool pressed_ = false;
};

} // namespace ui
