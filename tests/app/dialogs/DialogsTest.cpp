// The client's dialogs, tips and date chooser.
#include "app/dialogs/CustomAlertAnimation.h"
#include "app/dialogs/CustomAlertView.h"
#include "app/dialogs/CustomPointView.h"
#include "app/dialogs/CustomTipsView.h"
#include "app/views/DialExplainItemView.h"
#include "app/views/PavoAttributedLabel.h"
#include "app/views/MoreCellView.h"
#include "app/dialogs/PavoTipsView.h"
#include "app/dialogs/QmDateChooseView.h"
#include "platform/Analytics.h"
#include "support/UiHarness.h"
#include "ui/ActivityIndicator.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Views that leave delete themselves later; let that happen now.
void flushDeletes(UiHarness& h)
{
    h.settle();
    // A null receiver addresses all objects. Qt holds deleteLater requests back until control
    // returns to an event loop, which does not happen inside a test body, so they are sent here by
    // type. Only after this do the QPointers of views that have gone read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keeps the presses in order in one list, so a test can check their sequence as well as their
// number. It only logs and does not close the dialog, which is why a test can tap a second button
// after the first.
struct Presses : CustomAlertViewDelegate {
    QStringList log;
    void leftBtnPressedWithinalertView(CustomAlertView*) override { log << "left"; }
    void rightBtnPressedWithinalertView(CustomAlertView*) override { log << "right"; }
    void centerBtnPressedWithinalertView(CustomAlertView*) override { log << "center"; }
};
} // namespace

