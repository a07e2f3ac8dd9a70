// The More tab, the about page, help and the guides through the window on the virtual clock,
// with the real application delegate and every screen group registered: the menu by the
// switches and by what is built, the account card and a head photo chosen from a file
// through the image picker, the customer-service sheet, the SMS invitation, the about
// page's version and QQ number, the packaged help, the guides by the feature switch; and
// how the tab looks.
#include "screens/more/MoreScreensTestSupport.h"

#include "app/kit/MenuTable.h"
#include "app/kit/ScreenWork.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/CommonShowTextViewController.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/MessageComposer.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/help/RaidersFlow.h"
#include "screens/more/help/RaidersViewController.h"
#include "screens/more/service/CustomerService.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserHeadStore.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "support/LooksAlike.h"
#include "support/HeldQueue.h"
#include "support/ScreenStandIn.h"
#include "support/WaitFor.h"
#include "ui/EditMenu.h"
#include "ui/ImagePickerController.h"
#include "ui/Label.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "ui/MessageComposeViewController.h"
#include "ui/TabBarController.h"
#include "ui/TextView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace more_test;
using namespace MoreMenuFlow;

namespace {

QString text(const char* key) { return Resources::localized(key); }

// Reads the tags from the menu the screen holds, not from a freshly computed model. An empty
// section stays in the result as an empty list, so tests can tell it from a section that is
// absent.
QList<QList<int>> tagsOf(const MoreViewController& more)
{
    QList<QList<int>> out;
    for (const auto& section : more.menu()->sections()) {
        QList<int> tags;
        for (const auto& row : section->child())
            tags << row->tag();
        out << tags;
    }
    return out;
}

// Runs the client with a recording image picker, a recording message composer and a call link that
// collects requests in calls. The base class's SetUp launches the client, so whatever the launch
// has to read must be in place before it, and a subclass fills operatorSections before calling
// this SetUp.
class MoreTab : public MoreScreenTest {
protected:
    void SetUp() override
    {
        // Sections of the operator's file, laid over the packaged configuration at launch.
        if (!operatorSections.isEmpty()) {
            QString why;
            const QByteArray bytes = PropertyList::serialize(operatorSections, PropertyList::Format::Xml, &why);
            // A fatal failure in SetUp makes googletest skip the test body, so no test goes on
            // with a configuration that was not written.
            ASSERT_FALSE(bytes.isEmpty()) << why.toStdString();
            // The QFile is local to this block. Its destructor flushes and closes it at the
            // closing brace, so the bytes are on disk before the launch in the base SetUp.
            QFile file(PavoClientDelegate::operatorFilePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        MoreScreenTest::SetUp();
        // No head photo of an earlier test in this process's data folder.
        QFile::remove(UserHeadStore::pathFor(QStringLiteral("10001")));
        picker = std::make_shared<RecordingImagePicker>();
        ImagePicker::install(picker);
        composer = std::make_shared<RecordingMessageComposer>();
        MessageComposer::install(composer);
        // The handler captures this fixture, so TearDown must withdraw it before the fixture is
        // destroyed. A call made later would otherwise write into a dead list.
        ScreenCatalogue::offer(callingLinks::startCall, [this](const CallRequest& r) { calls << r; });
    }
    void TearDown() override
    {
        // The URL checker, the picture folders, the composer and the picker are set process-wide
        // and would leak into the next test. They are put back before the base class takes its own
        // part down.
        ScreenCatalogue::withdraw(callingLinks::startCall);
        PavoApplication::shared().setUrlChecker(nullptr);
        ui::ImagePickerController::setPictureFolders({});
        MessageComposer::install(nullptr);
        ImagePicker::install(nullptr);
        MoreScreenTest::TearDown();
        // The operator's file outlives the client. Left in place, it would be laid over the
        // configuration of the next test's launch.
        QFile::remove(PavoClientDelegate::operatorFilePath());
    }
    // The More tab, reached as a person does: its button in the tab bar.
    MoreViewController* openTab()
    {
        PavoTabBarController* tabs = app->pavoTabBarController().get();
        s.h.tap(tabs->tabBarButtons().value(3));
        s.h.finishAnimations();
        // A wrong or missing controller at index 3 makes the cast null. ASSERT cannot be used in a
        // function that returns a value, so the failure is only noted here and the callers assert
        // the returned pointer.
        auto* more = dynamic_cast<MoreViewController*>(tabs->viewControllers().value(3).get());
        EXPECT_TRUE(more && tabs->currentSelectedIndex() == 3);
        return more;
    }
    // The row's cell, scrolled into sight as a person scrolls to it.
    QWidget* cellOf(MoreViewController* more, int tag)
    {
        // Null means that the menu has no row with this tag. Otherwise the table scrolls without
        // animation and settles before the cell is asked for, so the cell has its final place when
        // it is tapped.
        const auto at = more->menu()->indexPathOfTag(tag);
        if (!at)
            return nullptr;
        more->moreTableView()->scrollToRowAtIndexPath(*at, ui::ScrollPosition::Middle, false);
        s.h.settle();
        return more->moreTableView()->cellForRowAtIndexPath(*at);
    }
    void tapRow(MoreViewController* more, int tag)
    {
        // The assertion leaves only this helper. A test that uses tapRow runs on after a missing
        // row, and its next check fails as well.
        QWidget* cell = cellOf(more, tag);
        ASSERT_TRUE(cell) << tag;
        s.h.tap(cell);
        s.h.finishAnimations();
    }
    // The sheet on show.
    ui::ActionSheet* topSheet()
    {
        // If several sheets are visible, the last one found wins. The result is null when none is,
        // so callers assert it before looking at its buttons.
        ui::ActionSheet* shown = nullptr;
        for (ui::ActionSheet* sheet : viewsOf<ui::ActionSheet>(&s.h.window()))
            if (!sheet->isHidden())
                shown = sheet;
        return shown;
    }

    // Left empty, no operator's file is written and the client runs on the packaged configuration
    // alone.
    QVariantMap operatorSections;
    std::shared_ptr<RecordingImagePicker> picker;
    std::shared_ptr<RecordingMessageComposer> composer;
    QList<CallRequest> calls;
};

// Turns off the nine switches of the menu model's test and the activities switch as well, which
// the packaged configuration turns on. The values go through a real operator's file, so the laying
// over at launch is tested along with the menu.
class MoreTabAllOff : public MoreTab {
protected:
    void SetUp() override
    {
        QVariantMap off;
        for (const char* key : {kNoticeSwitch, kServiceCallSwitch, kCheckInSwitch, kOffersSwitch, kDisplayNumberSwitch,
                                kBalanceSwitch, kSetupSwitch, kInviteSwitch, kHelpSwitch, kActivitiesSwitch})
            off.insert(QString::fromLatin1(key), QVariantMap{{"ios_function_open", "0"}});
        operatorSections = {{"ios_function_more", off}};
        MoreTab::SetUp();
    }
};

// Supplies the version through the operator's file, so the about page has a known text to show:
// "3.2" must appear as "V 3.2".
class AboutWithVersion : public MoreTab {
protected:
    void SetUp() override
    {
        operatorSections = {{"ios_software_info", QVariantMap{{"ios_software_version", "3.2"}}}};
        MoreTab::SetUp();
    }
};

} // namespace

TEST_F(MoreTab, TheMenuShowsTheRowsTheSwitchesTurnOnWhoseScreensAreBuilt)
{
    // Every switch of the package is on; the offers, balance and message screens are taken
    // out of the build.
    const auto offers = ScreenCatalogue::entry<FavoriableViewController>();
    const auto balance = ScreenCatalogue::entry<QueryBalanceViewController>();
    const auto messages = ScreenCatalogue::entry<MessageViewController>();
    ScreenCatalogue::remove<FavoriableViewController>();
    ScreenCatalogue::remove<QueryBalanceViewController>();
    ScreenCatalogue::remove<MessageViewController>();
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    EXPECT_EQ(tagsOf(*more), (QList<QList<int>>{{kAccountCardRow}, {kCheckInRow}, {kDisplayNumberRow, kSetupRow}, {kActivitiesRow, kInviteRow, kHelpRow}}));
    ui::NavigationItem& bar = app->pavoTabBarController()->navigationItem();
    EXPECT_FALSE(bar.leftBarButtonItem()) << "no notice button while the message centre is not built";
    ASSERT_TRUE(more->serviceButton());
    EXPECT_EQ(bar.rightBarButtonItem(), more->serviceButton());
    EXPECT_EQ(more->serviceButton()->titleForState(ui::StateNormal), QStringLiteral("客服"));

    // Once the offers, balance and message screens are there, so are their rows and button,
    // the next time the tab shows.
    pavo::test::standIn<FavoriableViewController>(offers);
    pavo::test::standIn<QueryBalanceViewController>(balance);
    pavo::test::standIn<MessageViewController>(messages);
    // The More tab must be left and shown again: the menu picks up the newly registered screens
    // when the tab appears, not at the moment they are registered.
    s.h.tap(app->pavoTabBarController()->tabBarButtons().value(0));
    s.h.finishAnimations();
    ASSERT_EQ(openTab(), more);
    EXPECT_EQ(ScreenCatalogue::make(shellScreens::moreTab).get(), more) << "one More tab while the client runs";
    EXPECT_EQ(tagsOf(*more).value(2), (QList<int>{kOffersRow, kDisplayNumberRow, kBalanceRow, kSetupRow}));
    ASSERT_TRUE(more->noticeButton());
    // The bar carries the button 40 by 20 with its 9-by-9 dot at (38, 2) of it, over its edge.
    EXPECT_EQ(bar.leftBarButtonItem(), more->noticeButton()->parentWidget());
    EXPECT_EQ(more->noticeButton()->frame(), QRectF(0, 0, 40, 20));
    EXPECT_EQ(more->noticeDot()->parentWidget(), more->noticeButton()->parentWidget());
    // The dot reaches from 38 to 47 while the button ends at 40, so 7 of its 9 points lie outside.
    // It is therefore a sibling of the button in a common container, and the bar item is that
    // container.
    EXPECT_EQ(more->noticeDot()->frame(), QRectF(38, 2, 9, 9));
    EXPECT_TRUE(more->noticeDot()->isHidden()) << "no unread message";
    // The offers row's "new" mark: an 18 by 13 picture at (85, 9) of the cell.
    auto* newMark = viewNamed<ui::ImageView>(more->menu()->cellOfTag(kOffersRow)->contentView(), "moreNewMark");
    ASSERT_TRUE(newMark);
    EXPECT_EQ(newMark->frame(), QRectF(85, 9, 18, 13));
    EXPECT_FALSE(newMark->isHidden()) << "a first period: the mark shows";

    // Each row is tied to the screen it must reach and the event it must log. The reached field is
    // a plain function pointer, so one loop can test for different screen types.
    const struct {
        int tag;
        bool (*reached)(const ui::ViewController*);
        const char* event;
    } rows[] = {
        {kOffersRow, pavo::test::isStandIn<FavoriableViewController>, "More_click_favorible"},
        {kBalanceRow, pavo::test::isStandIn<QueryBalanceViewController>, "More_click_queryBalance"},
    };
    // Going back after each row brings the menu up again for the next tap. The count of exactly
    // one also catches a tap that is handled twice.
    for (const auto& r : rows) {
        tapRow(more, r.tag);
        EXPECT_TRUE(r.reached(nav()->topViewController())) << r.event;
        EXPECT_EQ(analytics->count(r.event), 1);
        back();
    }
    EXPECT_TRUE(settings::newBeforeFavourableTouch.value()) << "the offers page was opened";
    s.h.tap(more->noticeButton());
    s.h.finishAnimations();
    EXPECT_TRUE(pavo::test::isStandIn<MessageViewController>(nav()->topViewController()));
    EXPECT_EQ(analytics->count("More_click_sysmessage"), 1);
    back();
    tapRow(more, kSetupRow);
    EXPECT_TRUE(top<SetupViewController>());
    EXPECT_EQ(analytics->count("More_click_setup"), 1);
    back();
    tapRow(more, kAccountCardRow);
    EXPECT_TRUE(top<PersonalCenterViewController>()) << "the card opens the personal centre";
    EXPECT_EQ(analytics->count("More_click_personalCenter"), 1);
    back();
    // The operator's own way to the latest activities, whose rows go on through the router.
    auto* activities = dynamic_cast<MoreCellView*>(cellOf(more, kActivitiesRow));
    ASSERT_TRUE(activities);
    EXPECT_EQ(activities->textLable()->text(), QStringLiteral("最新活动"));
    tapRow(more, kActivitiesRow);
    auto* list = dynamic_cast<LastedActivityViewController*>(nav()->topViewController());
    ASSERT_TRUE(list);
    // Its bar says what the row said.
    auto* title = dynamic_cast<ui::Label*>(list->navigationItem().titleView());
    ASSERT_TRUE(title) << "no title in the bar";
    EXPECT_EQ(title->text(), QStringLiteral("最新活动"));
    EXPECT_TRUE(title->isVisible());
}

TEST_F(MoreTabAllOff, EverySwitchOffLeavesTheCardAndTwoEmptySections)
{
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    EXPECT_EQ(tagsOf(*more), (QList<QList<int>>{{kAccountCardRow}, {}, {}}));
    ui::NavigationItem& bar = app->pavoTabBarController()->navigationItem();
    EXPECT_FALSE(bar.leftBarButtonItem());
    EXPECT_FALSE(bar.rightBarButtonItem());
    // Signed out, not even the card.
    settings::accountId.setValue(QString());
    // The test writes the setting directly, so it rebuilds the model itself. The card's section
    // then disappears instead of staying empty, which takes the menu from three sections to two.
    more->buildDataModel();
    EXPECT_EQ(tagsOf(*more), (QList<QList<int>>{{}, {}}));
}

TEST_F(MoreTab, TheCardNamesTheAccountAndAPhotoChosenFromAFileTakesItsPlace)
{
    QTemporaryDir pictures;
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(QColor(30, 160, 90));
    ASSERT_TRUE(photo.save(pictures.filePath("holiday.png")));
    // The picker lists the files of these folders. Pointing it at a temporary folder with one
    // photo makes the listing predictable, and the tap on row 0 below relies on that.
    ui::ImagePickerController::setPictureFolders({pictures.path()});

    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    UserInfoHeadView* card = more->headerCell();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accountLab()->text(), QStringLiteral("Pavo账号：10001"));
    EXPECT_EQ(card->phoneLab()->text(), text("bind_phone") + "13800138000");
    EXPECT_FALSE(card->showsPhoto());
    EXPECT_EQ(card->editLabel()->text(), QStringLiteral("求头像"));
    EXPECT_TRUE(card->vipImgView()->isHidden());

