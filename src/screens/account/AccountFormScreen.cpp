#include "screens/account/AccountFormScreen.h"

#include "screens/account/AccountForm.h"
#include "ui/NavigationController.h"

AccountFormScreen::AccountFormScreen(Rows rows) : rows_(rows) {}

AccountFormScreen::~AccountFormScreen() = default;

void AccountFormScreen::showFields(ui::TableView* table, std::vector<QPointer<ui::TextField>> fields, ui::Button* submit)
{
    fields_ = std::move(fields);
    submit_ = submit;
    AccountForm::formTable(table, this, this);
    addSwapFunction();
}

void AccountFormScreen::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

int AccountFormScreen::numberOfRowsInSection(ui::TableView*, int) { return int(fields_.size()); }

double AccountFormScreen::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return rows_.height; }

ui::TableViewCell* AccountFormScreen::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    const auto row = std::size_t(indexPath.row);
    ui::TextField* field = row < fields_.size() ? fields_[row].data() : nullptr;
    return AccountForm::cardCell(QRectF(rows_.cardLeft, 0, rows_.cardWidth, rows_.height), field);
}

bool AccountFormScreen::textFieldShouldReturn(ui::TextField* field)
{
    field->resignFirstResponder();
    if (submit_)
        submit_->pressAsDefault();
    return true;
}
