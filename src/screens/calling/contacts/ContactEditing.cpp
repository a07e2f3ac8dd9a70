/*
 * Opens the address book's own screens on the caller's navigation stack, for a new contact or for
 * the numbers of an existing one, and tells the delegate when they close. The new-contact screen
 * owns a separate listener object, while the numbers screen listens to itself. A save of numbers
 * runs in a fixed order: engine loading off, form committed, book written or reverted, loading on,
 * contacts loaded again, screen popped, delegate told. Delegates are held through weak handles and
 * tested before the call.
 */
#include "screens/calling/contacts/ContactEditing.h"

#include "contact/ContactManager.h"
#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/addressbookui/PersonViewController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Weak.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcEditing, "pavo.screens.contactediting")

namespace {

using Resources::localized;

// Hears the new-contact screen: whether it saved or not, the engine loads again and the
// screen goes. Lives as long as the screen it listens to.
class NewContactListener : public NewPersonViewControllerDelegate {
public:
    explicit NewContactListener(ContactEditingDelegate* delegate) : delegate_(delegate) {}
    void newPersonViewControllerDidComplete(NewPersonViewController* vc,
                                            const std::optional<AddressBookPerson>& person) override
    {
        ContactManager::shareInstance().setCanLoadData(true);
        // Detached before the pop, so a further completion while the screen leaves cannot report
        // twice.
        vc->setNewPersonViewDelegate(nullptr);
        if (auto* nav = vc->navigationController())
            nav->popViewControllerAnimated(true);
        if (delegate_)
            delegate_->contactEditingDidFinish(person.has_value());
    }

private:
    ui::Weak<ContactEditingDelegate> delegate_;
};

// The new-contact screen keeping its listener.
class NewContactScreen : public NewPersonViewController {
public:
    explicit NewContactScreen(ContactEditingDelegate* delegate) : listener_(delegate)
    {
        // Registered in the body because listener_ is a member and exists only once the base class
        // is built; screen and listener then go together.
        setNewPersonViewDelegate(&listener_);
    }

private:
    NewContactListener listener_;
};

// The person screen showing only the numbers, in editing mode, with "done" (saves) and
// "cancel" (drops the change); a tapped value does nothing.
class PhonesEditScreen : public PersonViewController, public PersonViewControllerDelegate {
public:
    PhonesEditScreen(std::shared_ptr<AddressBook> book, const AddressBookPerson& person, ContactEditingDelegate* delegate)
        : PersonViewController(std::move(book), person), delegate_(delegate)
    {
        setPersonViewDelegate(this);
        setDisplayedProperties({PersonFormView::Property::Phone});
        setAllowsEditing(true);
    }

    void viewDidLoad() override
    {
        PersonViewController::viewDidLoad();
        // Editing begins after the base class has loaded its view. With the back button hidden,
        // the two buttons below are the visible ways out.
        setEditing(true);
        navigationItem().setHidesBackButton(true);
        navigationItem().setRightBarButtonItem(ui::makeBarButton(localized("edit_contact_done"), [this] { editingContactFinished(); }));
        navigationItem().setLeftBarButtonItem(ui::makeBarButton(localized("edit_contact_cancel"), [this] { editingContactCanceled(); }));
    }

    bool shouldPerformDefaultActionForPerson(PersonViewController*, const AddressBookPerson&, PersonFormView::Property,
                                             int) override
    {
        return false;
    }

    void editingContactFinished()
    {
        // A second tap while the animated pop is still running must not save or report again;
        // cancel shares this flag.
        if (closing_)
            return;
        closing_ = true;
        auto& engine = ContactManager::shareInstance();
        // The save's change callback must not reload in the middle of it.
        engine.setCanLoadData(false);
        // Ending the editing gives the verdict on the form. If it is false the book is not written
        // at all, and the warning below has an empty error text.
        bool saved = setEditing(false);
        QString error;
        if (saved)
            saved = addressBook()->save(&error);
        if (!saved) {
            // The book is the engine's shared one, so edits left in it after a failed save could
            // go out with a later save.
            addressBook()->revert();
            qCWarning(lcEditing).noquote() << "the contact's numbers were not saved:" << error;
        }
        // Switched back on after success and failure alike, and before the explicit load; an early
        // return above this line would leave the engine unable to reload.
        engine.setCanLoadData(true);
        if (saved)
            engine.loadAllContact();
        close(saved);
    }

    void editingContactCanceled()
    {
        if (closing_)
            return;
        closing_ = true;
        close(false);
    }

    bool handleBack() override
    {
        // Going back counts as cancel, so both leave through close() and the delegate hears false.
        editingContactCanceled();
        return true;
    }

private:
    void close(bool saved)
    {
        setPersonViewDelegate(nullptr);
        // Copied to a local before the pop, which may drop the last reference to this screen;
        // after it no member is read.
        ContactEditingDelegate* delegate = delegate_;
        delegate_ = nullptr;
        if (auto* nav = navigationController())
            nav->popViewControllerAnimated(true);
        if (delegate)
            delegate->contactEditingDidFinish(saved);
    }

    ui::Weak<ContactEditingDelegate> delegate_;
    bool closing_ = false;
};

} // namespace

namespace ContactEditing {

void showNewContact(ui::ViewController* from, const QString& number, ContactEditingDelegate* delegate)
{
    // Without a navigation stack nothing is shown and the delegate is not told.
    auto* nav = from ? from->navigationController() : nullptr;
    if (!nav)
        return;
    auto screen = std::make_shared<NewContactScreen>(delegate);
    AddressBookPerson person;
    if (!number.isEmpty())
        person.phones.append({AddressBookLabel::kMobile, number});
    screen->setDisplayedPerson(person);
    nav->pushViewController(screen, true);
}

bool editContactPhones(ui::ViewController* from, int contactID, const QString& appendNumber,
                       ContactEditingDelegate* delegate)
{
    auto* nav = from ? from->navigationController() : nullptr;
    // The refusals here and below come before the push, so the delegate hears nothing and the
    // caller has to act on the false.
    if (!nav || contactID == ContactNode::kNoContactID)
        return false;
    auto& engine = ContactManager::shareInstance();
    const std::shared_ptr<AddressBook> book = engine.contactAddressBook();
    if (!book)
        return false;
    std::optional<AddressBookPerson> person = engine.getOneABRecordWithID(contactID, book.get());
    if (!person)
        return false;
    // Two stored numbers and a new one give three entries. With an empty appendNumber the block is
    // skipped and the stored labels stay as they are.
    if (!appendNumber.isEmpty()) {
        // The numbers keep their order; their labels become the texts the subscriber reads,
        // and the new number comes last as a mobile number.
        QList<AddressBookPerson::LabeledValue> phones;
        for (const auto& v : person->phones)
            phones.append({AddressBookLabel::localizedLabel(v.label), v.value});
        phones.append({AddressBookLabel::kMobile, appendNumber});
        person->phones = phones;
    }
    nav->pushViewController(std::make_shared<PhonesEditScreen>(book, *person, delegate), true);
    // True means that the screen was pushed, not that anything was saved; that answer comes later
    // through the delegate.
    return true;
}

} // namespace ContactEditing