TEST(CustomAlertView, EachTypeHasItsBoxFrame)
{
    UiHarness h;
    const QSizeF bg = Image::named("AlertView_background.png").size();
    // Types 1 and 4 are expected to take the picture's size, centred. With an empty size those
    // rows would compare against a box of no size at the middle of the screen, so the test stops
    // here if the picture can't be loaded.
    ASSERT_FALSE(bg.isEmpty());
    // Type 5 has a fixed 280 by 180 box whose top follows the screen height: 100 on 480 points,
    // and 100 + (568 - 480) / 2 = 144 on 568. The other two types listed are centred from the
    // background picture.
    struct Case {
        int type;
        QSizeF screen;
        QRectF frame;
    } cases[] = {
        {5, {320, 480}, {20, 100, 280, 180}},
        {5, {320, 568}, {20, 144, 280, 180}},
        {1, {320, 480}, {(320 - bg.width()) / 2, (480 - bg.height()) / 2, bg.width(), bg.height()}},
        {4, {320, 568}, {(320 - bg.width()) / 2, (568 - bg.height()) / 2, bg.width(), bg.height()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomAlertView::alertBoundsForType(c.type, c.screen), c.frame) << c.type;

    // The frames are already right after construction, without show(), so the dialogs in this test
    // are not put on the window.
    QPointer<CustomAlertView> login = CustomAlertView::initLoginWithDelegate(nullptr, "10086", "check", "OK");
    EXPECT_EQ(login->alertView()->frame(), QRectF(20, 100, 280, 180));
    EXPECT_EQ(login->frame(), QRectF(0, 0, 320, 480));
    QPointer<CustomAlertView> two = CustomAlertView::initWithTitle("t", "m", "OK", "No", nullptr);
    EXPECT_EQ(two->alertViewType(), 1);
    EXPECT_EQ(two->rightButton()->frame().topLeft(), QPointF(155, 85));
    EXPECT_EQ(two->leftButton()->frame().topLeft(), QPointF(20, 85));
    EXPECT_EQ(two->contentLabel()->frame(), QRectF(20, 40, 260, 40));
    QPointer<CustomAlertView> sized = CustomAlertView::initWithTitle("t", "m", "OK", "No", nullptr, 13);
    // Passing a font size also moves the message up by 10 points, from 40 to 30; its width and
    // height stay the same.
    EXPECT_EQ(sized->contentLabel()->frame(), QRectF(20, 30, 260, 40));
    EXPECT_EQ(sized->contentLabel()->font().pixelSize(), 13);
    QPointer<CustomAlertView> one = CustomAlertView::initWithTitle("t", "m", "OK");
    // With no second title there is one wide centre button, on the same row (y 85) as the pair in
    // the two-button dialog.
    EXPECT_EQ(one->centerButton()->frame(), QRectF(27, 85, 249, 43));
    QPointer<CustomAlertView> progress = CustomAlertView::initProgressAlertViewWithTitle("t", "wait", "Stop", nullptr);
    ASSERT_NE(progress->indicator(), nullptr);
    EXPECT_TRUE(progress->indicator()->isAnimating());
    EXPECT_EQ(progress->indicator()->frame(), QRectF(80, 45, 30, 30));
    // None of these was shown or hidden, so the removal that normally ends in a dialog's deletion
    // does not run; the test has to delete them itself.
    for (CustomAlertView* a : {login.data(), two.data(), sized.data(), one.data(), progress.data()})
        delete a;
}

TEST(CustomAlertView, AppearsWithAFadeAndABounceAndLeavesAfter200Ms)
{
    UiHarness h;
    Presses presses;
    QPointer<CustomAlertView> a = CustomAlertView::initWithTitle("Title", "Message", "OK", "Cancel", &presses);
    a->show();
    EXPECT_EQ(a->superview(), &h.window());
    EXPECT_TRUE(Animator::shared().runningNames().contains("fadeIn"));
    // 400 ms is long enough for both the fade and the bounce. The backdrop ends at 0.6, so the
    // window still shows through, and the box must end on the identity transform rather than on a
    // leftover scale.
    h.advance(400);
    EXPECT_NEAR(a->backgroundView()->alpha(), 0.6, 1e-9);
    EXPECT_TRUE(a->alertView()->transform().isIdentity());

    h.tap(a->rightButton());
    h.tap(a->leftButton());
    EXPECT_EQ(presses.log, (QStringList{"right", "left"}));  // the delegate closes it itself
    ASSERT_TRUE(a);
    a->hideAlertView();
    // Closing has two stages: the box is hidden at once, while the dialog itself stays on the
    // window for 200 ms more. The steps of 199 and 2 ms stand on either side of that moment, at
    // 199 and 201.
    EXPECT_TRUE(a->alertView()->isHidden());
    h.advance(199);
    EXPECT_TRUE(a && a->superview());
    h.advance(2);
    flushDeletes(h);
    EXPECT_FALSE(a);
}

TEST(CustomAlertView, WithoutADelegateTheButtonsCloseTheDialog)
{
    UiHarness h;
    // This compiles only because the delegate's methods have default bodies. Those defaults must
    // lead to the same result as having no delegate at all: the dialog closes itself. A delegate
    // that does override a press takes over the closing.
    struct Silent : CustomAlertViewDelegate {} silent;  // answers none of the presses
    // The casts give both entries one type; a bare nullptr and a Silent pointer would leave the
    // list's element type impossible to deduce.
    for (CustomAlertViewDelegate* d : {static_cast<CustomAlertViewDelegate*>(nullptr), static_cast<CustomAlertViewDelegate*>(&silent)}) {
        QPointer<CustomAlertView> a = CustomAlertView::initWithTitle("t", "m", "OK", "Cancel", d);
        a->show();
        h.finishAnimations();
        h.tap(a->leftButton());
        // 250 ms goes past the 200 ms a dialog stays on the window after it is closed;
        // flushDeletes can then finish the deletion.
        h.advance(250);
        flushDeletes(h);
        EXPECT_FALSE(a);
    }
    QPointer<CustomAlertView> one = CustomAlertView::initWithTitle("t", "m", "OK");
    one->show();
    h.finishAnimations();
    // Escape has to close the one-button dialog too, by the same delayed route as a tap.
    h.key(Qt::Key_Escape);
    h.advance(250);
    flushDeletes(h);
    EXPECT_FALSE(one);
}

TEST(CustomAlertView, ThePasswordFieldRefusesThe17thTypedCharacterButTakesAPasteUpTo15)
{
    UiHarness h;
    Presses presses;
    QPointer<CustomAlertView> a = CustomAlertView::initLoginWithDelegate(&presses, "10086", "Check", "OK");
    a->show();
    h.finishAnimations();
    TextField* field = a->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->tag(), 1001);
    EXPECT_TRUE(field->isSecureTextEntry());
    // The field has the focus as soon as the dialog is up, so the keys typed below reach it
    // without a tap.
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->frame(), QRectF(120, 90, 100, 25));
    EXPECT_EQ(a->leftButton()->currentTitle(), QStringLiteral("取消"));
    EXPECT_EQ(a->rightButton()->currentTitle(), QStringLiteral("OK"));
    EXPECT_EQ(a->titleLabel()->text(), QStringLiteral("Check"));

    h.type("1234567890123456");  // 16 characters: the 16th goes in, the field held 15
    EXPECT_EQ(field->text().size(), 16);
    h.type("7");
    EXPECT_EQ(field->text().size(), 16);
    h.key(Qt::Key_Backspace);  // deleting always works
    EXPECT_EQ(field->text().size(), 15);

    field->clear();
    // The limit looks at what the field holds before the insertion and not at the result: 14 held
    // is under 16, so the six pasted characters all go in and the field ends at 20. Nothing is cut
    // off.
    h.type("12345678901234");  // 14
    QApplication::clipboard()->setText("abcdef");
    h.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("12345678901234abcdef"));
    h.key(Qt::Key_V, Qt::ControlModifier);  // now it holds 20: refused
    EXPECT_EQ(field->text().size(), 20);

    // The rule without any keys: an insertion is accepted while fewer than 16 characters are held,
    // whatever its length, so 15 + 8 passes and 16 + 1 does not. An empty insertion is a deletion
    // and passes even at 16; without that exception a full field could not be corrected.
    struct Case {
        int held;
        const char* adding;
        bool ok;
    } cases[] = {{15, "x", true}, {16, "x", false}, {15, "abcdefgh", true}, {16, "", true}, {0, "x", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CustomAlertView::passwordFieldAccepts(QString(c.held, 'a'), c.adding), c.ok) << c.held << c.adding;

    // Return presses the right button and inserts nothing.
    const QString before = field->text();
    h.key(Qt::Key_Return);
    // The whole log is compared, so this also shows that none of the typing, pasting or deleting
    // above counted as a press.
    EXPECT_EQ(presses.log, QStringList{"right"});
    EXPECT_EQ(field->text(), before);
    // The delegate only logged the press, so the dialog is still open and is deleted by hand.
    delete a.data();
}

