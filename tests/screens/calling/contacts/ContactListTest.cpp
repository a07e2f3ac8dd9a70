// The contact list: sections, index, search, common contacts and the choosers.
#include "ContactScreensTestSupport.h"

#include "app/kit/ScreenWork.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListCell.h"
#include "screens/addressbookui/NewPersonViewController.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "screens/calling/contacts/ContactScreens.h"
#include "support/HeldQueue.h"
#include "ui/Label.h"

#include <algorithm>
#include <thread>

using namespace cstest;

namespace {

// Keeps one answer as plain names instead of contact nodes, so a recorded answer holds no contact
// alive.
struct Choice {
    QStringList names;
    bool isBack = false;
};

// Appends one entry per call, in the order of the calls, so a test can check how often the list
// answered as well as what it answered.
class RecordingOpener : public ContactListViewControllerDelegate {
public:
    void contactListViewControllerChooseResult(ContactListViewController*, const QList<ContactNodePtr>& chosen,
                                               bool isBack) override
    {
        Choice c;
        for (const auto& n : chosen)
            c.names << n->getContactFullName();
        // Sorting makes the comparison independent of the order in which the list hands over the
        // chosen contacts; "Bob" then comes before "张 三", as Latin letters sort before Chinese
        // characters.
        c.names.sort();
        c.isBack = isBack;
        answers.append(c);
    }
    QList<Choice> answers;
};

// Asks the list for a header view directly instead of looking for it on screen, so it also works
// for a section that is scrolled out of view. The section must have a header view, as the result
// is used without a null check; with several labels the last one found wins, and without a label
// the text is empty.
QString headerText(ContactListViewController& list, int section)
{
    QWidget* header = list.viewForHeaderInSection(list.contactListTable(), section);
    QString text;
    for (QWidget* w : header->findChildren<QWidget*>())
        if (auto* label = dynamic_cast<ui::Label*>(w))
            text = label->text();
    // The view was made for this call and not for the table, so the helper has to free it. The
    // text is already copied out by then.
    delete header;
    return text;
}

// Reads the rows through the list's own data source methods, so it sees every row of the section
// whether or not a cell exists for it. A row without a contact becomes "-", which keeps the row
// count and the positions right.
QStringList rowNames(ContactListViewController& list, int section)
{
    QStringList out;
    ui::TableView* t = list.contactListTable();
    for (int r = 0; r < list.numberOfRowsInSection(t, section); ++r) {
        const ContactNodePtr c = list.contactAtIndexPath({section, r});
        out << (c ? c->getContactFullName() : QString("-"));
    }
    return out;
}


} // namespace

class ContactList : public ContactScreenTest {
protected:
    // Chinese and Latin names under their keys: A (Anna Smith, 阿明), B (Bob), L (李四), Z (张三).
    QList<int> addPeople()
    {
        // Tests pick people by their position in the returned ids: 0 is 张三, 1 is 李四, 2 is Anna
        // Smith, 3 is Bob and 4 is 阿明. Changing the order here changes who they mark or delete.
        return add({person("三", "张", {mobile("13812345678")}), person("四", "李", {mobile("13912345678")}),
                    person("Anna", "Smith", {mobile("10086")}), person("Bob", "", {mobile("10010")}),
                    person("明", "阿", {mobile("13700000000")})});
    }

    // Type and opener are set before the list goes into a navigation stack, so the list already
    // knows its kind when it is first shown.
    std::shared_ptr<ContactListViewController> showList(int type, ContactListViewControllerDelegate* opener = nullptr)
    {
        auto list = std::make_shared<ContactListViewController>();
        list->setMyListType(type);
        list->setListDelegate(opener);
        // A second call in the same test replaces the earlier stack, so tests that loop over types
        // start each pass with a fresh one.
        nav = showInStack<CustomNavigationController>(list);
        return list;
    }

    // Keeps the shown stack beyond the helper that makes it, and lets tests look at which screens
    // were pushed on top of the list.
    std::shared_ptr<CustomNavigationController> nav;
};

