// The dial plate: number clean-up, typing and deleting, long-press clear, copy and paste
// over the clipboard, the key sound, the edit menu and the desktop's keys.
#include "DialTabTestSupport.h"
#include "core/SettingKeys.h"

#include "screens/calling/dialtab/DialPlateView.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Label.h"

#include <QFontMetricsF>

using namespace dialtest;
using namespace ui;

namespace {

// Turns each callback into a short string in one shared list, so a test can compare the order of
// different callbacks as well as their arguments. A key press becomes "key:5" and a paste
// "paste:10086:1", where the last number is the kind passed by the plate.
class RecordingPlateDelegate : public DialPlateViewDelegate {
public:
    QStringList events;
    void dialPlateView(DialPlateView*, int key) override { events << QStringLiteral("key:%1").arg(key); }
    void dialPlateViewLongClicked(DialPlateView*) override { events << QStringLiteral("long"); }
    void pasteCopyActionWithString(const QString& text, int kind) override
    {
        // The first arg() fills %1 with the text and the second fills %2 with the kind. This holds
        // as long as the pasted text has no percent marker of its own, which is true of the digit
        // strings used here.
        events << QStringLiteral("paste:%1:%2").arg(text).arg(kind);
    }
    void dialPlateViewReturnPressed(DialPlateView*) override { events << QStringLiteral("return"); }
};

// Stands in for the real player and counts only system sounds, the kind the key sound test looks
// at. The resource calls report success without playing anything.
class CountingSoundPlayer final : public SoundPlayer {
public:
    int systemSounds = 0;
    void playSystemSound(int) override { ++systemSounds; }
    bool playShortResource(const QString&, const QString&) override { return true; }
    bool playLongResource(const QString&, const QString&, int, double) override { return true; }
    void stop() override {}
    void setLoudSpeaker(bool) override {}
};

// The plate as the dial screen's layout builds it, with a recording delegate.
class DialPlate : public DialTabTest {
protected:
    // The base fixture is set up first, then the screen is shown and its layout and animations are
    // run to the end before the plate is fetched. If the plate is null, the ASSERT fails SetUp and
    // gtest skips the test body, so the tests can use the pointer without checking it.
    void SetUp() override
    {
        DialTabTest::SetUp();
        dial = std::make_shared<DialViewController>();
        h.window().setRootViewController(dial);
        h.settle();
        h.finishAnimations();
        plate = dial->myDialPlateView();
        ASSERT_TRUE(plate);
        plate->setDelegate(&recorder);
    }
    QString label() const { return plate->phoneNumberLab()->text(); }
    // Presses the real buttons through the harness, so callbacks are recorded as for a user's tap.
    // Codes 0 to 9 are the digits, 10 the assistant key, 11 the balance key and 12 delete.
    void tapKeys(const QList<int>& codes)
    {
        for (int code : codes)
            h.tap(plate->keyWithCode(code));
    }

    std::shared_ptr<DialViewController> dial;
    // Borrowed from the screen held by dial, and valid only as long as that screen is.
    DialPlateView* plate = nullptr;
    RecordingPlateDelegate recorder;
};

} // namespace