// The password check's buttons, tapped: each reaches the delegate (the dialog outlives the
// layout it was built from).
TEST(CustomAlertView, ThePasswordChecksButtonsReachTheDelegateWhenTapped)
{
    UiHarness h;
    Presses presses;
    // The delegate must stay alive as long as the dialog can be tapped; here it is declared first
    // and the dialog is deleted before the test ends.
    QPointer<CustomAlertView> a = CustomAlertView::initLoginWithDelegate(&presses, "10086", "Check", "OK");
    a->show();
    h.finishAnimations();
    h.tap(a->rightButton());
    h.tap(a->leftButton());
    EXPECT_EQ(presses.log, (QStringList{"right", "left"}));
    delete a.data();
}

TEST(CustomAlertView, TheTextInputKeepsTheFirstNineCharacters)
{
    UiHarness h;
    QPointer<CustomAlertView> a = CustomAlertView::initTextFieldWithTitle("Name", "up to nine", "OK", "Cancel", nullptr);
    a->show();
    h.finishAnimations();
    TextField* field = a->textField();
    EXPECT_EQ(field->placeholder(), QStringLiteral("up to nine"));
    EXPECT_EQ(field->frame(), QRectF(21, 45, 260, 30));
    // The key events go to the field with the focus, so the test gives it the focus before
    // pasting.
    field->becomeFirstResponder();
    QApplication::clipboard()->setText("0123456789abc");
    // Thirteen characters are pasted and the first nine stay. This differs from the password
    // field, which takes or refuses an insertion whole: here the text goes in and is then cut to
    // length.
    h.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("012345678"));
    // With nine characters held, the new one would be the tenth and is the one dropped; the
    // earlier text is not pushed out.
    h.type("x");
    EXPECT_EQ(field->text(), QStringLiteral("012345678"));
    delete a.data();
}