TEST_F(ContactList, ContactsTabShowsCommonContactsThenOneSectionPerKeyWithTheIndex)
{
    const QList<int> ids = addPeople();
    markCommon({ids[0], ids[3]});  // 张三, Bob
    auto list = showList(ContactListViewController::ContactsTab);
    ui::TableView* t = list->contactListTable();

    // The key list names the lettered sections alone. The common contacts add a section in front
    // without adding a key, hence four keys but five sections.
    EXPECT_EQ(list->contactSectionKeyList(), (QStringList{"A", "B", "L", "Z"}));
    ASSERT_EQ(t->numberOfSections(), 5);
    EXPECT_EQ(list->commonSection(), 0);
    // The order here is the list's own: 张三 was marked first, yet Bob is shown first.
    EXPECT_EQ(rowNames(*list, 0), (QStringList{"Bob", "张 三"}));
    EXPECT_EQ(headerText(*list, 0), QString("常用联系人(2)"));
    EXPECT_EQ(headerText(*list, 1), QString("A"));
    EXPECT_EQ(headerText(*list, 4), QString("Z"));
    EXPECT_EQ(rowNames(*list, 1).size(), 2);
    // Being common does not take a contact out of its lettered section, so 张三 appears in section 0
    // and again under Z.
    EXPECT_EQ(rowNames(*list, 4), QStringList{"张 三"});
    EXPECT_EQ(t->sectionIndexTitles(), (QStringList{ui::TableView::kIndexSearch, "常", "A", "B", "L", "Z"}));
    // The index starts with the search symbol, so a title's position is one more than its section:
    // "常" at 1 leads to section 0 and "A" at 2 leads to section 1.
    EXPECT_EQ(list->sectionForSectionIndexTitle(t, "常", 1), 0);
    EXPECT_EQ(list->sectionForSectionIndexTitle(t, "A", 2), 1);
    EXPECT_EQ(list->heightForHeaderInSection(t, 0), 23);
    EXPECT_EQ(list->heightForRowAtIndexPath(t, {1, 0}), 60);
}

TEST_F(ContactList, WithoutCommonContactsTheFirstKeyIsSectionZero)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    ui::TableView* t = list->contactListTable();
    // With no common section the value is -1, which cannot be mistaken for the valid section 0.
    EXPECT_EQ(list->commonSection(), -1);
    ASSERT_EQ(t->numberOfSections(), 4);
    EXPECT_EQ(t->sectionIndexTitles(), (QStringList{ui::TableView::kIndexSearch, "A", "B", "L", "Z"}));
    // The search symbol still takes position 0 of the index, so "A" at 1 now leads to section 0.
    EXPECT_EQ(list->sectionForSectionIndexTitle(t, "A", 1), 0);
    EXPECT_EQ(headerText(*list, 0), QString("A"));
}

TEST_F(ContactList, TheSearchSymbolScrollsToTheTopAndSelectsNoSection)
{
    QList<AddressBookPerson> many;
    // Thirty rows of height 60 are 1800 high, enough for the offset of 600 below to be a real
    // scroll position. The padding gives the names Name00 to Name29 and eleven-digit numbers that
    // all differ.
    for (int i = 0; i < 30; ++i)
        many << person(QString("Name%1").arg(i, 2, 10, QChar('0')), "", {mobile(QString("1380000%1").arg(i, 4, 10, QChar('0')))});
    add(many);
    auto list = showList(ContactListViewController::ContactsTab);
    ui::TableView* t = list->contactListTable();
    t->setContentOffset(QPointF(0, 600), false);
    // Here the answer -1 goes with a side effect: the call itself moves the table back to the top,
    // which the next check looks at.
    EXPECT_EQ(list->sectionForSectionIndexTitle(t, ui::TableView::kIndexSearch, 0), -1);
    EXPECT_EQ(t->contentOffset(), QPointF(0, 0));
}