// The rows fix both the order and the limits of the clean-up. Other characters go first: "+86
// 138-1234-5678" becomes "8613812345678", and without the 86 the eleven digits of a mobile number
// remain. Prefixes can be stacked, as in "86008613812345678", which loses 86 and then 0086. A
// short "86123" and the fixed line "01012345678" keep their leading digits, so neither 86 nor 0
// may be dropped blindly.
TEST(DialPlateNumbers, CleansAPastedNumberAsTheHandsetWritesIt)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"+86 138-1234-5678", "13812345678"},
        {"013812345678", "13812345678"},        // a mobile written with a leading 0
        {"01012345678", "01012345678"},         // Beijing's fixed line keeps its 0
        {"86123", "86123"},                     // short: no country prefix
        {"008613812345678", "13812345678"},
        {"08613812345678", "13812345678"},
        {"8613812345678", "13812345678"},
        {"86008613812345678", "13812345678"},   // "86" and then "0086"
        {"(0)138 1234 5678 ext", "13812345678"},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialPlateView::dealWithPhoneNumber(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Null and empty both count as no number, and one foreign character is enough to reject the
    // whole string.
    EXPECT_FALSE(DialPlateView::isPhoneNum(QString()));
    EXPECT_FALSE(DialPlateView::isPhoneNum(QStringLiteral("")));
    EXPECT_FALSE(DialPlateView::isPhoneNum(QStringLiteral("12a")));
    EXPECT_FALSE(DialPlateView::isPhoneNum(QStringLiteral("１２")));  // full-width digits are not 0-9
    EXPECT_TRUE(DialPlateView::isPhoneNum(QStringLiteral("0123456789")));
}

TEST_F(DialPlate, StartsWithThePlaceholderAndNoClearButton)
{
    EXPECT_FALSE(plate->isInput());
    EXPECT_EQ(label(), QStringLiteral("输入号码、姓名拼音或首字母"));
    EXPECT_EQ(plate->phoneNumberLab()->textColor(), rgb(156, 156, 156));
    EXPECT_EQ(plate->phoneNumberLab()->font().pixelSize(), 18);
    EXPECT_TRUE(plate->clearBtn()->isHidden());
    // Every code that tapKeys is given in this fixture is within 0 to 12, so a missing key shows
    // up here by its code.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        ASSERT_TRUE(plate->keyWithCode(code)) << code;
    EXPECT_EQ(plate->keyWithCode(11), plate->balanceBtn());
    // The highlighted images the screen gives the keys.
    EXPECT_FALSE(plate->keyWithCode(5)->imageForState(StateHighlighted).isNull());
}

TEST_F(DialPlate, ThePlaceholderIsWholeAndANumberStopsBeforeTheClearButton)
{
    Label* line = plate->phoneNumberLab();
    // Drawn whole, at its own size: the text's width fits the line.
    const auto fits = [&] {
        // effectiveFont() is the font the text is drawn with, so a label that shrinks its text
        // could pass this width check. That is why the pixel size of 18 is checked separately for
        // the placeholder.
        return QFontMetricsF(line->effectiveFont()).horizontalAdvance(line->text()) <= line->frame().width();
    };
    // The steps build on each other: nothing typed, then "138", then three deletes back to the
    // placeholder, then "5". The line therefore has to switch layout in both directions, not just
    // once.
    const struct {
        QList<int> keys;  // typed (12: delete)
        bool placeholder;
    } steps[] = {{{}, true}, {{1, 3, 8}, false}, {{12, 12, 12}, true}, {{5}, false}};
    for (const auto& step : steps) {
        tapKeys(step.keys);
        SCOPED_TRACE(line->text().toStdString());
        // Stops at once if the plate is in the other state, because the branch below would then
        // measure the wrong text.
        ASSERT_EQ(plate->isInput(), !step.placeholder);
        if (step.placeholder) {
            EXPECT_EQ(line->effectiveFont().pixelSize(), 18);
            EXPECT_TRUE(fits()) << "the placeholder is cut";
        } else {
            // Needed only while a number is shown, as the clear button is hidden beside the
            // placeholder.
            EXPECT_LE(line->frame().right(), plate->clearBtn()->frame().left()) << "the number runs under the clear button";
        }
    }
}