TEST(CustomAlertAnimation, BouncesInThreeStepsAndTellsTheDelegate)
{
    UiHarness h;
    View v(QRectF(10, 10, 100, 100));
    viewOf(&h.window())->addSubview(&v);
    // Both ends of the animation go into one list, so the final check also proves that the
    // appearance was reported before the dismissal.
    struct Listener : CustomAlertAnimationDelegate {
        QStringList log;
        void showCustomizedAlertAnimationIsOverWithView(QWidget*) override { log << "shown"; }
        void dismissCustonmizedAlertAnimationIsOverWithView(QWidget*) override { log << "dismissed"; }
    } listener;
    auto anim = CustomAlertAnimation::customizedAlertAnimationWithView(&v);
    anim->setDelegate(&listener);
    anim->showAlertAnimation();
    // The view is already at 1.1 when the call returns, before any time has passed. The scale then
    // goes to 0.9 and back to 1, with the 160 ms advances below sampling it after each change.
    EXPECT_NEAR(v.transform().sx, 1.1, 1e-9);
    h.advance(160);
    EXPECT_NEAR(v.transform().sx, 0.9, 1e-9);
    EXPECT_TRUE(listener.log.isEmpty());
    h.advance(160);
    EXPECT_EQ(listener.log, QStringList{"shown"});  // as the last step starts
    h.advance(160);
    EXPECT_TRUE(v.transform().isIdentity());
    // The way out is a single stage: one 160 ms advance is enough to reach alpha 0 and to have the
    // delegate told.
    anim->dismissAlertAnimation();
    h.advance(160);
    EXPECT_EQ(v.alpha(), 0);
    EXPECT_EQ(listener.log, (QStringList{"shown", "dismissed"}));
    // The view lives on the stack, so it is taken off the window before the locals are destroyed.
    v.removeFromSuperview();
}

TEST(PavoTipsView, PanelHeightIs62PlusTitleMessageAnd52PerButton)
{
    UiHarness h;
    // No button, one and three give panel heights of 62, 114 and 218. The texts are empty, so that
    // only the fixed part and the 52 points per button are counted.
    for (int n : {0, 1, 3}) {
        QList<PavoTipsButton> buttons;
        for (int i = 0; i < n; ++i)
            buttons.append(PavoTipsButton::titled(QStringLiteral("b%1").arg(i)));
        auto* tips = new PavoTipsView(QString(), QString(), 0, nullptr, buttons);
        EXPECT_EQ(tips->tipsView()->frame(), QRectF(24, 100, 272, 62 + 52 * n)) << n;
        // After construction the index equals the number of buttons added.
        EXPECT_EQ(tips->index(), n);
        if (n == 3) {
            // Button tags count from 100001, so the third has 100003. The lookup returns a general
            // view, and the cast gives null if the view with that tag is not a Button.
            auto* third = dynamic_cast<Button*>(tips->tipsView()->viewWithTag(100003));
            ASSERT_NE(third, nullptr);
            // The third button starts at 30 + 22 + 104 = 156 and ends at 196, which leaves 22
            // points to the panel's foot at 218.
            EXPECT_EQ(third->frame(), QRectF(23.5, 30 + 22 + 52 * 2, 225, 40));
        }
        delete tips;
    }
    auto* titled = new PavoTipsView("Title", QString(), 0, nullptr, {});
    // A title adds 30 points to the empty panel: 62 + 30 = 92.
    EXPECT_EQ(titled->tipsView()->frame().height(), 62 + 30);
    delete titled;
}