    // The photo: a sheet without the camera this machine lacks.
    s.h.tap(card->headEditControl());
    s.h.finishAnimations();
    ui::ActionSheet* sheet = topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), MoreViewController::kHeadSheetTag);
    // Two buttons are the choice from files at index 0 and cancel at index 1. A camera entry would
    // move both.
    ASSERT_EQ(sheet->numberOfButtons(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("选取照片"));
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    s.h.tap(sheet->buttonAtIndex(0));
    s.h.finishAnimations();
    auto* chooser = dynamic_cast<ui::ImagePickerController*>(app->pavoTabBarController()->presentedViewController());
    ASSERT_TRUE(chooser) << "the picker is presented over the tab bar";
    EXPECT_EQ(picker->titles.size(), 0) << "no desktop chooser runs: none was asked";
    ASSERT_EQ(chooser->listedFiles().size(), 1);
    s.h.tap(chooser->fileList()->cellForRowAtIndexPath({0, 0}));
    // The picture is read away from the main thread and the answer comes back through the event
    // loop, so events must be pumped here. Finishing the animations alone would not wait for the
    // reading.
    ASSERT_TRUE(pumpUntil([&] { return !chooser->isReadingPicture(); }));
    s.h.finishAnimations();
    ASSERT_TRUE(chooser->isEditing());
    {
        // The photo is squared, encoded and written on the screens' worker, never on the main
        // thread: with the worker held busy, the picker goes and nothing is stored yet.
        pavo::test::HeldQueue worker(ScreenWork::queue());
        // The held queue lasts until the closing brace. Choosing must dismiss the picker while the
        // storing job still waits, so the three checks below have to stay inside this block; after
        // it the job may run at any moment.
        s.h.tap(chooser->chooseButton());
        s.h.finishAnimations();
        EXPECT_FALSE(app->pavoTabBarController()->presentedViewController()) << "the picker went";
        EXPECT_FALSE(QFile::exists(UserHeadStore::pathFor("10001"))) << "stored on the main thread";
        EXPECT_FALSE(more->headerCell()->showsPhoto());
    }
    // The header cell is asked for afresh and allowed to be null on each turn, as the table may
    // have rebuilt it. For the same reason card is fetched again below before its labels are read.
    ASSERT_TRUE(pumpUntil([&] { return more->headerCell() && more->headerCell()->showsPhoto(); }));

    const QImage stored = UserHeadStore::createUserHead("10001");
    ASSERT_EQ(stored.size(), QSize(UserHeadStore::kSide, UserHeadStore::kSide)) << "square and small";
    EXPECT_TRUE(pavo::test::looksAlike(stored.pixelColor(90, 90), QColor(30, 160, 90)));
    card = more->headerCell();
    EXPECT_TRUE(card->showsPhoto());
    EXPECT_EQ(card->editLabel()->text(), QStringLiteral("编辑"));

    // A cancelled choice leaves the photo.
    s.h.tap(card->headEditControl());
    s.h.finishAnimations();
    s.h.tap(topSheet()->buttonAtIndex(0));
    s.h.finishAnimations();
    // No picture was picked this time, so a single Escape closes the picker from its list.
    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    EXPECT_FALSE(app->pavoTabBarController()->presentedViewController());
    EXPECT_TRUE(more->headerCell()->showsPhoto());
}

