// The address book's screens on their own: the new-contact form, a person's card in and
// out of editing, and the chooser.
#include "DialTabTestSupport.h"

#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/addressbookui/PeoplePickerViewController.h"
#include "screens/addressbookui/PersonViewController.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"

using namespace dialtest;
using namespace ui;
using Property = PersonFormView::Property;

namespace {

// Keeps the answers in order, so a test can check how often the form answered as well as what it
// said. An empty optional is a form left without saving.
class RecordingNewPerson : public NewPersonViewControllerDelegate {
public:
    QList<std::optional<AddressBookPerson>> answers;
    void newPersonViewControllerDidComplete(NewPersonViewController*, const std::optional<AddressBookPerson>& p) override
    {
        answers << p;
    }
};

class AddressBookScreens : public DialTabTest {
protected:
    // Waits until the screen has settled and its animations are over, so that the taps that follow
    // land on views in their final places.
    std::shared_ptr<NavigationController> show(const std::shared_ptr<ViewController>& screen)
    {
        auto nav = std::make_shared<NavigationController>(screen);
        h.window().setRootViewController(nav);
        h.settle();
        h.finishAnimations();
        return nav;
    }
    // Reads through a new AddressBook instead of the one a screen works on, so an edit that was
    // never saved does not pass for a stored one. The id must belong to a stored person, as the
    // result is dereferenced at once.
    AddressBookPerson stored(int id) { return *AddressBook::create()->personWithRecordID(id); }
};

} // namespace

// Chinese names put the family name first with no space, other names the first name first with a
// space. With no name at all the organization is shown, and with nothing filled in the result is
// empty.
TEST(PersonNames, AsTheAddressBookShowsThem)
{
    AddressBookPerson p;
    EXPECT_EQ(PersonFormView::displayName(p), QString());
    p.firstName = QStringLiteral("三");
    p.lastName = QStringLiteral("张");
    EXPECT_EQ(PersonFormView::displayName(p), QStringLiteral("张三"));
    p.firstName = QStringLiteral("Anna");
    p.lastName = QStringLiteral("Smith");
    EXPECT_EQ(PersonFormView::displayName(p), QStringLiteral("Anna Smith"));
    // Letters with accents are no Chinese name.
    p.firstName = QStringLiteral("Zoë");
    p.lastName = QStringLiteral("Müller");
    EXPECT_EQ(PersonFormView::displayName(p), QStringLiteral("Zoë Müller"));
    // Starts again from an empty person, as a name left over from the case before would be shown
    // instead of the organization.
    p = AddressBookPerson();
    p.organization = QStringLiteral("中国移动");
    EXPECT_EQ(PersonFormView::displayName(p), QStringLiteral("中国移动"));
}

TEST_F(AddressBookScreens, ANewContactIsSavedWithWhatTheFormHolds)
{
    RecordingNewPerson delegate;
    auto editor = std::make_shared<NewPersonViewController>();
    AddressBookPerson start;
    // The form opens with one number already in it, so the number added by hand below becomes the
    // second.
    start.phones.append({QStringLiteral("mobile"), QStringLiteral("13800138000")});
    editor->setDisplayedPerson(start);
    editor->setNewPersonViewDelegate(&delegate);
    show(editor);
    EXPECT_TRUE(editor->doneButton()->isEnabled());  // a number is enough
    EXPECT_EQ(editor->title(), QStringLiteral("新建联系人"));

    h.tap(editor->form()->lastNameField());
    h.type(QStringLiteral("王"));
    h.tap(editor->form()->firstNameField());
    h.type(QStringLiteral("小明"));
    h.tap(editor->form()->addButton(Property::Phone));
    ASSERT_EQ(editor->form()->valueFields(Property::Phone).size(), 2);
    // Typed without tapping a field first: the add button has to move the focus into the field it
    // has just made.
    h.type(QStringLiteral("010-12345678"));
    h.tap(editor->form()->addButton(Property::Phone));  // left empty: not stored
    h.tap(editor->doneButton());

    ASSERT_EQ(delegate.answers.size(), 1);
    ASSERT_TRUE(delegate.answers[0]);
    // The answer carries the record id of the new person, which is used to read back what was
    // really stored.
    const AddressBookPerson saved = stored(delegate.answers[0]->recordID);
    EXPECT_EQ(saved.lastName, QStringLiteral("王"));
    EXPECT_EQ(saved.firstName, QStringLiteral("小明"));
    // The form held three number fields by then, and the empty third one is dropped.
    ASSERT_EQ(saved.phones.size(), 2);
    EXPECT_EQ(saved.phones[0].value, QStringLiteral("13800138000"));
    EXPECT_EQ(saved.phones[1].value, QStringLiteral("010-12345678"));
    // Nobody chose a label for the added number, so this is the one a new field starts with.
    EXPECT_EQ(saved.phones[1].label, QStringLiteral("mobile"));
}

// The done button follows the text as it is typed: one letter enables it, and deleting that letter
// disables it again.
TEST_F(AddressBookScreens, AnEmptyFormCannotBeSavedAndCancelSavesNothing)
{
    RecordingNewPerson delegate;
    auto editor = std::make_shared<NewPersonViewController>();
    editor->setNewPersonViewDelegate(&delegate);
    show(editor);
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    h.tap(editor->form()->firstNameField());
    h.type(QStringLiteral("A"));
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    h.key(Qt::Key_Backspace);
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    h.tap(dynamic_cast<Button*>(editor->navigationItem().leftBarButtonItem()));
    // Cancelling still answers the delegate, once, with no person in the answer.
    ASSERT_EQ(delegate.answers.size(), 1);
    EXPECT_FALSE(delegate.answers[0]);
    EXPECT_EQ(AddressBook::create()->personCount(), 0);
}