TEST(PavoTipsView, AButtonClosesTheSecondWindowAndReportsItsIndex)
{
    UiHarness h;
    auto analytics = std::make_shared<RecordingAnalytics>();
    // The recorder has to be in place before show(), because showing is what reports the event.
    Analytics::install(analytics);
    struct Listener : PavoTipsViewDelegate {
        QList<int> indexes;
        void pavoTipsView(PavoTipsView*, int index) override { indexes << index; }
    } listener;
    QPointer<PavoTipsView> tips = new PavoTipsView("Tip", "Call now or later", 1, &listener,
                                                   {PavoTipsButton::titled("Now"), PavoTipsButton::titled("Later")});
    tips->show();
    EXPECT_EQ(analytics->events(), QStringList{"ThirtyMinuets_show_qq_tips"});
    // The tips view is a window of its own that covers the main one and takes the key role. It has
    // to give that role back when it goes, as checked after the tap.
    EXPECT_EQ(Window::keyWindow(), tips.data());
    EXPECT_EQ(tips->frame(), h.window().bounds());
    h.finishAnimations();
    // Tag 100002 is the second button, and the delegate is given 2: the reported indexes count
    // from 1, not from 0.
    h.tap(tips->tipsView()->viewWithTag(100002));
    EXPECT_EQ(tips->clickIndex(), 2);
    h.finishAnimations();
    flushDeletes(h);
    EXPECT_FALSE(tips);
    EXPECT_EQ(listener.indexes, QList<int>{2});
    EXPECT_EQ(Window::keyWindow(), &h.window());

    QPointer<PavoTipsView> quiet = new PavoTipsView("Tip", QString(), 0, &listener, {});
    quiet->show();
    // Closing from code leaves no clicked button to report. The listener is shared with the first
    // half, so its list must still hold just the earlier 2.
    quiet->dismiss();
    h.finishAnimations();
    flushDeletes(h);
    EXPECT_FALSE(quiet);
    EXPECT_EQ(listener.indexes, QList<int>{2});  // no button: not told
    // The analytics object is global to the process; removing the recorder keeps this test's
    // events out of the tests that follow.
    Analytics::install(nullptr);

    // 0, 1 and 2 map to left, centre and right, and both 3 and 4 to fill. A number outside the
    // table, such as 9, falls back to the centre.
    struct Case {
        int alignment;
        HorizontalAlignment content;
    } cases[] = {{0, HorizontalAlignment::Left}, {1, HorizontalAlignment::Center}, {2, HorizontalAlignment::Right},
                 {3, HorizontalAlignment::Fill}, {4, HorizontalAlignment::Fill}, {9, HorizontalAlignment::Center}};
    for (const Case& c : cases)
        EXPECT_EQ(PavoTipsView::contentHorizontalAlignmentFromTextAlignment(c.alignment), c.content) << c.alignment;
}

TEST(QmDateChooseView, TheWheelsRowsStandWholeBelowTheToolbar)
{
    // The check-in reminder's chooser: no row of a wheel slides under the toolbar or out at
    // the foot; the rows shown keep the one chosen in the middle.
    UiHarness h;
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        QPointer<QmDateChooseView> chooser = new QmDateChooseView(QRectF(0, 230, 320, 250), type, nullptr);
        viewOf(&h.window())->addSubview(chooser);
        chooser->show();
        h.finishAnimations();
        chooser->setDate(QDateTime(QDate(2026, 3, 4), QTime(7, 30)));
        // The toolbar, the picker and its rows are measured in different widgets. Each rectangle
        // is shifted by its widget's origin in the window, so that they can be compared in one
        // coordinate system.
        auto inWindow = [&](QWidget* v, const QRectF& r) { return r.translated(v->mapTo(&h.window(), QPoint(0, 0))); };
        DatePicker* picker = chooser->datePicker();
        const QRectF bar = inWindow(chooser, QRectF(0, 0, 320, QmDateChooseView::kBarHeight));
        const QRectF shown = inWindow(picker, picker->rect());
        for (int w = 0; w < picker->wheelCount(); ++w) {
            const auto rows = picker->shownRows(w);
            // Without this the row checks below would have nothing to look at in an empty wheel.
            // Three is the least that shows the chosen row with a neighbour above and below.
            ASSERT_GE(rows.size(), 3u) << "the chosen row and one either side";
            bool chosen = false;
            for (const DatePicker::ShownRow& row : rows) {
                const QRectF r = inWindow(picker, row.frame);
                // QRectF does not count touching edges as an intersection, so a row that starts
                // exactly where the toolbar ends is accepted.
                EXPECT_FALSE(r.intersects(bar)) << "row " << row.row << " under the toolbar at " << r.top();
                EXPECT_TRUE(shown.contains(r)) << "row " << row.row << " cut at " << r.top() << ".." << r.bottom();
                // Being the selected row is not enough: its middle must also lie within one point
                // of the picker's middle. The flag gathers over the whole wheel because the chosen
                // row can be anywhere in the list.
                chosen |= row.row == picker->selectedRow(w) && std::abs(r.center().y() - shown.center().y()) < 1;
            }
            EXPECT_TRUE(chosen) << "the chosen row is not in the middle";
        }
        // The chooser is closed and its deletion carried out before the next type is tried, so
        // that two choosers do not lie on the window together.
        chooser->cancelChoose();
        h.finishAnimations();
        flushDeletes(h);
    }
}