TEST_F(ContactList, SearchTextOfSixteenOrMoreCharactersUsesTheFirstFourteen)
{
    // The cases stand on both sides of the limit. A text of 15 is kept whole while one of 16 drops
    // to 14, so a longer text can give a shorter search; the Chinese cases show that characters
    // are counted, not bytes.
    struct Case {
        QString typed, searched;
    } cases[] = {
        {"", ""},
        {"zhang", "zhang"},
        {"123456789012345", "123456789012345"},   // 15: whole
        {"1234567890123456", "12345678901234"},   // 16: first 14
        {"12345678901234567890", "12345678901234"},
        {"张三李四王五赵六孙七周八吴九郑", "张三李四王五赵六孙七周八吴九郑"},  // 15 Chinese characters
        {"张三李四王五赵六孙七周八吴九郑王", "张三李四王五赵六孙七周八吴九"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(ContactListViewController::searchTextFor(c.typed), c.searched);
    }
}

TEST_F(ContactList, TypingSearchesAndEmptyingTheTextShowsTheSectionsAgain)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    ui::TableView* t = list->contactListTable();
    // The tap gives the field the focus that the typing needs, and it makes the later check that
    // the focus is gone meaningful.
    h->tap(list->searchBar()->textField());
    h->type("Bob");
    EXPECT_TRUE(list->isSearching());
    // During a search all hits share one section, whatever their keys, and the index and the
    // header height go away with the lettered sections.
    ASSERT_EQ(t->numberOfSections(), 1);
    ASSERT_EQ(t->numberOfRowsInSection(0), 1);
    auto* cell = dynamic_cast<ContactListCell*>(t->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name(), QString("Bob"));
    // Search rows are reused under an identifier of their own, apart from the rows of the
    // sections.
    EXPECT_EQ(cell->reuseIdentifier(), QString("ContactListSearchCell"));
    EXPECT_TRUE(t->sectionIndexTitles().isEmpty());
    EXPECT_EQ(list->heightForHeaderInSection(t, 0), 0);

    list->searchBar()->setText(QString());
    // The text was set from code, so the test makes the delegate call for the emptied field
    // itself. It is this call that has to end the search.
    list->searchBarTextDidChange(list->searchBar(), QString());
    h->settle();
    EXPECT_FALSE(list->isSearching());
    EXPECT_FALSE(list->searchBar()->textField()->hasFocus());
    EXPECT_EQ(t->numberOfSections(), 4);
}

TEST_F(ContactList, ACommonChangeDuringASearchShowsOnlyWhenTheSearchEnds)
{
    const QList<int> ids = addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    // Starts the search through the delegate method, without tapping the field, as this test is
    // about the data and not the focus.
    list->searchBarTextDidChange(list->searchBar(), "Bob");
    h->settle();
    markCommon({ids[3]});
    // The common section would make five sections; the count staying at one shows that the change
    // did not replace the search result under the user.
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 1);
    list->searchDisplayControllerDidEndSearch();
    h->settle();
    // Ending the search brings in the change that was held back: four keys plus the new common
    // section.
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 5);
    EXPECT_EQ(list->commonContactList(), QList<int>{ids[3]});
}

TEST_F(ContactList, TheLastRowOfTheListKeepsItsLineOtherSectionsEndWithout)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    ui::TableView* t = list->contactListTable();
    // A cell can be asked for only while its row is visible. Five rows of 60 take 300 and their
    // headers a little more, so all of them fit into this height.
    t->setFrame(QRectF(0, 44, 320, 2000));  // every row on screen
    h->settle();
    const int last = t->numberOfSections() - 1;
    for (int s = 0; s <= last; ++s) {
        const int rows = t->numberOfRowsInSection(s);
        for (int r = 0; r < rows; ++r) {
            auto* cell = dynamic_cast<ContactListCell*>(t->cellForRowAtIndexPath({s, r}));
            ASSERT_TRUE(cell) << s << "," << r;
            // Under A, with two rows, row 0 expects false and row 1 expects true. The single row
            // under Z is the last of its section too, but Z is the last section, so it expects
            // false.
            const bool expected = r == rows - 1 && s != last;
            EXPECT_EQ(cell->isLastCell(), expected) << s << "," << r;
            // The background view has a flag of its own, which must follow the one of the cell.
            EXPECT_EQ(cell->bgView()->lastCell(), expected);
        }
    }
}