TEST_F(MoreTab, ThePickerTakesTheDesktopsChooserWhereOneRunsAndRefusesWhatIsNoPicture)
{
    QTemporaryDir pictures;
    QImage photo(300, 500, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(pictures.filePath("portrait.jpg")));
    // The answer is set before the sheet is tapped, because the picker asks for the desktop's
    // chooser as it opens. A Chosen answer skips the client's own list and goes to the reading of
    // that file.
    picker->answer = {ImagePicker::Choice::Status::Chosen, pictures.filePath("portrait.jpg"), {}};
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    s.h.tap(more->headerCell()->headEditControl());
    s.h.finishAnimations();
    s.h.tap(topSheet()->buttonAtIndex(0));
    s.h.finishAnimations();
    auto* chooser = dynamic_cast<ui::ImagePickerController*>(app->pavoTabBarController()->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(picker->titles, QStringList{QStringLiteral("选取照片")}) << "the desktop's chooser was asked";
    ASSERT_TRUE(pumpUntil([&] { return !chooser->isReadingPicture(); }));
    s.h.finishAnimations();
    ASSERT_TRUE(chooser->isEditing()) << "its file goes straight to the frame";
    // The frame starts with the largest square that fits: the shorter side of 300 by 500 gives 300
    // by 300.
    const QImage framed = chooser->editedImage();
    EXPECT_EQ(framed.width(), framed.height()) << "a square";
    EXPECT_EQ(framed.width(), 300);
    s.h.key(Qt::Key_Escape);  // from the frame: the chooser was the desktop's, so the picker closes
    s.h.finishAnimations();
    EXPECT_FALSE(app->pavoTabBarController()->presentedViewController());

    // A file that is no picture: a note, nothing stored.
    QFile fake(pictures.filePath("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();
    // The name ends in .png but the content is text, so a check of the extension alone would let
    // the file through. The picker must stay out of editing and name the file in its note.
    picker->answer = {ImagePicker::Choice::Status::Chosen, pictures.filePath("fake.png"), {}};
    s.h.tap(more->headerCell()->headEditControl());
    s.h.finishAnimations();
    s.h.tap(topSheet()->buttonAtIndex(0));
    s.h.finishAnimations();
    chooser = dynamic_cast<ui::ImagePickerController*>(app->pavoTabBarController()->presentedViewController());
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(pumpUntil([&] { return !chooser->isReadingPicture(); }));
    EXPECT_FALSE(chooser->isEditing());
    EXPECT_TRUE(chooser->noteLabel()->text().contains("fake.png")) << chooser->noteLabel()->text().toStdString();
    // This covers both halves of the test: the first picture was framed but left with Escape, and
    // the second could not be read.
    EXPECT_FALSE(QFile::exists(UserHeadStore::pathFor("10001")));
}

namespace {

// Watches a FIFO from a thread of its own: whether anyone opened it to read (a reader that
// opens a FIFO waits for a writer for ever; this writer lets it go at once and counts it).
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : path_(QFile::encodeName(path))
    {
        // The thread starts in the constructor's body, when the path, the flag and the counter are
        // already initialised. It uses all three from its first turn.
        thread_ = std::thread([this] {
            while (!stop_) {
                // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody has it
                // open for reading, so a valid descriptor proves that a reader is there. A blocked
                // reader stays in its open until a writer comes, so polling every 5 ms still finds
                // it. The close then gives that reader an end of file.
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++readers_;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoWatch()
    {
        // The flag must be set before the join, or the loop would run on and the join would wait
        // for ever. The join itself is required: destroying a std::thread that is still joinable
        // ends the process.
        stop_ = true;
        thread_.join();
    }
    int readers() const { return readers_; }

private:
    QByteArray path_;
    // The flag and the counter are written on one thread and read on the other, so both are
    // atomic.
    std::atomic<bool> stop_{false};
    std::atomic<int> readers_{0};
    // Declared last, so that it is also the first member to be destroyed and the fields it uses
    // are older than it.
    std::thread thread_;
};

} // namespace

// What a typed path may name and a picture may hold: a FIFO is never opened (a reader would
// wait on it for ever), a picture too large for a decode at reduced size is refused by its
// header, a JPEG cut short is refused rather than shown with a grey rest; each leaves a note
// and stores nothing, and a sound picture still opens.
TEST_F(MoreTab, ThePickerReadsOnlyWholePictureFilesAndNeverHoldsTheScreen)
{
    QTemporaryDir pictures;
    const QString fifo = pictures.filePath("camera.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // At one bit a pixel this image takes 20000 × 20000 / 8 = 50,000,000 bytes, and being uniform
    // it packs into a small PNG. Decoded to four bytes a pixel it would need 1,600,000,000, so the
    // size of the file gives no warning of it.
    QImage huge(20000, 20000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(pictures.filePath("poster.png")));
    QImage photo(640, 480, QImage::Format_RGB32);
    // The changing pattern keeps the JPEG from packing down to almost nothing. The size check
    // below depends on it.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    ASSERT_TRUE(photo.save(pictures.filePath("whole.jpg"), "JPEG", 90));
    QFile whole(pictures.filePath("whole.jpg"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray jpeg = whole.readAll();
    // The cut copy takes the first 2048 bytes. Requiring more than 4096 in the whole file makes
    // sure that at least half of it is missing.
    ASSERT_GT(jpeg.size(), 4096);
    QFile cut(pictures.filePath("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(jpeg.left(2048));
    cut.close();

    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    // Watching begins before the first case and lasts to the end of the test. As the later of the
    // two locals, the watch is destroyed before the temporary folder, so its thread has stopped
    // when the FIFO is removed.
    FifoWatch watch(fifo);
    struct Case {
        const char* file;
        bool opens;
    } cases[] = {{"camera.jpg", false}, {"poster.png", false}, {"cut.jpg", false}, {"whole.jpg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        s.h.tap(more->headerCell()->headEditControl());
        s.h.finishAnimations();
        s.h.tap(topSheet()->buttonAtIndex(0));
        s.h.finishAnimations();
        auto* chooser = dynamic_cast<ui::ImagePickerController*>(app->pavoTabBarController()->presentedViewController());
        ASSERT_TRUE(chooser);
        // The path is typed instead of picked from the list, so the picker itself must refuse what
        // cannot be read, whatever its list would have shown.
        chooser->pathField()->setText(pictures.filePath(c.file));
        s.h.tap(chooser->openButton());
        ASSERT_TRUE(pumpUntil([&] { return !chooser->isReadingPicture(); }, 20000));
        s.h.finishAnimations();
        EXPECT_EQ(chooser->isEditing(), c.opens) << chooser->noteLabel()->text().toStdString();
        if (!c.opens) {
            EXPECT_TRUE(chooser->noteLabel()->text().contains(c.file)) << chooser->noteLabel()->text().toStdString();
        }
        s.h.key(Qt::Key_Escape);
        s.h.finishAnimations();
        // A refused file leaves the picker on its list, where one Escape closes it. From the frame
        // of a picture that opened, the first Escape may lead back to the list, and then a second
        // is needed before the next case can start.
        if (app->pavoTabBarController()->presentedViewController()) {
            s.h.key(Qt::Key_Escape);
            s.h.finishAnimations();
        }
        // This holds for whole.jpg too: it reached the frame, but the choose button was not
        // pressed.
        EXPECT_FALSE(QFile::exists(UserHeadStore::pathFor("10001")));
    }
    EXPECT_EQ(watch.readers(), 0) << "the FIFO was opened to read";
}

// The reading is the picture reader's: its answer comes on the main thread, never inside the
// call that asked for it.
TEST(ImagePickerReading, APictureIsReadOffTheMainThreadAndAnsweredOnIt)
{
    QTemporaryDir dir;
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(dir.filePath("p.png")));
    bool answered = false;
    QThread* answeredOn = nullptr;
    QSize size;
    // The callback writes to locals captured by reference, so the test has to stay alive until the
    // answer has come. It only stores what it saw, and the checks run afterwards in the test
    // itself.
    ImagePicker::readPictureLater(dir.filePath("p.png"), [&](const QImage& picture, const QString&) {
        answered = true;
        answeredOn = QThread::currentThread();
        size = picture.size();
    });
    // No events have been processed since the request, so an answer already here could only have
    // been given inside the call.
    EXPECT_FALSE(answered);
    // The answer is delivered through the main thread's event loop. Without pumping it would not
    // arrive, however long the test waited.
    pavo::test::pumpEventsUntil([&] { return answered; }, 5000);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(size, QSize(300, 200));
}

TEST_F(MoreTab, CustomerServiceCallsThroughTheClientOrTheDesktopsTelephone)
{
    MoreViewController* more = openTab();
    ASSERT_TRUE(more && more->serviceButton());
    // No program for tel: on this desktop: only the client's own way is offered.
    PavoApplication::shared().setUrlChecker([](const QUrl& url) { return url.scheme() != "tel"; });
    s.h.tap(more->serviceButton());
    s.h.finishAnimations();
    ui::ActionSheet* sheet = topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), CustomerService::kSheetTag);
    // Two buttons are the client's own call and cancel. With a program for tel: the system's call
    // is put between them, so there are three and cancel moves from index 1 to index 2.
    EXPECT_EQ(sheet->numberOfButtons(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("使用Pavo免费拨打"));
    s.h.tap(sheet->buttonAtIndex(0));
    s.h.finishAnimations();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, "4000000000");
    EXPECT_EQ(calls[0].calleeName, QStringLiteral("客服电话"));
    EXPECT_EQ(calls[0].calleeRecordID, -999);

    // With a dialler registered the second button hands it the number; cancel does nothing.
    PavoApplication::shared().setUrlChecker([](const QUrl&) { return true; });
    s.h.tap(more->serviceButton());
    s.h.finishAnimations();
    sheet = topSheet();
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), text("call_customer_system_type"));
    s.h.tap(sheet->buttonAtIndex(1));
    s.h.finishAnimations();
    // The URL is recorded instead of being handed to a real program. The call made through the
    // client earlier opened none, so the system's call must be the first entry.
    ASSERT_EQ(s.opened.size(), 1);
    EXPECT_EQ(s.opened[0].toString(), "tel:4000000000") << "the number whole, never read as a host";
    s.h.tap(more->serviceButton());
    s.h.finishAnimations();
    s.h.tap(topSheet()->buttonAtIndex(topSheet()->cancelButtonIndex()));
    s.h.finishAnimations();
    // Both totals are the same as before the cancel, so it neither started a call nor opened a
    // URL.
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(s.opened.size(), 1);
}

TEST_F(MoreTab, TheInvitationRowComposesTheInvitationTextOrSaysTheDeviceCannot)
{
    // The invitation's wording is a setting. It is written before the row is tapped, and the
    // composer must show it unchanged with no recipient filled in.
    settings::shareTextSms.setValue(QStringLiteral("我在用Pavo电话打电话，又省钱又清晰"));
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    tapRow(more, kInviteRow);
    auto* sms = dynamic_cast<ui::MessageComposeViewController*>(app->pavoTabBarController()->presentedViewController());
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->body(), QStringLiteral("我在用Pavo电话打电话，又省钱又清晰"));
    EXPECT_TRUE(sms->recipients().isEmpty());
    s.h.tap(sms->cancelButton());
    s.h.finishAnimations();
    EXPECT_FALSE(app->pavoTabBarController()->presentedViewController());

    // When the device cannot send texts the same row must raise an alert instead of the composer.
    // The recording composer answers the question, so the result does not depend on the machine.
    composer->setCanSendText(false);
    tapRow(more, kInviteRow);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), text("contact_send_message_err"));
    EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), text("contact_send_message_button"));
    EXPECT_TRUE(tapAlert(0));
}

TEST_F(MoreTab, HelpIsThePackagedTextOrTheServersPage)
{
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    tapRow(more, kHelpRow);
    auto* help = top<HelpCenterViewController>();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->textView()->toPlainText().startsWith(QStringLiteral("一、如何拨打电话？")));
    EXPECT_FALSE(help->textView()->isEditable());
    back();
    // The address decides what the same row opens: with none the packaged text is shown, and with
    // one the web page, which carries the help centre's title. Clearing it again brings the
    // packaged help back for page 513.
    settings::helpWebUrl.setValue("https://help.pavo.example/");
    tapRow(more, kHelpRow);
    auto* web = top<WebsiteViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), "https://help.pavo.example/");
    EXPECT_EQ(web->pageTitle(), text("HelpCenter"));
    back();
    settings::helpWebUrl.setValue(QString());
    EXPECT_TRUE(openPage<HelpCenterViewController>("513")) << "page 513 with the switch off";
}

