/*
 * Collects a new address-book entry in a PersonFormView and hands the result to the delegate. The
 * person given beforehand waits in person_ until viewDidLoad puts it into the form; from then on
 * the form holds the current text, and a successful save copies it back. Edits arrive through
 * onChanged and switch the Done button. Closing the screen is left to the delegate, as neither
 * cancel() nor done() does it.
 */
#include "screens/addressbookui/NewPersonViewController.h"

#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/addressbookui/PersonFormView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/StyleSheet.h"

#include <algorithm>

using namespace ui;

NewPersonViewController::NewPersonViewController(std::shared_ptr<AddressBook> book) : book_(std::move(book))
{
    if (!book_)
        book_ = AddressBook::create();
}

void NewPersonViewController::setDisplayedPerson(const AddressBookPerson& person)
{
    person_ = person;
    // The given person may be a copy of a stored record; without its id the form describes a new
    // one.
    person_.recordID = AddressBookPerson::kInvalidID;
    if (form_)
        form_->setPerson(person_);
}

void NewPersonViewController::loadView()
{
    auto* root = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    root->setBackgroundColor(style::groupedBackground.color());
    form_ = new PersonFormView(root->bounds());
    form_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->addSubview(form_);
    setView(root);
}

void NewPersonViewController::viewDidLoad()
{
    setTitle(Resources::localizedString(QStringLiteral("Create_new_contact")));
    form_->setPerson(person_);
    form_->setEditing(true);
    form_->onChanged = [this] { updateDoneButton(); };
    navigationItem().setLeftBarButtonItem(
        makeBarButton(Resources::localizedString(QStringLiteral("edit_contact_cancel")), [this] { cancel(); }));
    done_ = makeBarButton(Resources::localizedString(QStringLiteral("edit_contact_done")), [this] { done(); });
    navigationItem().setRightBarButtonItem(done_);
    // onChanged reports edits, not the prefill, so the button's first state is worked out here.
    updateDoneButton();
}

void NewPersonViewController::updateDoneButton()
{
    if (!done_ || !form_)
        return;
    const AddressBookPerson p = form_->person();
    // A company alone is enough, since displayName() falls back to it, and so is a lone number
    // such as "139". Spaces are not, as the form trims them.
    bool any = !PersonFormView::displayName(p).isEmpty();
    for (const auto& v : p.phones + p.emails)
        any = any || !v.value.isEmpty();
    done_->setEnabled(any);
}

void NewPersonViewController::cancel()
{
    view()->setFocus();  // ends editing
    if (delegate_)
        delegate_->newPersonViewControllerDidComplete(this, std::nullopt);
}

void NewPersonViewController::done()
{
    // The blank rows are removed from a copy, so after a failed save the form still shows them.
    AddressBookPerson p = form_->person();
    // Empty value rows are left out rather than stored as blank numbers.
    auto dropEmpty = [](QList<AddressBookPerson::LabeledValue>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& v) { return v.value.isEmpty(); }), list.end());
    };
    dropEmpty(p.phones);
    dropEmpty(p.emails);
    QString error;
    bool saved = false;
    if (!book_) {
        error = QStringLiteral("address book unavailable");
    } else if (!book_->addRecord(p)) {
        error = book_->lastError();
    } else {
        saved = book_->save(&error);
        // Takes the add back, so that another tap on Done does not queue the same person twice.
        if (!saved)
            book_->revert();
    }
    if (!saved) {
        if (error.isEmpty())
            error = QStringLiteral("the contact could not be saved");
        auto* alert = new AlertView(QString(), error, nullptr, Resources::localizedString(QStringLiteral("me_know")));
        alert->show();
        return;
    }
    person_ = p;
    if (delegate_)
        delegate_->newPersonViewControllerDidComplete(this, p);
}
