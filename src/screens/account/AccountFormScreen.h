#pragma once

#include "app/navigation/BaseViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QPointer>

#include <vector>

namespace ui {
class ScrollView;
} // namespace ui

// An account form: a fixed table of one row per entry field; only the form's button sends
// it. The return key ends the field's editing on the forms under the navigation bar and does
// nothing on the one card. The bound phone's two steps, password recovery and the password change stand under the
// navigation bar, each field on a white card of its own; the registration's second step
// hides the bar and lays its titled rows on one card in a scroll view of its own. The form
// stands still while a field is edited: a desktop has no on-screen keyboard to clear. A
// screen makes its fields once its outlets are bound
// and hands them to `showFields` (or `showFieldsOnCard`) in the order of the rows.
class AccountFormScreen : public BaseViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public ui::TextFieldDelegate {
public:
    // The rows' height and where each row's card stands in it, left and width.
    struct Rows {
        double height;
        double cardLeft;
        double cardWidth;
    };
    enum class Bar { Shown, Hidden };
    // A row's field and, on a titled form, the string-table key of the title at its left.
    struct Field {
        Field(ui::TextField* entry, const char* titleKey = nullptr) : field(entry), title(titleKey) {}
        Field(const QPointer<ui::TextField>& entry, const char* titleKey = nullptr) : field(entry), title(titleKey) {}
        QPointer<ui::TextField> field;
        const char* title;
    };

    ~AccountFormScreen() override;

    // The bar shows or hides as the form wants it (the screen it came from may have changed it).
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    bool textFieldShouldReturn(ui::TextField* field) override;

protected:
    explicit AccountFormScreen(Rows rows, Bar bar = Bar::Shown);

    // Fills `table` (clear, unscrolled, without separators) with a row for each of `fields`.
    void showFields(ui::TableView* table, std::vector<Field> fields);
    // The same on one white card with rounded corners, laid in `scroll` under `table` (which
    // stands in it), a thin grey line under each row. A tap on the screen beside the table,
    // a field and the buttons ends the editing.
    void showFieldsOnCard(ui::ScrollView* scroll, ui::TableView* table, std::vector<Field> fields);
    // Every field's editing ends.
    void endEditing();

private:
    Rows rows_;
    Bar bar_;
    std::vector<Field> fields_;
    // Set by `showFieldsOnCard`.
    QPointer<ui::ScrollView> scroll_;
};
