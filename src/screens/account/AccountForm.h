#pragma once

#include "ui/StyleSheet.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class TableViewCell;
class TextField;
class TextFieldDelegate;
class View;
enum class KeyboardType;
enum class ReturnKeyType;
} // namespace ui

// The pieces of the account screens' form rows: an entry field, its title and the thin
// line between rows, in the grey and type of the login forms.
namespace AccountForm {

inline const QColor kFieldGrey = style::secondaryTitle.color();
constexpr double kRowHeight = 45;

struct FieldStyle {
    QString placeholder;
    ui::KeyboardType keyboard;
    ui::ReturnKeyType returnKey;
    bool secure = false;
};

// A system-15 grey field with the clear button while editing.
ui::TextField* field(const QRectF& frame, const FieldStyle& style, ui::TextFieldDelegate* delegate);
// A system-15 grey row title from the string table.
ui::Label* title(const QRectF& frame, const char* key);
// A filled rectangle (the rows' line, a white strip behind a row).
ui::View* box(const QRectF& frame, const QColor& colour);
// A plain, unselectable form row with a clear background and a white card (`card`, in the
// row) behind what the row shows, with a thin grey rim or none.
ui::TableViewCell* cardCell(const QRectF& card, bool rim);

// The form's blue submit button: white title-size text on the registration button's pictures.
void submitButton(ui::Button* button, const QString& title);
// A line of dark body text on a form's header, 290 wide at `y`.
ui::Label* headerLine(ui::View* header, double y);
// A form's fixed table: clear, unscrolled, without separators, filled from `source` at once.
void formTable(ui::TableView* table, ui::TableViewDataSource* source, ui::TableViewDelegate* delegate);

// The account screens' blue background, as high as the window of `view` (the tall picture on a
// tall screen); returns that height.
double placeBackground(ui::ImageView* background, QWidget* view);

// A tap on `view` ends editing (`end`), except one that began on `table`, a field or a
// button, which keep their own meaning; the recogniser cancels no touches.
void endEditingOnTap(QWidget* view, QWidget* table, std::function<void()> end);

} // namespace AccountForm