TEST_F(ContactList, ChooseOneHandsTheTappedContactToTheOpenerAndCannerGoesBack)
{
    addPeople();
    RecordingOpener opener;
    auto list = showList(ContactListViewController::ChooseOne, &opener);
    auto* title = dynamic_cast<ui::Label*>(list->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString("选择联系人"));
    ui::TableView* t = list->contactListTable();
    // This chooser has no section in front of the keys, so A is section 0 and B is section 1.
    list->didSelectRowAtIndexPath(t, {1, 0});  // B: Bob
    ASSERT_EQ(opener.answers.size(), 1);
    EXPECT_EQ(opener.answers[0].names, QStringList{"Bob"});
    EXPECT_FALSE(opener.answers[0].isBack);

    // Going back reports through the same delegate method as a choice. The opener can tell the two
    // apart by the flag, and the list of contacts is then empty.
    auto* canner = dynamic_cast<ui::Button*>(list->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(canner);
    EXPECT_EQ(canner->titleForState(ui::StateNormal), QString("取消"));
    canner->sendActions(ui::ControlEvent::TouchUpInside);
    ASSERT_EQ(opener.answers.size(), 2);
    EXPECT_TRUE(opener.answers[1].isBack);
    EXPECT_TRUE(opener.answers[1].names.isEmpty());
}

TEST_F(ContactList, ChooseSeveralChoosesAllThenNoneAndSendsTheChoice)
{
    addPeople();
    RecordingOpener opener;
    auto list = showList(ContactListViewController::ChooseSeveral, &opener);
    ui::TableView* t = list->contactListTable();
    // The choose-all section takes place 0 and moves each key up by one, so Bob is at {2, 0} here
    // and not at {1, 0} as in the chooser for one contact.
    ASSERT_EQ(t->numberOfSections(), 5);  // choose-all, A, B, L, Z
    EXPECT_EQ(t->sectionIndexTitles(), (QStringList{ui::TableView::kIndexSearch, "全选", "A", "B", "L", "Z"}));
    EXPECT_EQ(headerText(*list, 0), QString("全选"));

    // The same row works both ways: with nothing chosen it takes all five people, and with all of
    // them chosen it clears the choice.
    list->didSelectRowAtIndexPath(t, {0, 0});
    EXPECT_EQ(list->chooseResultDict().size(), 5);
    list->didSelectRowAtIndexPath(t, {0, 0});
    EXPECT_TRUE(list->chooseResultDict().isEmpty());

    list->didSelectRowAtIndexPath(t, {2, 0});  // Bob
    list->didSelectRowAtIndexPath(t, {4, 0});  // 张三
    // A tap on a chosen row takes the choice back, so after the pair of taps 李四 must be missing
    // from the answer.
    list->didSelectRowAtIndexPath(t, {3, 0});  // 李四, then again: unchosen
    list->didSelectRowAtIndexPath(t, {3, 0});
    // The cell is fetched after the taps, so it shows the state the table displays now.
    auto* cell = dynamic_cast<ContactListCell*>(t->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->chooseIcon()->isHidden());
    EXPECT_EQ(cell->chooseIcon()->image(), ui::Image::named("contact_list_choose.png"));

    auto* send = dynamic_cast<ui::Button*>(list->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(send);
    send->sendActions(ui::ControlEvent::TouchUpInside);
    ASSERT_EQ(opener.answers.size(), 1);
    // The opener sorts the names, so this checks who was chosen and not the order of the taps.
    EXPECT_EQ(opener.answers[0].names, (QStringList{"Bob", "张 三"}));
    EXPECT_FALSE(opener.answers[0].isBack);
}

TEST_F(ContactList, ChooseSeveralWithAnEmptyAddressBookHasNoSections)
{
    // Without contacts the choose-all section is left out too, otherwise the count would be one.
    auto list = showList(ContactListViewController::ChooseSeveral);
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 0);
}

TEST_F(ContactList, ChoicesOfDeletedContactsAreGoneAfterARebuild)
{
    const QList<int> ids = addPeople();
    RecordingOpener opener;
    auto list = showList(ContactListViewController::ChooseSeveral, &opener);
    ui::TableView* t = list->contactListTable();
    list->didSelectRowAtIndexPath(t, {2, 0});  // Bob
    list->didSelectRowAtIndexPath(t, {4, 0});  // 张三
    auto book = AddressBook::create();
    // Takes away one of the two chosen people while the chooser is still open, so the rebuild
    // meets a choice whose contact no longer exists.
    ASSERT_TRUE(book->removeRecord(ids[3]));  // Bob
    ASSERT_TRUE(book->save());
    load();
    // Sends the choice without another tap. With B gone, Z moves from section 4 to section 3, so
    // the choice of 张三 has to survive a change of its place.
    list->mulityChosseDone();
    ASSERT_EQ(opener.answers.size(), 1);
    EXPECT_EQ(opener.answers[0].names, QStringList{"张 三"});
}

TEST_F(ContactList, TheCommonChooserNeverShowsACommonContact)
{
    const QList<int> ids = addPeople();
    markCommon({ids[3], ids[0]});  // Bob, 张三
    auto list = showList(ContactListViewController::ChooseCommon);
    ui::TableView* t = list->contactListTable();
    // Bob and 张三 are the only people under B and Z, so with both left out these keys vanish
    // entirely instead of staying as empty sections.
    EXPECT_EQ(list->contactSectionKeyList(), (QStringList{"A", "L"}));
    EXPECT_EQ(t->numberOfSections(), 2);
    // The texts try different ways to a hit: a Latin name, a Chinese character, the first digits
    // of 张三's number and the Latin spelling of his family name. The search must leave out common
    // contacts just as the sections do.
    for (const QString& text : {QString("Bob"), QString("张"), QString("138"), QString("zhang")}) {
        list->searchBarTextDidChange(list->searchBar(), text);
        h->settle();
        for (const T9ContactRecord& hit : list->contactSearchList())
            EXPECT_NE(hit.strName(), QString("Bob")) << text.toStdString();
        for (const T9ContactRecord& hit : list->contactSearchList())
            EXPECT_NE(hit.abRecordID(), ids[0]) << text.toStdString();
    }
}

TEST_F(ContactList, TheTableShowsTheEnginesPublishedListsTakenOnTheMainThread)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    // Holding the snapshot keeps the old lists alive, so they can still be compared after the
    // engine has published new ones.
    const ContactSnapshotPtr before = engine().snapshot();
    EXPECT_EQ(list->contactSectionKeyList(), before->sortKeyList);

    // A new contact: the engine publishes on its loading thread; until the main thread takes
    // the new lists, the table keeps showing the previous snapshot whole. (The address book's
    // own change watch may have had the main thread take them already: then the new ones,
    // whole as well.)
    auto book = AddressBook::create();
    AddressBookPerson p = person("Carl", "", {mobile("10000")});
    ASSERT_TRUE(book->addRecord(p));
    ASSERT_TRUE(book->save());
    engine().waitUntilIdle();
    h->advance(1100);
    ASSERT_TRUE(engine().loadAllContact());
    engine().waitUntilIdle();
    // Read once and used for all checks up to the settle, so that they speak about the same state
    // of the list.
    const QStringList shown = list->contactSectionKeyList();
    const QStringList after{"A", "B", "C", "L", "Z"};
    EXPECT_TRUE(shown == before->sortKeyList || shown == after) << shown.join(' ').toStdString();
    // No contact is common in this test, so the number of sections equals the number of keys. A
    // mismatch would mean that the table and the keys come from different lists.
    EXPECT_EQ(list->contactListTable()->numberOfSections(), shown.size());
    if (shown == before->sortKeyList) {
        // The keys and the contacts must come from the same snapshot; old keys with new contacts
        // would lead to wrong or missing rows.
        EXPECT_EQ(list->contactDataDict(), before->sortContactDict);
    }
    // This lets the main thread do its waiting work, so from here on the previous lists are no
    // longer an accepted answer.
    h->settle();
    EXPECT_EQ(list->contactSectionKeyList(), (QStringList{"A", "B", "C", "L", "Z"}));
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 5);
    EXPECT_EQ(list->contactDataDict(), engine().snapshot()->sortContactDict);
}

