#pragma once

#include "platform/addressbook/AddressBookPerson.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

#include <memory>
#include <optional>

class AddressBook;
class NewPersonViewController;
class PersonFormView;

class NewPersonViewControllerDelegate : public ui::Referent {
public:
    virtual ~NewPersonViewControllerDelegate() = default;
    // The person as saved, or nothing when the subscriber cancelled.
    virtual void newPersonViewControllerDidComplete(NewPersonViewController* vc,
                                                    const std::optional<AddressBookPerson>& person) = 0;
};

// The address book's new-contact screen: a form prefilled from a person, "取消" and "完成" in
// its navigation bar. Done adds the person to the address book and saves; a failed save
// says why and keeps the form. Shown inside a navigation controller.
class NewPersonViewController : public ui::ViewController {
public:
    // `book` null: a handle on the default address book.
    explicit NewPersonViewController(std::shared_ptr<AddressBook> book = nullptr);

    void setDisplayedPerson(const AddressBookPerson& person);
    void setNewPersonViewDelegate(NewPersonViewControllerDelegate* d) { delegate_ = d; }
    NewPersonViewControllerDelegate* newPersonViewDelegate() const { return delegate_; }

    PersonFormView* form() const { return form_; }
    ui::Button* doneButton() const { return done_; }
    void cancel();
    void done();

    void loadView() override;
    void viewDidLoad() override;

private:
    void updateDoneButton();
    std::shared_ptr<AddressBook> book_;
    AddressBookPerson person_;
    ui::Weak<NewPersonViewControllerDelegate> delegate_;
    PersonFormView* form_ = nullptr;
    ui::Button* done_ = nullptr;
};