TEST(QmDateChooseView, DoneHandsOverTheDateAndTheFormatOfItsTypeCancelNothing)
{
    UiHarness h;
    struct Listener : QmDateChooseDelegate {
        QStringList formats;
        QDateTime date;
        void dateChooser(QmDateChooseView*, const QDateTime& d, const QString& f) override
        {
            formats << f;
            date = d;
        }
    } listener;
    // Type 0 picks a time to the minute; the other listed types use steps of ten minutes. The
    // unknown type 7 behaves like type 2, so an unexpected value still gives the full date and
    // time.
    struct Case {
        int type;
        const char* format;
        int interval;
    } cases[] = {{0, "kk:mm", 1}, {1, "yyyy-MM-dd", 10}, {2, "yyyy-MM-dd HH:mm:ss", 10}, {7, "yyyy-MM-dd HH:mm:ss", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        listener.formats.clear();
        QPointer<QmDateChooseView> chooser = new QmDateChooseView(QRectF(0, 230, 320, 250), c.type, &listener);
        viewOf(&h.window())->addSubview(chooser);
        // The picker takes what is left below the top 30 points: 30 + 220 = 250, the chooser's
        // full height.
        EXPECT_EQ(chooser->datePicker()->frame(), QRectF(0, 30, 320, 220));
        EXPECT_EQ(chooser->datePicker()->minuteInterval(), c.interval);
        chooser->show();
        h.finishAnimations();
        EXPECT_EQ(chooser->frame(), QRectF(0, 230, 320, 250));
        // Half past fits both minute steps, 1 and 10, so the same moment serves all the rows.
        const QDateTime when(QDate(2026, 3, 4), QTime(7, 30));
        chooser->setDate(when);
        h.tap(chooser->doneButton());
        // The list was cleared at the start of the round, so this also proves that one tap on Done
        // reports once.
        EXPECT_EQ(listener.formats, QStringList{c.format});
        h.advance(1);  // the empty animation ends at the next turn
        flushDeletes(h);
        EXPECT_FALSE(chooser);
    }
    // Emptied before the cancel case, so that whatever the cancel button reports would show up in
    // the list.
    listener.formats.clear();
    QPointer<QmDateChooseView> chooser = new QmDateChooseView(QRectF(0, 230, 320, 250), 1, &listener);
    viewOf(&h.window())->addSubview(chooser);
    chooser->show();
    h.finishAnimations();
    h.tap(chooser->cancelButton());
    // Closing does not slide: the chooser stays where it stands until its empty animation
    // ends, then goes.
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->frame(), QRectF(0, 230, 320, 250));
    EXPECT_FALSE(Animator::shared().runningNames().contains("dismissDateChoose")) << "nothing to animate";
    h.advance(1);
    flushDeletes(h);
    EXPECT_TRUE(listener.formats.isEmpty());
    EXPECT_FALSE(chooser);
}

