/*
 * Lists the address book's people so that one can be chosen. viewDidLoad reads the book into
 * people_, sorted by pinyin, and filter() copies the matching persons into shown_, the list the
 * table callbacks read. Typing in the search bar runs filter() again, and a tapped row or the
 * cancel button passes its outcome to answer_. Row numbers refer to shown_, so a change to it must
 * be followed by reloadData().
 */
#include "screens/addressbookui/PeoplePickerViewController.h"

#include "contact/ChineseToPinyin.h"
#include "platform/Resources.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/addressbookui/PersonFormView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

using namespace ui;

namespace {
const QString kCellIdentifier = QStringLiteral("PeoplePickerCell");

// Serves both as the sort key and as text that filter() searches. Lower case keeps capitals from
// sorting ahead of small letters, and filter() lowers its text to match.
QString sortKey(const AddressBookPerson& p)
{
    return ChineseToPinyin::pinyinFromChiniseString(PersonFormView::displayName(p)).toLower();
}
} // namespace

PeoplePickerViewController::PeoplePickerViewController(std::shared_ptr<AddressBook> book) : book_(std::move(book))
{
    if (!book_)
        book_ = AddressBook::create();
}

// The table and the search bar keep this screen weakly: nothing to detach, and their views
// may already be gone with the window.
PeoplePickerViewController::~PeoplePickerViewController() = default;

void PeoplePickerViewController::loadView()
{
    auto* root = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    root->setBackgroundColor(Qt::white);
    searchBar_ = new SearchBar(QRectF(0, 0, style::windowWidth, 44));
    searchBar_->setAutoresizingMask(FlexibleWidth);
    root->addSubview(searchBar_);
    // The table starts at 44, right under the bar, and it alone takes up a change in the screen's
    // height.
    table_ = new TableView(QRectF(0, 44, style::windowWidth, 436), TableStyle::Plain);
    table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    table_->setRowHeight(50);
    root->addSubview(table_);
    setView(root);
}

void PeoplePickerViewController::viewDidLoad()
{
    setTitle(Resources::localizedString(QStringLiteral("people_picker_title")));
    navigationItem().setRightBarButtonItem(
        makeBarButton(Resources::localizedString(QStringLiteral("edit_contact_cancel")), [this] { cancel(); }));
    searchBar_->setPlaceholder(Resources::localizedString(QStringLiteral("contact_list_search_tips")));
    searchBar_->setDelegate(this);
    if (book_) {
        // Each person's key is made once, not once per comparison.
        std::vector<std::pair<QString, AddressBookPerson>> keyed;
        for (const AddressBookPerson& p : book_->copyArrayOfAllPeople())
            keyed.emplace_back(sortKey(p), p);
        // Stable, so persons with equal keys keep the order in which the book returned them.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, p] : keyed)
            people_.append(p);
    }
    table_->setDataSource(this);
    table_->setDelegate(this);
    // The empty text matches everyone, which fills shown_ for the first time.
    filter(QString());
}

// Starts from people_ rather than from the last result, so deleting a letter brings persons back.
void PeoplePickerViewController::filter(const QString& text)
{
    const QString t = text.trimmed();
    // Numbers are compared by their digits: "1391" finds "+86 139-1234-5678".
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    QString digits = t;
    digits.remove(nonDigits);
    shown_.clear();
    for (const AddressBookPerson& p : people_) {
        bool match = t.isEmpty() || PersonFormView::displayName(p).contains(t, Qt::CaseInsensitive) ||
                     sortKey(p).contains(t.toLower());
        // Text without digits, such as "li", leaves digits empty, and every string contains the
        // empty one; without the isEmpty() check it would match anyone who has a number. Mixed
        // text such as "li 13" still looks for 13 in the numbers.
        for (const auto& phone : p.phones)
            match = match || phone.value.contains(t) ||
                    (!digits.isEmpty() && QString(phone.value).remove(nonDigits).contains(digits));
        if (match)
            shown_.append(p);
    }
    table_->reloadData();
}

void PeoplePickerViewController::searchBarTextDidChange(SearchBar*, const QString& text) { filter(text); }

void PeoplePickerViewController::cancel()
{
    // The picker does not close itself; it passes itself along so that the receiver can.
    if (answer_)
        answer_(this, std::nullopt);
}

int PeoplePickerViewController::numberOfRowsInSection(TableView*, int) { return int(shown_.size()); }

TableViewCell* PeoplePickerViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = new TableViewCell(CellStyle::Subtitle, kCellIdentifier);
    const AddressBookPerson& p = shown_.at(indexPath.row);
    const QString name = PersonFormView::displayName(p);
    cell->textLabel()->setText(name.isEmpty() ? Resources::localizedString(QStringLiteral("person_no_name")) : name);
    cell->textLabel()->setFont(Font::boldSystem(style::typeRow));
    // Set even when there is no number, because a reused cell still carries the previous person's.
    cell->detailTextLabel()->setText(p.phones.isEmpty() ? QString() : p.phones.first().value);
    return cell;
}

void PeoplePickerViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= shown_.size())
        return;
    if (answer_)
        answer_(this, shown_.at(indexPath.row));
}
