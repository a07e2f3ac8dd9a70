/*
 * Shows one person in a PersonFormView and passes edits on to the address-book handle. Until the
 * view is loaded, person_, properties_ and editing_ hold what was set, and viewDidLoad applies
 * them to the form. Leaving editing mode moves the form's text into person_, removes blank values
 * and queues the record. A tapped value is offered to the delegate before it is copied to the
 * pasteboard.
 */
#include "screens/addressbookui/PersonViewController.h"

#include "platform/addressbook/AddressBook.h"
#include "ui/EditMenu.h"
#include "ui/StyleSheet.h"

#include <algorithm>

using namespace ui;

PersonViewController::PersonViewController(std::shared_ptr<AddressBook> book, const AddressBookPerson& person)
    : book_(std::move(book)), person_(person)
{
}

AddressBookPerson PersonViewController::displayedPerson() const { return form_ ? form_->person() : person_; }

void PersonViewController::setDisplayedProperties(const QList<PersonFormView::Property>& properties)
{
    properties_ = properties;
    if (form_)
        form_->setProperties(properties);
}

void PersonViewController::loadView()
{
    auto* root = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    root->setBackgroundColor(style::groupedBackground.color());
    form_ = new PersonFormView(root->bounds());
    form_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->addSubview(form_);
    setView(root);
}

void PersonViewController::viewDidLoad()
{
    form_->setPerson(person_);
    form_->setProperties(properties_);
    form_->setEditing(editing_);
    form_->onValueTapped = [this](PersonFormView::Property p, int i) { valueTapped(p, i); };
    setTitle(PersonFormView::displayName(person_));
}

bool PersonViewController::setEditing(bool editing)
{
    if (editing && !allowsEditing_)
        return false;
    // Nothing is queued when the mode does not change, yet the answer is true.
    if (editing == editing_)
        return true;
    editing_ = editing;
    if (!form_) {
        if (editing)
            return true;
    } else {
        // Leaving editing commits the fields, so person() below returns the typed text.
        form_->setEditing(editing);
        person_ = form_->person();
    }
    if (editing)
        return true;
    // Values left empty are dropped rather than stored as blank numbers.
    auto dropEmpty = [](QList<AddressBookPerson::LabeledValue>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& v) { return v.value.isEmpty(); }), list.end());
    };
    dropEmpty(person_.phones);
    dropEmpty(person_.emails);
    // The form still has the blank rows, so it is given the cleaned person.
    if (form_)
        form_->setPerson(person_);
    // person_ keeps the edits even when this returns false, as it does without a handle.
    return book_ && book_->updateRecord(person_);
}

void PersonViewController::valueTapped(PersonFormView::Property property, int index)
{
    const AddressBookPerson p = displayedPerson();
    // Without a delegate the value is copied.
    if (delegate_ && !delegate_->shouldPerformDefaultActionForPerson(this, p, property, index))
        return;
    const auto& list = property == PersonFormView::Property::Email ? p.emails : p.phones;
    if (index >= 0 && index < list.size())
        Pasteboard::setString(list[index].value);
}