// A restore writes every contact anew: once the engine has published the new book, the lists
// the table showed hold the last references to all of the old contacts, and letting go of
// 50,000 of them is work of its own. The rebuild takes the new lists on the main thread and
// leaves the old ones to the screens' worker.
TEST_F(ContactList, TheContactsARebuildReplacesAreLetGoOffTheMainThread)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    // Weak references let the test see when a contact is freed without keeping it alive itself; a
    // shared one here would stop the count from ever reaching five.
    std::vector<std::weak_ptr<const ContactNode>> before;
    for (const QList<ContactNodePtr>& nodes : list->contactDataDict())
        for (const ContactNodePtr& node : nodes)
            before.push_back(node);
    ASSERT_EQ(before.size(), 5u);
    auto gone = [&] {
        return int(std::count_if(before.begin(), before.end(), [](const auto& w) { return w.expired(); }));
    };
    {
        // Holds back the screens' worker until the end of this block. Whatever is freed inside the
        // block was therefore not freed by that worker.
        pavo::test::HeldQueue worker(ScreenWork::queue());
        // The book rewritten whole, as a restore into an emptied book does.
        auto book = AddressBook::create();
        // The loop runs over a copied array, so removing records from the book does not disturb
        // it.
        for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
            book->removeRecord(p.recordID);
        for (AddressBookPerson p : {person("三", "张", {mobile("13812345678")}), person("Bob", "", {mobile("10010")})})
            ASSERT_TRUE(book->addRecord(p));
        ASSERT_TRUE(book->save());
        load();
        ASSERT_EQ(list->contactSectionKeyList(), (QStringList{"B", "Z"})) << "the main thread took the new book";
        // The list already shows the new book, yet none of the five old contacts may be gone:
        // their last references must be waiting with the held worker.
        EXPECT_EQ(gone(), 0) << "old contacts were let go on the main thread";
    }
    // The worker is free to run again, but on its own time, so the test waits for the condition
    // instead of checking once.
    EXPECT_TRUE(h->pumpUntil([&] { return gone() == int(before.size()); })) << "the worker let them go";
}