// "138" loses two digits and stays in the input style as "1". Only the delete that removes the
// last digit brings back the placeholder and hides the clear button. The label is never left
// empty, so isInput() and not the label's text tells whether something is typed.
TEST_F(DialPlate, TypedDigitsShowInTheInputStyleAndDeletesTakeThemBack)
{
    tapKeys({1, 3, 8});
    EXPECT_EQ(label(), QStringLiteral("138"));
    EXPECT_TRUE(plate->isInput());
    EXPECT_EQ(plate->phoneNumberLab()->textColor(), QColor(Qt::black));
    EXPECT_EQ(plate->phoneNumberLab()->font().pixelSize(), 25);
    EXPECT_FALSE(plate->clearBtn()->isHidden());

    tapKeys({12, 12});
    EXPECT_EQ(label(), QStringLiteral("1"));
    EXPECT_FALSE(plate->clearBtn()->isHidden());
    tapKeys({12});
    EXPECT_FALSE(plate->isInput());
    EXPECT_EQ(label(), QStringLiteral("输入号码、姓名拼音或首字母"));
    EXPECT_TRUE(plate->clearBtn()->isHidden());
    EXPECT_EQ(recorder.events, (QStringList{"key:1", "key:3", "key:8", "key:12", "key:12", "key:12"}));
}

// A tap on delete is reported even when there is nothing to delete, unlike a long press, which
// stays silent in that state.
TEST_F(DialPlate, DeleteOnThePlaceholderStillReportsTheDeleteKey)
{
    tapKeys({12, 12});
    EXPECT_EQ(recorder.events, (QStringList{"key:12", "key:12"}));
    EXPECT_FALSE(plate->isInput());
    EXPECT_TRUE(plate->clearBtn()->isHidden());
}

TEST_F(DialPlate, TheAssistantKeyIsReportedWithoutTouchingTheNumber)
{
    tapKeys({4, 10});
    EXPECT_EQ(label(), QStringLiteral("4"));
    EXPECT_EQ(recorder.events, (QStringList{"key:4", "key:10"}));
}

TEST_F(DialPlate, LongPressOnDeleteClearsTheWholeNumberOnceAndNothingWhenEmpty)
{
    h.longPress(h.centreOf(plate->keyWithCode(12)), 800);
    EXPECT_TRUE(recorder.events.isEmpty());  // nothing typed: no callback, no delete

    tapKeys({5, 5, 5});
    // Drops the three digit events, so the exact comparison below covers the long press alone.
    recorder.events.clear();
    h.longPress(h.centreOf(plate->keyWithCode(12)), 800);
    EXPECT_EQ(recorder.events, QStringList{"long"});  // the press did not also delete one digit
    EXPECT_FALSE(plate->isInput());
    EXPECT_TRUE(plate->clearBtn()->isHidden());

    tapKeys({7});
    recorder.events.clear();
    // The clear button answers a long press in the same way as the delete key, with a single
    // "long".
    h.longPress(h.centreOf(plate->clearBtn()), 800);
    EXPECT_EQ(recorder.events, QStringList{"long"});
}

// Both calls empty the line, but only clearAllInput() calls the delegate, and only if something
// was typed. Swapping one for the other would either leave the owner uninformed or send it an
// extra callback.
TEST_F(DialPlate, ClearInputInfoIsSilentAndClearAllInputTellsTheOwner)
{
    tapKeys({9});
    recorder.events.clear();
    plate->clearInputInfo();
    EXPECT_FALSE(plate->isInput());
    EXPECT_TRUE(recorder.events.isEmpty());
    plate->clearAllInput();  // nothing typed any more
    EXPECT_TRUE(recorder.events.isEmpty());
    tapKeys({9});
    plate->clearAllInput();
    // Looks at the last event because the list also holds the "key:9" from the tap just before.
    EXPECT_EQ(recorder.events.last(), QStringLiteral("long"));
}

