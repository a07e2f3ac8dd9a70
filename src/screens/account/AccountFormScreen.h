#pragma once

#include "app/navigation/BaseViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QPointer>

#include <vector>

// An account form under the navigation bar: a fixed table of one row per entry field, each
// field on a white card; the return key ends the field's editing and does what the form's
// button does (nothing while the button is off). The bound phone's two
// steps, password recovery and the password change are one each; a screen makes its fields
// once its outlets are bound and hands them to `showFields` in the order of the rows.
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

    ~AccountFormScreen() override;

    // The bar shows while a form is up (the screen it came from may have hidden it).
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    bool textFieldShouldReturn(ui::TextField* field) override;

protected:
    explicit AccountFormScreen(Rows rows);

    // Fills `table` (clear, unscrolled, without separators) with a row for each of `fields`;
    // `submit` is the button the return key presses.
    void showFields(ui::TableView* table, std::vector<QPointer<ui::TextField>> fields, ui::Button* submit);

private:
    Rows rows_;
    std::vector<QPointer<ui::TextField>> fields_;
    QPointer<ui::Button> submit_;
};