TEST_F(ContactList, NotificationsFromOtherThreadsRebuildOnlyOnTheMainThread)
{
    addPeople();
    auto list = showList(ContactListViewController::ContactsTab);
    // The thread makes 150 posts, and the main thread is blocked in the join until the last one is
    // out. No rebuild can run there before the settle, so posting must not wait for the main
    // thread.
    std::thread poster([] {
        for (int i = 0; i < 50; ++i) {
            NotificationCenter::defaultCenter().post("allContactDataChanged");
            NotificationCenter::defaultCenter().post("commonContactDataChanged");
            NotificationCenter::defaultCenter().post("searchLoadFinished");
        }
    });
    poster.join();
    h->settle();
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 4);
    // A screen that is gone when the main thread gets to the work is left alone.
    NotificationCenter::defaultCenter().post("allContactDataChanged");
    // The stack, the local pointer and the window can each keep the screen alive. All three let go
    // before the settle, so the work from the last post finds the screen gone.
    nav.reset();
    list.reset();
    h->window().setRootViewController(nullptr);
    h->settle();
}

TEST_F(ContactList, WithoutAccessTheTipShowsOverAnEmptyList)
{
    // Set before the list is made, so the list meets the missing access when it first loads.
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Denied);
    auto list = showList(ContactListViewController::ContactsTab);
    EXPECT_FALSE(list->notReadTipsView()->isHidden());
    QStringList texts;
    for (QWidget* w : list->notReadTipsView()->findChildren<QWidget*>())
        if (auto* label = dynamic_cast<ui::Label*>(w))
            texts << label->text();
    EXPECT_TRUE(texts.contains("无法读取通讯录"));
    EXPECT_EQ(list->contactListTable()->numberOfSections(), 0);
    // The status is shared by the whole process and would carry over into later tests. The checks
    // above go on after a failure, so this line is still reached.
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
}

TEST_F(ContactList, TappingAContactOpensItsDetailAndDuringACallWithCallingOff)
{
    addPeople();
    // Both types open the same detail screen from the same row; what differs is the calling flag
    // checked at the end of each pass.
    for (int type : {int(ContactListViewController::ContactsTab), int(ContactListViewController::BrowseDuringCall)}) {
        SCOPED_TRACE(type);
        auto list = showList(type);
        list->didSelectRowAtIndexPath(list->contactListTable(), {1, 0});
        h->finishAnimations();
        // The stack holds the list and the pushed detail. It is new in each pass, so the count
        // does not grow.
        ASSERT_EQ(nav->viewControllers().size(), 2);
        auto detail = std::dynamic_pointer_cast<ContactDetailViewController>(nav->viewControllers().last());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->contactInfo()->getContactFullName(), QString("Bob"));
        EXPECT_EQ(detail->isFromCalling(), type == ContactListViewController::BrowseDuringCall);
    }
}