TEST_F(AboutWithVersion, TheAboutPageShowsTheVersionAndCopiesTheQQNumber)
{
    auto* about = openPage<AboutUSViewController>("530");
    ASSERT_TRUE(about) << "page 530 opens the about page";
    EXPECT_EQ(about->versionLbl()->text(), "V 3.2");
    EXPECT_EQ(about->companyName()->text(), QStringLiteral("Copyright © 2026 Pavo"));
    EXPECT_EQ(about->companyTime()->text(), "All Rights Reserved");
    ui::TableViewCell* service = about->tableView()->cellForRowAtIndexPath({0, 0});
    ui::TableViewCell* qq = about->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(service && qq);
    // One label a row: "客服微信", nine spaces and the account; the QQ row's template filled.
    EXPECT_EQ(service->textLabel()->text(), QStringLiteral("客服微信         PavoKefu"));
    EXPECT_EQ(qq->textLabel()->text(), QStringLiteral("客服QQ：10000"));
    // Looks through all labels of both rows, so a detail text or a leftover from the layout is
    // caught even when the main label is right.
    for (auto* row : {service, qq})
        for (ui::Label* label : pavo::test::viewsOf<ui::Label>(row))
            EXPECT_TRUE(label == row->textLabel() || label->text().isEmpty()) << "a second text in the row";

    // The pasteboard keeps its content between tests. Emptying it first makes sure that the number
    // read below was put there by this tap.
    ui::Pasteboard::setString(QString());
    s.h.tap(qq);
    s.h.finishAnimations();
    EXPECT_EQ(ui::Pasteboard::string(), "10000");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), QStringLiteral("复制成功"));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("您可以把号码粘贴到其他地方"));
    EXPECT_TRUE(tapAlert(0));

    // With tel: refused, the customer-service sheet has the client's own call at index 0. The
    // service row must therefore end in the same recorded call as the More tab's button.
    PavoApplication::shared().setUrlChecker([](const QUrl& url) { return url.scheme() != "tel"; });
    s.h.tap(service);
    s.h.finishAnimations();
    ASSERT_TRUE(topSheet());
    s.h.tap(topSheet()->buttonAtIndex(0));
    s.h.finishAnimations();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].calleePhone, "4000000000");
}