TEST(CustomPointView, TheButtonRemovesTheOverlayThenTellsTheDelegate)
{
    UiHarness h;
    struct Listener : CustomPointViewDelegate {
        int calls = 0;
        // Starts as true, so the check after the tap can only succeed if the delegate was really
        // called and found the overlay already gone from its parent.
        bool wasOnWindow = true;
        QPointer<CustomPointView> view;
        void dismissCustomPointView() override
        {
            ++calls;
            wasOnWindow = view && view->superview();
        }
    } listener;
    QPointer<CustomPointView> tip = new CustomPointView(h.window().bounds());
    // The listener looks at the overlay during the call, so it needs the pointer before the tap. A
    // QPointer is used because the overlay deletes itself after leaving.
    listener.view = tip;
    tip->setDelegate(&listener);
    EXPECT_EQ(tip->tipView()->frame(), QRectF(28, 120, 264, 240));
    EXPECT_EQ(tip->tipTitle()->frame(), QRectF(0, 5, 264, 30));
    EXPECT_EQ(tip->tipLable()->frame(), QRectF(20, 60, 224, 100));
    EXPECT_EQ(tip->backButton()->frame(), QRectF(45, 180, 178, 40));
    viewOf(&h.window())->addSubview(tip);
    h.tap(tip->backButton());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(listener.wasOnWindow);
    flushDeletes(h);
    EXPECT_FALSE(tip);
}

TEST(DialExplainItemView, CardsHaveTheirPartsAndReportTaps)
{
    UiHarness h;
    struct Listener : DialExplanItemDelegate {
        QList<int> taps;
        void dialExplanItem(DialExplainItemView*, int index) override { taps << index; }
    } listener;
    DialExplainItemView content(QRectF(6, 4, 308, 187), "A notice text", &listener);
    // The background is inset by half a point on either side: 308 - 1 = 307.
    EXPECT_EQ(content.explanBgView()->frame(), QRectF(0.5, 0, 307, 187));
    // The accessor's type does not tell which label was made; the cast proves it is the one with
    // settable character and line spacing, and the test stops if it is not.
    auto* spaced = dynamic_cast<PavoAttributedLabel*>(content.explanContentLab());
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->characterSpacing(), 1);
    EXPECT_EQ(spaced->lineSpacing(), 2);
    EXPECT_EQ(spaced->frame().x(), 40);
    EXPECT_EQ(spaced->frame().width(), 308 - 80);  // 40 points clear on either side
    EXPECT_EQ(content.transferControl()->tag(), 100);

    DialExplainItemView none(QRectF(0, 0, 296, 175), "T", "C", "", "", &listener);
    // An empty button title means that no button is made, rather than a blank one that could still
    // be tapped.
    EXPECT_EQ(none.viewWithTag(101), nullptr);
    EXPECT_EQ(none.viewWithTag(102), nullptr);
    // The last title alone belongs to the button tagged 101. Leaving the one before it empty drops
    // 102 without moving or renumbering the other.
    DialExplainItemView second(QRectF(0, 0, 296, 175), "Two\nlines", "C", "", "Try", &listener);
    EXPECT_EQ(second.viewWithTag(102), nullptr);
    ASSERT_NE(second.viewWithTag(101), nullptr);
    EXPECT_EQ(viewOf(second.viewWithTag(101))->frame(), QRectF(40, 175 - 51, 84, 33));
    // This form of the card joins a title's lines with nothing in between. The form with columns,
    // further down, uses the same line break as the separator between its title and its info text.
    EXPECT_EQ(second.explanTitleLab()->text(), QStringLiteral("Twolines"));

    DialExplainItemView columns(QRectF(0, 0, 300, 120), "Big\nsmall one", "desc", &listener);
    EXPECT_EQ(columns.explanTitleLab()->text(), QStringLiteral("Big"));
    EXPECT_EQ(columns.explanInfoLab()->text(), QStringLiteral("small one"));

    viewOf(&h.window())->addSubview(&second);
    h.tap(second.viewWithTag(101));
    second.clickedControl();
    second.goNext();
    // Three ways in, three indexes: the button tagged 101 gives 2, clickedControl() gives 0 and
    // goNext() gives 1. The tag and the reported index are separate numberings, so one can't be
    // worked out from the other.
    EXPECT_EQ(listener.taps, (QList<int>{2, 0, 1}));
    // The card is a local variable; it leaves the window before it is destroyed.
    second.removeFromSuperview();
}

