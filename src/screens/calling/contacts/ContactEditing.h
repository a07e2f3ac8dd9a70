#pragma once

#include "ui/Weak.h"

#include <QString>

namespace ui {
class ViewController;
}

// Told when a contact edit or a new contact screen has closed; `saved` says whether the
// address book was written.
class ContactEditingDelegate : public ui::Referent {
public:
    virtual ~ContactEditingDelegate() = default;
    virtual void contactEditingDidFinish(bool saved) = 0;
};

// The contact screens' way into the address book's own screens: a new contact (with a
// number filled in), and editing the numbers of a contact (with a number added last). Both
// are pushed on the opener's navigation stack and pop themselves when they close. The
// contact engine does not reload while an edit is saved, and reloads after a save.
namespace ContactEditing {

// Pushes the new-contact screen; an empty number opens an empty form.
void showNewContact(ui::ViewController* from, const QString& number, ContactEditingDelegate* delegate = nullptr);

// Pushes the person screen of `contactID` showing only its numbers, in editing mode, with
// "edit_contact_done" (saves) and "edit_contact_cancel" (drops the change). A non-empty
// `appendNumber` is added last with the mobile label, the other numbers keep their order
// with their labels turned into their localised texts. False when the person is not found.
bool editContactPhones(ui::ViewController* from, int contactID, const QString& appendNumber,
                       ContactEditingDelegate* delegate = nullptr);

} // namespace ContactEditing
