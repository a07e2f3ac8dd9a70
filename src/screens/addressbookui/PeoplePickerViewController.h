#pragma once

#include "platform/addressbook/AddressBookPerson.h"
#include "ui/SearchBar.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>

class AddressBook;

// The address book's chooser of one person: the persons by name with their first number,
// a search bar that narrows them by name or number, and "取消" in the navigation bar. The
// answer is the chosen person, or nothing when the subscriber cancelled.
class PeoplePickerViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::SearchBarDelegate {
public:
    using Answer = std::function<void(PeoplePickerViewController* picker, const std::optional<AddressBookPerson>& person)>;

    explicit PeoplePickerViewController(std::shared_ptr<AddressBook> book = nullptr);
    ~PeoplePickerViewController() override;

    void setAnswer(Answer answer) { answer_ = std::move(answer); }
    // The persons shown now, in order.
    QList<AddressBookPerson> shownPeople() const { return shown_; }
    ui::TableView* table() const { return table_; }
    ui::SearchBar* searchBar() const { return searchBar_; }
    void cancel();

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void searchBarTextDidChange(ui::SearchBar* bar, const QString& text) override;

private:
    void filter(const QString& text);
    std::shared_ptr<AddressBook> book_;
    QList<AddressBookPerson> people_, shown_;
    Answer answer_;
    ui::SearchBar* searchBar_ = nullptr;
    ui::TableView* table_ = nullptr;
};