TEST_F(AddressBookScreens, ARefusedSaveSaysWhyAndKeepsTheForm)
{
    RecordingNewPerson delegate;
    auto editor = std::make_shared<NewPersonViewController>();
    AddressBookPerson start;
    start.firstName = QStringLiteral("Kept");
    editor->setDisplayedPerson(start);
    editor->setNewPersonViewDelegate(&delegate);
    show(editor);
    // Access is taken away only after the form is on screen, so the refusal meets the save and not
    // the opening.
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Denied);
    editor->done();
    // The status is shared by the whole process, so it is put back before anything else uses the
    // address book.
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    // No answer at all, which differs from a cancel: the form stays open with its text, and the
    // user can try again.
    EXPECT_TRUE(delegate.answers.isEmpty());
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(editor->form()->firstNameField()->text(), QStringLiteral("Kept"));
}

TEST_F(AddressBookScreens, APersonCardShowsTheValuesAndEditsThemIntoTheAddressBook)
{
    auto book = AddressBook::create();
    AddressBookPerson p;
    p.firstName = QStringLiteral("Anna");
    p.lastName = QStringLiteral("Smith");
    p.organization = QStringLiteral("ACME");
    p.phones = {{QStringLiteral("mobile"), QStringLiteral("13600002222")}, {QStringLiteral("work"), QStringLiteral("01088889999")}};
    p.emails = {{QStringLiteral("home"), QStringLiteral("anna@example.org")}};
    // Adding also fills in p.recordID, which the read-back at the end of the test needs.
    ASSERT_TRUE(book->addRecord(p));
    ASSERT_TRUE(book->save());

    // The card works on this same book, so its edits reach the store only when the test saves the
    // book below.
    auto card = std::make_shared<PersonViewController>(book, p);
    show(card);
    EXPECT_EQ(card->form()->nameLabel()->text(), QStringLiteral("Anna Smith"));
    EXPECT_EQ(card->form()->valueRows(Property::Phone).size(), 2);
    EXPECT_EQ(card->form()->valueRows(Property::Email).size(), 1);
    // Refused because setAllowsEditing has not been called yet; the same call succeeds further
    // down.
    EXPECT_FALSE(card->setEditing(true));  // editing not allowed

    // A tapped value: the default action (copy) unless the delegate says no.
    Pasteboard::setString(QString());
    h.tap(card->form()->valueRows(Property::Phone)[1]);
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("01088889999"));

    card->setDisplayedProperties({Property::Phone});
    card->setAllowsEditing(true);
    ASSERT_TRUE(card->setEditing(true));
    EXPECT_FALSE(card->form()->lastNameField());  // only the numbers are editable
    ASSERT_EQ(card->form()->valueFields(Property::Phone).size(), 2);
    // Removes the mobile number, which leaves the work number as field 0.
    h.tap(card->form()->removeButtons(Property::Phone)[0]);
    ASSERT_EQ(card->form()->valueFields(Property::Phone).size(), 1);
    h.tap(card->form()->valueFields(Property::Phone)[0]);
    // Typing goes on at the end of the text, so 01088889999 becomes 010888899990.
    h.type(QStringLiteral("0"));
    // Leaving editing moves the form's values into the book, so it has to come before the save.
    ASSERT_TRUE(card->setEditing(false));
    ASSERT_TRUE(book->save());
    const AddressBookPerson saved = stored(p.recordID);
    ASSERT_EQ(saved.phones.size(), 1);
    EXPECT_EQ(saved.phones[0].value, QStringLiteral("010888899990"));
    EXPECT_EQ(saved.emails, p.emails);  // properties not shown are kept
    EXPECT_EQ(saved.organization, QStringLiteral("ACME"));
}

TEST_F(AddressBookScreens, TheChooserNarrowsByNameOrNumberAndAnswersThePerson)
{
    importVCard();
    auto picker = std::make_shared<PeoplePickerViewController>();
    std::optional<AddressBookPerson> chosen;
    int answers = 0;
    picker->setAnswer([&](PeoplePickerViewController*, const std::optional<AddressBookPerson>& p) {
        chosen = p;
        ++answers;
    });
    show(picker);
    // With nothing typed in the search, all the imported people are shown.
    EXPECT_EQ(picker->shownPeople().size(), 6);
    h.tap(picker->searchBar()->textField());
    // Part of a number is enough to find a person.
    h.type(QStringLiteral("1391"));
    ASSERT_EQ(picker->shownPeople().size(), 1);
    EXPECT_EQ(picker->shownPeople()[0].lastName, QStringLiteral("李"));
    // The new text is matched against everybody and not against the people already found;
    // otherwise only 李 would be left to search and nobody would match.
    picker->searchBarTextDidChange(picker->searchBar(), QStringLiteral("wang"));  // by pinyin
    ASSERT_EQ(picker->shownPeople().size(), 1);
    EXPECT_EQ(picker->shownPeople()[0].firstName, QStringLiteral("小明"));
    h.tap(picker->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_EQ(answers, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->firstName, QStringLiteral("小明"));
    // Cancelling answers as well, with no person, so the count rises to 2 and the earlier choice
    // is cleared.
    picker->cancel();
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(chosen);
}
