#pragma once

#include "platform/addressbook/AddressBookPerson.h"
#include "screens/addressbookui/PersonFormView.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

#include <memory>

class AddressBook;
class PersonViewController;

class PersonViewControllerDelegate : public ui::Referent {
public:
    virtual ~PersonViewControllerDelegate() = default;
    // A value was tapped: YES lets the screen do its default action (copy the value).
    virtual bool shouldPerformDefaultActionForPerson(PersonViewController* vc, const AddressBookPerson& person,
                                                     PersonFormView::Property property, int index) = 0;
};

// The address book's card of one person: the name and the values of the displayed
// properties; with editing allowed it can be put in editing mode, and leaving editing
// queues the changed person on its address-book handle. The caller saves that handle.
class PersonViewController : public ui::ViewController {
public:
    PersonViewController(std::shared_ptr<AddressBook> book, const AddressBookPerson& person);

    AddressBookPerson displayedPerson() const;
    std::shared_ptr<AddressBook> addressBook() const { return book_; }
    void setDisplayedProperties(const QList<PersonFormView::Property>& properties);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    bool isEditing() const { return editing_; }
    // Entering needs editing allowed; leaving takes the fields into the person and queues it
    // on the address book (false when the handle refuses the change).
    bool setEditing(bool editing);
    void setPersonViewDelegate(PersonViewControllerDelegate* d) { delegate_ = d; }
    PersonViewControllerDelegate* personViewDelegate() const { return delegate_; }
    PersonFormView* form() const { return form_; }

    void loadView() override;
    void viewDidLoad() override;

private:
    void valueTapped(PersonFormView::Property property, int index);
    std::shared_ptr<AddressBook> book_;
    AddressBookPerson person_;
    QList<PersonFormView::Property> properties_{PersonFormView::Property::Name, PersonFormView::Property::Organization,
                                                PersonFormView::Property::Phone, PersonFormView::Property::Email};
    bool allowsEditing_ = false;
    bool editing_ = false;
    ui::Weak<PersonViewControllerDelegate> delegate_;
    PersonFormView* form_ = nullptr;
};