TEST_F(DialPlate, PastesOnlyNumbersAndReplacesWhatWasTyped)
{
    const struct {
        const char* clipboard;
        const char* label;    // null: nothing changes
        const char* pasted;
    } cases[] = {
        {"+86 138-1234-5678", "13812345678", "paste:13812345678:1"},
        {"013812345678", "13812345678", "paste:13812345678:1"},
        {"0086 13812345678", "13812345678", "paste:13812345678:1"},
        {"86123", "86123", "paste:86123:1"},
        {"01012345678", "01012345678", "paste:01012345678:1"},
        {"tel: 10086, please", "10086", "paste:10086:1"},
        {"no digits here", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // Each row starts again from "42", and the events are cleared after typing it. A pasted
        // number must replace these digits, giving "13812345678" and not "4213812345678", while a
        // clipboard without digits must leave "42" in place.
        plate->clearInputInfo();
        tapKeys({4, 2});
        recorder.events.clear();
        Pasteboard::setString(QString::fromUtf8(c.clipboard));
        plate->pasteNumber();
        if (!c.label) {
            EXPECT_EQ(label(), QStringLiteral("42"));
            EXPECT_TRUE(recorder.events.isEmpty());
            continue;
        }
        EXPECT_EQ(label(), QString::fromUtf8(c.label));
        EXPECT_TRUE(plate->isInput());
        // The exact list shows that a paste is one callback carrying the cleaned number, not the
        // clipboard's text, and that the pasted digits are not also reported as key presses.
        EXPECT_EQ(recorder.events, QStringList{QString::fromUtf8(c.pasted)});
    }
    // Pasting with nothing typed switches to the input style.
    plate->clearInputInfo();
    Pasteboard::setString(QStringLiteral("10010"));
    plate->pasteNumber();
    EXPECT_TRUE(plate->isInput());
    EXPECT_FALSE(plate->clearBtn()->isHidden());
    EXPECT_EQ(plate->phoneNumberLab()->font().pixelSize(), 25);
}

// With nothing typed the label still holds the placeholder, so copying the label's text without
// checking for input would overwrite the clipboard with it.
TEST_F(DialPlate, CopiesTheTypedNumberAndNothingWhenNothingIsTyped)
{
    Pasteboard::setString(QStringLiteral("before"));
    plate->copyNum();
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("before"));
    tapKeys({1, 0, 0, 8, 6});
    plate->copyNum();
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("10086"));
}

TEST_F(DialPlate, KeySoundFollowsTheSetting)
{
    // The test keeps its own reference to the installed player so that it can read and reset the
    // counter.
    auto counting = std::make_shared<CountingSoundPlayer>();
    SoundPlayer::install(counting);
    // An unset flag and "0" are silent, while "1" counts both as a string and as an integer. The
    // three sounds come from the three taps below, so the assistant and delete keys sound like a
    // digit does.
    const struct {
        QVariant flag;
        int sounds;
    } cases[] = {{QVariant(), 0}, {QVariant(QStringLiteral("0")), 0}, {QVariant(QStringLiteral("1")), 3}, {QVariant(1), 3}};
    for (const auto& c : cases) {
        counting->systemSounds = 0;
        // Changed while the plate is already on screen: the new value has to take effect on the
        // next tap without rebuilding the plate.
        settings::dialSoundFlag.setValue(c.flag);
        tapKeys({1, 10, 12});
        EXPECT_EQ(counting->systemSounds, c.sounds) << c.flag.toString().toStdString();
    }
}

TEST_F(DialPlate, LongPressOnTheNumberOpensOneEditMenuWithCopyAndPaste)
{
    tapKeys({1, 2, 3});
    const QPointF onLabel = h.centreOf(plate->phoneNumberLab());
    h.longPress(onLabel, 800);
    EditMenu& menu = EditMenu::shared();
    ASSERT_TRUE(menu.isMenuVisible());
    ASSERT_EQ(menu.menuItems().size(), 2);
    EXPECT_EQ(menu.menuItems()[0].title, QStringLiteral("复制"));
    EXPECT_EQ(menu.menuItems()[1].title, QStringLiteral("粘贴"));
    QWidget* first = menu.menuView();
    // Calls the handler directly while the menu is open, as a second long press would. The same
    // view pointer and a single overlay show that the open menu is kept.
    plate->longClickedToPaste(*plate->phoneNumberLab()->findChild<GestureRecognizer*>());
    EXPECT_EQ(menu.menuView(), first);  // not stacked, not rebuilt
    EXPECT_EQ(h.window().overlays().size(), 1);

    Pasteboard::setString(QStringLiteral("13800138000"));
    const QList<Button*> items = menu.menuView()->findChildren<Button*>();
    // Guards the index below, where the second button is taken to be the second menu item, paste.
    ASSERT_EQ(items.size(), 2);
    h.tap(items[1]);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(label(), QStringLiteral("13800138000"));
}