TEST(MoreCellView, HasItsLabelsAndAHiddenBadge)
{
    UiHarness h;
    MoreCellView cell(CellStyle::Default, "more");
    ASSERT_NE(cell.textLable(), nullptr);
    EXPECT_EQ(cell.textLable()->frame(), QRectF(15, 11, 270, 16));
    EXPECT_EQ(cell.textLable()->textColor(), QColor(48, 48, 48));
    EXPECT_EQ(cell.subTextLable()->frame(), QRectF(60, 11, 200, 16));
    EXPECT_EQ(cell.tipsImgView()->frame(), QRectF(0, 0, 16, 16));
    EXPECT_TRUE(cell.tipsImgView()->isHidden());
    // The cell is made without an icon view, so code that uses the accessor has to expect null.
    EXPECT_EQ(cell.iconView(), nullptr);
    EXPECT_EQ(cell.accessoryType(), CellAccessory::None);
    // The order in the content view matters because the frames overlap: the badge covers x 0 to
    // 16, the text starts at 15, and the sub text lies within the text's width.
    const auto kids = cell.contentView()->subviews();
    EXPECT_LT(kids.indexOf(cell.tipsImgView()), kids.indexOf(cell.textLable()));
    EXPECT_LT(kids.indexOf(cell.textLable()), kids.indexOf(cell.subTextLable()));

    LastedActivityCell activity(CellStyle::Default, "lasted");
    EXPECT_EQ(activity.lastedTitleLab()->frame(), QRectF(0, 0, 100, 60));
    // The description starts where the title ends, at x 100, and is centred against its height: 15
    // points above, 30 of text, 15 below.
    EXPECT_EQ(activity.lastedDescLab()->frame(), QRectF(100, 15, 175, 30));
    EXPECT_EQ(activity.borderWidth(), 0.5);
}

TEST(CustomTipsView, ShowsItsTextInACentredPanelAndTellsTheDelegate)
{
    UiHarness h;
    struct Listener : CustomTipsViewDelegate {
        QStringList log;
        void tipsViewDidShow(CustomTipsView*) override { log << "shown"; }
        void tipsViewDidDismiss(CustomTipsView*) override { log << "dismissed"; }
    } listener;
    CustomTipsView* animated = CustomTipsView::initWithFrame(QRectF(1, 2, 3, 4));
    animated->setDelegate(&listener);
    // The frame passed in is not used: the view takes the whole 320 by 480. The panel inside is
    // centred, at (320 - 280) / 2 = 20 and (480 - 100) / 2 = 190.
    EXPECT_EQ(animated->frame(), QRectF(0, 0, 320, 480));
    EXPECT_EQ(animated->bgView()->frame(), QRectF(20, 190, 280, 100));
    animated->setTipsText("Checking the servers");
    EXPECT_EQ(animated->tipsLab()->text(), QStringLiteral("Checking the servers"));
    animated->showInView(&h.window());
    h.finishAnimations();
    animated->dismiss();
    h.finishAnimations();
    EXPECT_EQ(listener.log, (QStringList{"shown", "dismissed"}));
    EXPECT_EQ(animated->superview(), &h.window());  // its owner removes it
    delete animated;

    CustomTipsView* plain = CustomTipsView::init();
    // Made this way the view has no animation object, so it must be visible as soon as
    // showInView() returns, with no animations to finish first.
    EXPECT_EQ(plain->tipsAnimation(), nullptr);
    plain->showInView(&h.window());
    EXPECT_TRUE(plain->isVisible());
    delete plain;
}