TEST_F(ContactList, TheShellGetsTheContactsTabAndTheOtherGroupsTheLinksFromTheRegistration)
{
    // The catalogue is shared state. Clearing it first makes sure that the links found below come
    // from this registration, and clearing it at the end leaves nothing behind for other tests.
    ScreenCatalogue::clear();
    registerCallingScreens();
    EXPECT_TRUE(ScreenCatalogue::linked(callingLinks::contactDetail));
    EXPECT_TRUE(ScreenCatalogue::linked(callingLinks::contactChooser));
    auto tab = ScreenCatalogue::make(shellScreens::contactsTab);
    ASSERT_TRUE(std::dynamic_pointer_cast<ContactListViewController>(tab));
    // The pointer above still holds the tab, so asking again must give the same object and not a
    // second list.
    EXPECT_EQ(ScreenCatalogue::make(shellScreens::contactsTab), tab) << "one tab while it is held";
    ScreenCatalogue::clear();
}

TEST_F(ContactList, TheOtherGroupsGetTheChooserAndTheDetailThroughTheLinks)
{
    addPeople();
    registerContactScreens();
    QList<Choice> answers;
    // The caller passes a function and gets back a plain view controller, so another group can use
    // the chooser without knowing the list class or its delegate. The cast below is for the test's
    // own access.
    auto chooser = ScreenCatalogue::call(callingLinks::contactChooser, 
        ContactListViewController::ChooseOne, [&](ui::ViewController*, const QList<ContactNodePtr>& chosen, bool isBack) {
            Choice c;
            for (const auto& n : chosen)
                c.names << n->getContactFullName();
            c.isBack = isBack;
            answers.append(c);
        });
    auto* list = dynamic_cast<ContactListViewController*>(chooser.get());
    ASSERT_TRUE(list);
    nav = showInStack<CustomNavigationController>(chooser);
    list->didSelectRowAtIndexPath(list->contactListTable(), {1, 0});
    list->backToExit();
    // One answer comes from the tap and one from going back, in this order.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].names, QStringList{"Bob"});
    EXPECT_TRUE(answers[1].isBack);

    ContactDetailRequest request;
    // The contact is taken from the engine by its id, and the check below expects the detail
    // screen to hold this very contact.
    request.contact = engine().getOneContactByID(list->contactAtIndexPath({1, 0})->contactID());
    request.detailType = 1;
    request.isFromDial = true;
    auto detail = std::dynamic_pointer_cast<ContactDetailViewController>(
        ScreenCatalogue::call(callingLinks::contactDetail, request));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->contactInfo(), request.contact);
    EXPECT_EQ(detail->detailType(), 1);
    EXPECT_TRUE(detail->isFromDial());
    // Withdraws the two links used here one by one instead of clearing the whole catalogue.
    ScreenCatalogue::withdraw(callingLinks::contactChooser);
    ScreenCatalogue::withdraw(callingLinks::contactDetail);
}

TEST_F(ContactList, TheAddButtonOpensTheNewContactScreenWhichLoadsAgainWhenItCloses)
{
    // The address book is empty here: neither the add button nor the backup button needs a
    // contact.
    auto list = showList(ContactListViewController::ContactsTab);
    auto* add = dynamic_cast<ui::Button*>(list->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(add);
    add->sendActions(ui::ControlEvent::TouchUpInside);
    h->finishAnimations();
    auto* form = dynamic_cast<NewPersonViewController*>(nav->topViewController());
    ASSERT_TRUE(form);
    // Switches loading off by hand, so that the check after closing can show that the closing form
    // turned it on again.
    engine().setCanLoadData(false);
    form->cancel();
    h->finishAnimations();
    EXPECT_TRUE(engine().canLoadData());
    // The form has left the stack, so the list is on top again and its left button can be used for
    // the second half of the test.
    EXPECT_EQ(nav->viewControllers().size(), 1);

    auto* backup = dynamic_cast<ui::Button*>(list->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->titleForState(ui::StateNormal), QString("备份"));
    backup->sendActions(ui::ControlEvent::TouchUpInside);
    h->finishAnimations();
    EXPECT_TRUE(dynamic_cast<ContactBackupViewController*>(nav->topViewController()));
}