TEST_F(DialPlate, TheDesktopKeyboardWorksOnThePlate)
{
    // Key events go to the widget with focus, so the plate needs it before the first key is sent.
    plate->setFocus();
    h.settle();
    h.key(Qt::Key_1);
    h.key(Qt::Key_3);
    h.key(Qt::Key_9);
    EXPECT_EQ(label(), QStringLiteral("139"));
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(label(), QStringLiteral("13"));
    h.key(Qt::Key_NumberSign);  // the key at "#": delete
    EXPECT_EQ(label(), QStringLiteral("1"));
    h.key(Qt::Key_Asterisk);    // the key at "*": the assistant key
    h.key(Qt::Key_Return);
    // Backspace and "#" both arrive as code 12 and "*" as code 10, so the delegate can't tell the
    // keyboard from a tap. Return has its own callback and no key code.
    EXPECT_EQ(recorder.events,
              (QStringList{"key:1", "key:3", "key:9", "key:12", "key:12", "key:10", "return"}));
    h.key(Qt::Key_8);
    // Shift with Backspace clears the whole line and is reported like a long press, where plain
    // Backspace takes one digit.
    h.key(Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_FALSE(plate->isInput());
    EXPECT_EQ(recorder.events.last(), QStringLiteral("long"));

    Pasteboard::setString(QStringLiteral("+86 139 1234 5678"));
    h.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(label(), QStringLiteral("13912345678"));
    // Empties the clipboard first, so the number found there afterwards can only have come from
    // the copy and not from the text pasted above.
    Pasteboard::setString(QString());
    h.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("13912345678"));
}

TEST_F(DialPlate, KeysGoToAnAlertOverThePlateNotToThePlate)
{
    plate->setFocus();
    tapKeys({1});
    auto* alert = new AlertView(QString(), QStringLiteral("x"), nullptr, QStringLiteral("me_know"));
    alert->show();
    h.settle();
    // Focus is put back on the plate while the alert is up, so the next keys would reach it if the
    // alert did not take them. The "2" must not join the "1" already typed, and Return must close
    // the alert without being reported by the plate.
    plate->setFocus();
    h.key(Qt::Key_2);
    h.key(Qt::Key_Return);  // presses the alert's button
    // Lets the alert's closing animation end before the list of visible alerts is checked.
    h.finishAnimations();
    EXPECT_EQ(label(), QStringLiteral("1"));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("return")));
}

TEST_F(DialPlate, TheBalanceKeyBesideTheNumberReportsItsCodeAndTypesNothing)
{
    ASSERT_TRUE(plate->balanceBtn());
    // Beside the number, never over it.
    EXPECT_LE(plate->balanceBtn()->geometry().right(), plate->phoneNumberLab()->geometry().left());
    EXPECT_FALSE(plate->balanceBtn()->imageForState(StateNormal).isNull());
    // Pressed once on the placeholder and once after a "5", since the key must neither start input
    // nor add to it.
    tapKeys({11});
    EXPECT_EQ(recorder.events, QStringList{"key:11"});
    EXPECT_FALSE(plate->isInput());
    tapKeys({5, 11});
    EXPECT_EQ(label(), QStringLiteral("5"));
    // The recorder is not cleared in between, so the first "key:11" is still at the head of the
    // list.
    EXPECT_EQ(recorder.events, (QStringList{"key:11", "key:5", "key:11"}));
}
