/*
 * Runs a form table whose rows come from one list of fields. showFields stores the list before the
 * table is filled, since the row count and the cells are read from it. Whether scroll_ is set
 * decides between separate rimmed cards and one shared card, and also what the return key does.
 */
#include "screens/account/AccountFormScreen.h"

#include "screens/account/AccountForm.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

AccountFormScreen::AccountFormScreen(Rows rows, Bar bar) : rows_(rows), bar_(bar) {}

AccountFormScreen::~AccountFormScreen() = default;

void AccountFormScreen::showFields(ui::TableView* table, std::vector<Field> fields)
{
    fields_ = std::move(fields);
    AccountForm::formTable(table, this, this);
    addSwapFunction();
}

void AccountFormScreen::showFieldsOnCard(ui::ScrollView* scroll, ui::TableView* table, std::vector<Field> fields)
{
    // Has to be set before showFields, whose reload builds cells that look at scroll_.
    scroll_ = scroll;
    // The height is taken from `fields` before the move below empties it: three rows of 45 make a
    // card 135 high.
    ui::View* card = AccountForm::box(
        QRectF(rows_.cardLeft, table->frame().y(), rows_.cardWidth, double(fields.size()) * rows_.height), Qt::white);
    card->setCornerRadius(4);
    scroll->addSubview(card);
    scroll->addSubview(table);  // over the card
    showFields(table, std::move(fields));
    AccountForm::endEditingOnTap(view(), table, [this] { endEditing(); });
}

void AccountFormScreen::endEditing()
{
    // The list holds guarded pointers, so a field that was deleted in the meantime reads as null
    // and is passed over.
    for (const Field& f : fields_)
        if (f.field)
            f.field->resignFirstResponder();
}

void AccountFormScreen::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(bar_ == Bar::Hidden, false);
}

int AccountFormScreen::numberOfRowsInSection(ui::TableView*, int) { return int(fields_.size()); }

double AccountFormScreen::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return rows_.height; }

ui::TableViewCell* AccountFormScreen::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    const auto row = std::size_t(indexPath.row);
    // A row beyond the list gets an entry with neither field nor title, which leaves a bare card
    // instead of reading past the end.
    const Field field = row < fields_.size() ? fields_[row] : Field(nullptr);
    // On one card the rows are white strips parted by a line; else each is a card of its own.
    const bool oneCard = scroll_;
    ui::TableViewCell* cell = AccountForm::cardCell(QRectF(rows_.cardLeft, 0, rows_.cardWidth, rows_.height), !oneCard);
    // The title is 25 high and centred in the row: with rows of 45 it starts at 10.
    if (field.title)
        cell->contentView()->addSubview(
            AccountForm::title(QRectF(rows_.cardLeft + 12, (rows_.height - 25) / 2, 60, 25), field.title));
    // The stored field itself goes into the new cell, so a rebuilt row shows the same field
    // object.
    if (field.field)
        cell->contentView()->addSubview(field.field);
    if (oneCard)
        cell->contentView()->addSubview(
            AccountForm::box(QRectF(rows_.cardLeft, rows_.height - 0.5, rows_.cardWidth, 0.5), style::formLine.color()));
    return cell;
}

bool AccountFormScreen::textFieldShouldReturn(ui::TextField* field)
{
    // The forms under the bar put the keys away; the form on its card keeps them where they are.
    if (!scroll_)
        field->resignFirstResponder();
    return true;
}