TEST_F(MoreTab, AnAboutPageWhoseLayoutCannotLoadIsAnEmptyPageThatGoesBack)
{
    // A package without the about page's logo: its layout fails to load.
    const QString packaged = Resources::rootPath();
    // Builds a second package from links to everything in the real one except its images, and adds
    // an empty images folder. The rest of the package stays readable, so the missing picture is
    // the one cause of the failure.
    QTemporaryDir broken;
    for (const QFileInfo& entry : QDir(packaged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.fileName() != "images") {
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), broken.filePath(entry.fileName())));
        }
    ASSERT_TRUE(QDir(broken.path()).mkdir("images"));
    Resources::setRootPath(broken.path());
    // A logo already cached by an earlier page would let the layout load in spite of the empty
    // folder. The cache is cleared again after the page is made, so later loads start from the
    // real package.
    ui::Image::clearCache();
    auto* about = openPage<AboutUSViewController>("530");
    // The real package is put back before the first assertion on the page. An assertion that left
    // the test earlier would leave the broken folder set for the tests after it.
    Resources::setRootPath(packaged);
    ui::Image::clearCache();
    ASSERT_TRUE(about);
    EXPECT_FALSE(about->layoutError().isEmpty());
    EXPECT_EQ(about->title(), text("setup_about_us"));
    back();
    EXPECT_FALSE(top<AboutUSViewController>()) << "back from the empty page";
}

