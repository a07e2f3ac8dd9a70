// Typing, input methods, pasting and the delegate that may refuse a change.
#include "support/UiHarness.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Types, composes and pastes into a field in a harness window, and checks both the text that
// results and what the delegate was asked on the way. LimitDelegate logs the edits put to it as
// Edit values, whose defaulted comparison lets a test match a whole list at once. addField taps
// the field to give it the focus, which keys and input method text need.
struct Edit {
    int location, length;
    QString replacement;
    bool operator==(const Edit&) const = default;
};

// The password field's rule: no more characters once it holds more than 15.
class LimitDelegate : public TextFieldDelegate {
public:
    // Filled before the answer is given, so refused edits are logged as well.
    QList<Edit> asked;
    int returns = 0, began = 0, ended = 0;
    bool shouldChangeCharactersInRange(TextField* f, int location, int length, const QString& replacement) override
    {
        asked.append({location, length, replacement});
        // Looks at the text as it stands, not as it would become: at 15 characters one more edit
        // of any length passes, at 16 none does.
        return f->text().size() <= 15;
    }
    bool textFieldShouldReturn(TextField*) override
    {
        ++returns;
        return true;
    }
    void textFieldDidBeginEditing(TextField*) override { ++began; }
    void textFieldDidEndEditing(TextField*) override { ++ended; }
};

TextField* addField(UiHarness& h, TextFieldDelegate* d)
{
    auto* f = new TextField(QRectF(20, 100, 280, 30));
    f->setBorderStyle(BorderStyle::RoundedRect);
    f->setDelegate(d);
    h.window().addSubview(f);
    h.tap(f);
    return f;
}

} // namespace

TEST(TextField, TypedTextReachesTheFieldThroughTheDelegate)
{
    UiHarness h;
    LimitDelegate d;
    TextField* f = addField(h, &d);
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_EQ(d.began, 1);
    h.type("138");
    EXPECT_EQ(f->text(), QStringLiteral("138"));
    // The location is the caret before the edit, and length 0 means that nothing is replaced.
    EXPECT_EQ(d.asked, (QList<Edit>{{0, 0, "1"}, {1, 0, "3"}, {2, 0, "8"}}));
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(f->text(), QStringLiteral("13"));
    // Backspace arrives as the one character at 2 replaced by nothing.
    EXPECT_EQ(d.asked.last(), (Edit{2, 1, ""}));
}

TEST(TextField, InputMethodTextReachesTheField)
{
    UiHarness h;
    LimitDelegate d;
    TextField* f = addField(h, &d);
    h.type("ab");
    h.inputMethodPreedit("zhong'wen");
    EXPECT_EQ(f->text(), QStringLiteral("ab"));  // pre-edit text is not the field's yet
    h.inputMethodCommit(QStringLiteral("中文"));
    EXPECT_EQ(f->text(), QStringLiteral("ab中文"));
    // A commit is one edit with both characters, not one for each.
    EXPECT_EQ(d.asked.last(), (Edit{2, 0, QStringLiteral("中文")}));
}

TEST(TextField, TheDelegateRefusesTypedAndCommittedTextButNotAnEarlierPaste)
{
    UiHarness h;
    LimitDelegate d;
    TextField* f = addField(h, &d);
    h.type("1234567890123456");  // 16 by typing
    EXPECT_EQ(f->text().size(), 16);
    h.type("7");
    EXPECT_EQ(f->text(), QStringLiteral("1234567890123456"));  // the seventeenth is refused
    h.inputMethodCommit(QStringLiteral("字"));
    EXPECT_EQ(f->text().size(), 16);

    // With 15 or fewer a paste goes in whole.
    f->setText("123456789012345");
    QApplication::clipboard()->setText("abcdefghij");
    // Puts the caret at the end, so the paste is asked for at 15.
    f->setCursorPosition(15);
    h.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("123456789012345abcdefghij"));
    EXPECT_EQ(d.asked.last(), (Edit{15, 0, "abcdefghij"}));
    // Now over the limit: another paste is refused.
    h.key(Qt::Key_V, Qt::ControlModifier);
    // Still 15 + 10 characters.
    EXPECT_EQ(f->text().size(), 25);
}

TEST(TextField, ReturnAsksTheDelegateAndSendsTheExitAction)
{
    UiHarness h;
    LimitDelegate d;
    TextField* f = addField(h, &d);
    int exits = 0;
    f->addTarget(ControlEvent::EditingDidEndOnExit, [&](QWidget*) { ++exits; });
    h.type("12");
    h.key(Qt::Key_Return);
    EXPECT_EQ(d.returns, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(f->text(), QStringLiteral("12"));  // no line break
    EXPECT_TRUE(f->resignFirstResponder());
    // One end of editing in total, counted over both Return and the explicit resign.
    EXPECT_EQ(d.ended, 1);
}

TEST(TextField, SecureEntryHidesTheText)
{
    UiHarness h;
    // No delegate here, so the typing must go through with nobody to ask.
    TextField* f = addField(h, nullptr);
    f->setSecureTextEntry(true);
    f->setTextColor(Qt::black);
    h.type("secret");
    EXPECT_EQ(f->text(), QStringLiteral("secret"));
    // One shown character for each typed one: the length stays visible, the text does not.
    EXPECT_EQ(f->displayText().size(), 6);
    EXPECT_NE(f->displayText(), QStringLiteral("secret"));
}