TEST_F(MoreTab, TheGuidesFollowTheFeatureSwitchAndLeadOnToTheirPages)
{
    // Both settings are written before the screen is created, as its menu and its mark are built
    // from them.
    settings::showHiddenFunction.setValue(true);
    settings::feedBackViewNeedNewTip.setValue(true);
    // The test keeps its own pointer to the screen. The tariff guide's button leads away to
    // another tab, and the same object is pushed again afterwards.
    auto guides = std::make_shared<RaidersViewController>();
    nav()->pushViewController(guides, false);
    s.h.finishAnimations();
    ASSERT_EQ(guides->menu()->sections().size(), 2);
    EXPECT_EQ(guides->menu()->sections()[0]->child().size(), 4) << "the invitation rules with the switch on";
    MoreCellView* suggest = guides->menu()->cellOfTag(RaidersFlow::kSuggestRow);
    ASSERT_TRUE(suggest);
    auto* mark = viewNamed<ui::ImageView>(suggest->contentView(), "raidersNewMark");
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isHidden()) << "a feedback reply waits";

    s.h.tap(guides->menu()->cellOfTag(RaidersFlow::kTariffRow));
    s.h.finishAnimations();
    auto* tariff = top<CommonShowTextViewController>();
    ASSERT_TRUE(tariff);
    EXPECT_TRUE(tariff->filePath().endsWith("tariff.txt"));
    EXPECT_EQ(tariff->btnTitle(), QStringLiteral("当前优惠"));
    s.h.tap(tariff->btn());
    s.h.finishAnimations();
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 2) << "\"2000\": the recharge tab";

    nav()->pushViewController(guides, false);
    s.h.finishAnimations();
    s.h.tap(guides->menu()->cellOfTag(RaidersFlow::kSuggestRow));
    s.h.finishAnimations();
    // Opening the suggestion guide clears the waiting tip. After going back, the mark on the row
    // must be gone without the guides being created anew.
    EXPECT_FALSE(settings::feedBackViewNeedNewTip.value());
    back();
    EXPECT_TRUE(viewNamed<ui::ImageView>(guides->menu()->cellOfTag(RaidersFlow::kSuggestRow)->contentView(), "raidersNewMark")->isHidden());

    // Switch off: three guides, and the tariffs of the application store's text.
    settings::showHiddenFunction.setValue(false);
    // A new screen is made after the switch changes, since the first one was built with the switch
    // on.
    auto plain = std::make_shared<RaidersViewController>();
    nav()->pushViewController(plain, false);
    s.h.finishAnimations();
    EXPECT_EQ(plain->menu()->sections()[0]->child().size(), 3);
    s.h.tap(plain->menu()->cellOfTag(RaidersFlow::kTariffRow));
    s.h.finishAnimations();
    ASSERT_TRUE(top<CommonShowTextViewController>());
    EXPECT_TRUE(top<CommonShowTextViewController>()->filePath().endsWith("tariff_app.txt"));
}

TEST_F(MoreTab, TheTabLooksRight)
{
    MoreViewController* more = openTab();
    ASSERT_TRUE(more);
    UserInfoHeadView* card = more->headerCell();
    ASSERT_TRUE(card);
    // The picture is taken before cellOf() scrolls the table for the envelope further down. The
    // card's rectangles are measured at the same moment, so they fit this picture.
    const QImage picture = s.h.grab();
    // Gives a widget's rectangle in the window's coordinates. Each widget's own geometry is
    // relative to its parent, so rectangles from different parents could not be compared with each
    // other or with the picture.
    auto inWindow = [&](QWidget* w) { return QRectF(w->mapTo(&s.h.window(), QPoint(0, 0)), QSizeF(w->width(), w->height())); };
    const QRectF photo = inWindow(card->headImageView());
    const QRectF account = inWindow(card->accountLab());
    const QRectF phone = inWindow(card->phoneLab());
    EXPECT_FALSE(photo.intersects(account));
    EXPECT_FALSE(account.intersects(phone));
    EXPECT_LE(account.right(), inWindow(card).right()) << "the account line stays in its card";
    // The default head is drawn, and so is the account's Chinese line.
    EXPECT_LT(pavo::test::UiHarness::share(picture, photo, Qt::white, 8), 0.5);
    // The width the text needs, measured with the label's own font. It shows whether the line is
    // cut, and it limits the next check to the part of the label that has glyphs, since the blank
    // rest would raise the share of white.
    const double accountWidth = QFontMetricsF(card->accountLab()->font()).horizontalAdvance(card->accountLab()->text());
    EXPECT_LE(accountWidth, account.width()) << "not cut";
    EXPECT_LT(pavo::test::UiHarness::share(picture, QRectF(account.topLeft(), QSizeF(accountWidth, account.height())),
                                           Qt::white, 12),
              0.97);
    // The check-in row's envelope beside its title, inside the row.
    auto* checkIn = dynamic_cast<MoreCellView*>(cellOf(more, kCheckInRow));
    ASSERT_TRUE(checkIn);
    auto* envelope = viewNamed<ui::ImageView>(checkIn->contentView(), "moreCheckInMark");
    ASSERT_TRUE(envelope);
    EXPECT_FALSE(envelope->isHidden());
    // The title begins 15 points from the cell's left edge, so its end is 15 plus the measured
    // width of its text. The envelope has to start beyond that.
    const double titleEnd = 15 + QFontMetricsF(checkIn->textLable()->font()).horizontalAdvance(checkIn->textLable()->text());
    EXPECT_GT(envelope->frame().left(), titleEnd);
    EXPECT_LE(envelope->frame().bottom(), checkIn->height());
}

TEST(MoreTabLife, TheTabsScreenIsOneForTheProcessWhateverLetsItGo)
{
    // A weak pointer does not keep the screen alive, and the shared pointer returned by the call
    // is gone at the end of this statement. If the screen still exists on the next line, something
    // other than the test holds it.
    std::weak_ptr<MoreViewController> first = MoreViewController::sharedPointer();
    ASSERT_FALSE(first.expired()) << "kept while nothing else holds it";
    EXPECT_EQ(MoreViewController::sharedPointer(), first.lock());
    // A new process (a driver's new client) starts with a screen of its own.
    PavoApplication::shared().reset();
    // The reset must drop the last owner. If one were left, the next client would start with the
    // old screen and its state.
    EXPECT_TRUE(first.expired());
}
