// The privacy-code screen through the window: edits taken within the four places in either
// mode (typed or pasted), the button enabled at exactly four characters, dots in the boxes,
// the return key doing neither, setting a code, and the
// verify mode's verdicts to its delegate: a match, a wrong code after the reset, the wait
// after repeated failures, and leaving with the back button.
#include "screens/more/MoreScreensTestSupport.h"

#include "screens/more/secret/SecretPwdFlow.h"
#include "screens/more/secret/SecretPwdViewController.h"

#include <QApplication>
#include <QClipboard>

using namespace more_test;

namespace {

// Keeps the success flags in the order they arrive and ignores the screen that sent them, so a
// test can check both how many verdicts came and which came last.
class RecordingVerdicts final : public SecretPwdVidwControllerDelegate {
public:
    void verifyPwdDidFinish(bool success, SecretPwdViewController*) override { verdicts << success; }
    QList<bool> verdicts;
};

QStringList boxTexts(const SecretPwdViewController& screen)
{
    QStringList out;
    for (ui::Label* l : screen.boxes())
        out << (l ? l->text() : QStringLiteral("<none>"));
    return out;
}

} // namespace

class SecretPwdScreen : public MoreScreenTest {
protected:
    // Mode and delegate are set before the push, so both are in place when the screen appears. The
    // pointer returned is borrowed: the local shared pointer ends here and the navigation stack
    // keeps the screen alive, so do not use it after back().
    SecretPwdViewController* push(int viewType)
    {
        auto screen = std::make_shared<SecretPwdViewController>();
        screen->setViewType(viewType);
        screen->setDelegate(&verdicts);
        nav()->pushViewController(screen, true);
        s.h.finishAnimations();
        return screen.get();
    }
    // Shared by all the screens one test pushes, so verdicts add up across pushes. A test that
    // goes through both modes has to count them together or clear the list in between.
    RecordingVerdicts verdicts;
};

TEST_F(SecretPwdScreen, AFifthDigitIsRefusedAndTheButtonIsEnabledAtExactlyFour)
{
    for (int mode : {SecretPwdViewController::SetMode, SecretPwdViewController::VerifyMode}) {
        SecretPwdViewController* screen = push(mode);
        ui::TextField* field = mode == SecretPwdViewController::SetMode ? screen->setSecretPwdTextField() : screen->trueTextField();
        ui::Button* button = mode == SecretPwdViewController::SetMode ? screen->setSecretPwdBtn() : screen->verifySecretPwdBtn();
        EXPECT_TRUE(field->isFirstResponder()) << "the field takes the keys at once";
        EXPECT_FALSE(button->isEnabled());
        s.h.type("123");
        EXPECT_FALSE(button->isEnabled()) << mode;
        s.h.type("4");
        EXPECT_TRUE(button->isEnabled()) << mode;
        // The fifth character would land at position 4, and SecretPwdFlow takes edits at positions
        // 0 to 3. It is the place that refuses it, not the kind of character: the letter typed
        // next fails in the same way.
        s.h.type("5");
        EXPECT_EQ(field->text(), "1234") << mode;
        s.h.type("a");
        EXPECT_EQ(field->text(), "1234") << mode;
        // A deletion is an edit too: removing the "4" touches position 3, which is still within
        // the places, so it goes through and the button turns off again at three characters.
        s.h.key(Qt::Key_Backspace);
        EXPECT_EQ(field->text(), "123");
        EXPECT_FALSE(button->isEnabled());
        if (mode == SecretPwdViewController::VerifyMode) {
            EXPECT_EQ(boxTexts(*screen), (QStringList{"●", "●", "●", ""})) << "dots, and the deleted box emptied";
        }
        back();
    }
    // Two screens were left but one verdict came: going back from set mode reports nothing, going
    // back from verify mode reports false.
    EXPECT_EQ(verdicts.verdicts, QList<bool>{false}) << "leaving verify mode says NO";
}

TEST_F(SecretPwdScreen, APasteIsTakenByThePlaceItLandsOn)
{
    const QString dot = QStringLiteral("●");
    {
        SCOPED_TRACE("verify: a paste at the start is taken whole, its box shows it");
        SecretPwdViewController* screen = push(SecretPwdViewController::VerifyMode);
        QApplication::clipboard()->setText("9876");
        s.h.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(screen->trueTextField()->text(), "9876");
        // A box shows what one edit brought at its place, not one character of the code. The four
        // characters pasted at place 0 all become dots in the first box and the other three stay
        // empty.
        EXPECT_EQ(boxTexts(*screen), (QStringList{dot.repeated(4), "", "", ""}));
        EXPECT_TRUE(screen->verifySecretPwdBtn()->isEnabled()) << "four characters";
        QApplication::clipboard()->setText("5");
        s.h.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(screen->trueTextField()->text(), "9876") << "nothing is taken past the fourth place";
        back();
    }
    {
        SCOPED_TRACE("verify: what does not make four characters leaves the button off");
        SecretPwdViewController* screen = push(SecretPwdViewController::VerifyMode);
        s.h.type("1");
        QApplication::clipboard()->setText("2a45");
        s.h.key(Qt::Key_V, Qt::ControlModifier);
        // The place is checked, not the resulting length: "2a45" lands at place 1, which is open,
        // so the text grows to five characters. The button is then the guard, as it wants exactly
        // four.
        EXPECT_EQ(screen->trueTextField()->text(), "12a45");
        EXPECT_EQ(boxTexts(*screen), (QStringList{dot, dot.repeated(4), "", ""}));
        EXPECT_FALSE(screen->verifySecretPwdBtn()->isEnabled());
        back();
    }
    {
        SCOPED_TRACE("set: the same places");
        SecretPwdViewController* screen = push(SecretPwdViewController::SetMode);
        s.h.type("12");
        QApplication::clipboard()->setText("34");
        s.h.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(screen->setSecretPwdTextField()->text(), "1234");
        EXPECT_TRUE(screen->setSecretPwdBtn()->isEnabled());
        // The clipboard still holds "34", but the caret is now at place 4, so the same paste that
        // was taken a moment ago is refused.
        s.h.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(screen->setSecretPwdTextField()->text(), "1234");
        back();
    }
}

TEST_F(SecretPwdScreen, TheReturnKeyNeitherSetsNorVerifies)
{
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    for (int mode : {SecretPwdViewController::SetMode, SecretPwdViewController::VerifyMode}) {
        SecretPwdViewController* screen = push(mode);
        // The entries are picked so that a working return key would show: in set mode 0729 would
        // replace 4821, and in verify mode the right code would bring a true verdict.
        s.h.type(mode == SecretPwdViewController::SetMode ? "0729" : "4821");
        s.h.key(Qt::Key_Return);
        s.h.settle();
        // Goes past the 500 ms after which this screen closes or resets, so an action that the
        // return key had merely started would have shown by now.
        s.h.advance(600);
        s.h.finishAnimations();
        EXPECT_EQ(top<SecretPwdViewController>(), screen) << mode;
        EXPECT_TRUE(verdicts.verdicts.isEmpty()) << mode;
        EXPECT_EQ(analytics->count("SecretPwd_click_OK"), 0) << mode;
        EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Matched) << "the code stays";
        back();
        // Going back from verify mode adds a false of its own, so the list is emptied to let a
        // pass start from none.
        verdicts.verdicts.clear();
    }
}

TEST_F(SecretPwdScreen, SettingStoresTheCodeAndLeavesWithoutAVerdict)
{
    SecretPwdViewController* screen = push(SecretPwdViewController::SetMode);
    EXPECT_EQ(screen->tipLabel()->text(), QStringLiteral("设置隐私密码后，查看账户信息时需要输入密码"));
    EXPECT_TRUE(screen->setSecretPwdTextField()->isSecureTextEntry());
    s.h.type("0729");
    s.h.tap(screen->setSecretPwdBtn());
    s.h.settle();
    EXPECT_EQ(boxText(screen->view()), QStringLiteral("设置成功"));
    EXPECT_TRUE(SecretPwdFlow::isLocked("10001"));
    EXPECT_EQ(SecretPwdFlow::verify("10001", "0729"), SecretPwdFlow::Verdict::Matched);
    // The code is already stored and the lock on before any time passes; the half second delays
    // just the leaving. 499 ms and then 1 ms pin that delay to 500 exactly.
    s.h.advance(499);
    EXPECT_EQ(top<SecretPwdViewController>(), screen);
    s.h.advance(1);
    s.h.finishAnimations();
    EXPECT_FALSE(top<SecretPwdViewController>());
    EXPECT_TRUE(verdicts.verdicts.isEmpty());
    EXPECT_EQ(analytics->count("SecretPwd_click_OK"), 1);
}

TEST_F(SecretPwdScreen, VerifyTellsTheDelegateAndWrongCodesResetThenWait)
{
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    SecretPwdViewController* screen = push(SecretPwdViewController::VerifyMode);
    // The first four failures start no wait and the fifth starts one minute, so the notice changes
    // at the fifth while the reset and the false verdict stay the same.
    for (int failure = 1; failure <= 5; ++failure) {
        s.h.tap(screen->trueTextField());
        s.h.type("0000");
        s.h.tap(screen->verifySecretPwdBtn());
        s.h.settle();
        EXPECT_EQ(boxText(screen->view()), failure < 5 ? QStringLiteral("密码错误") : QStringLiteral("尝试次数过多，请1分钟后再试"))
            << failure;
        s.h.advance(499);
        // At 499 ms the list still holds the verdicts of the earlier rounds, for example 2 in
        // round 3; the next millisecond brings the third.
        EXPECT_EQ(verdicts.verdicts.size(), failure - 1) << "NO comes once the screen has reset";
        s.h.advance(1);
        EXPECT_EQ(verdicts.verdicts.size(), failure);
        EXPECT_TRUE(screen->trueTextField()->text().isEmpty());
        EXPECT_EQ(boxTexts(*screen), (QStringList{"", "", "", ""}));
        EXPECT_FALSE(screen->verifySecretPwdBtn()->isEnabled());
    }
    // Waiting: even the right code is not taken (tried once the wait's notice, which holds the
    // screen as its box did, has been read).
    s.h.advance(2000);
    s.h.finishAnimations();
    s.h.type("4821");
    s.h.tap(screen->verifySecretPwdBtn());
    s.h.settle();
    EXPECT_TRUE(boxText(screen->view()).startsWith(QStringLiteral("尝试次数过多")));
    s.h.advance(500);
    // Five wrong codes and one try during the wait make six. The delegate gets the same false for
    // both and cannot tell a wait from a wrong code.
    EXPECT_EQ(verdicts.verdicts, (QList<bool>{false, false, false, false, false, false}));
    // A full minute from here outlasts what is left of the wait, because the try made while
    // waiting was not counted and did not start a new one.
    s.h.advance(60 * 1000);
    s.h.type("4821");
    s.h.tap(screen->verifySecretPwdBtn());
    s.h.settle();
    EXPECT_EQ(verdicts.verdicts.last(), true);
    EXPECT_EQ(top<SecretPwdViewController>(), screen) << "the delegate removes it";
}

namespace {

// A notice with this text on screen and not yet fading.
bool noticeReads(QWidget* view, const QString& text)
{
    // Looks through all the notices on the view, since an old one may still be fading when the
    // next appears. One that is hiding does not count, even though it is still visible with its
    // text.
    for (QObject* o : view->children())
        if (auto* box = dynamic_cast<ui::ProgressHUD*>(o); box && box->isVisible() && !box->isHiding() && box->labelText() == text)
            return true;
    return false;
}

} // namespace

TEST_F(SecretPwdScreen, AfterARefusalTheFieldKeepsTheKeysAndTheWaitStaysUntilItIsRead)
{
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    SecretPwdViewController* screen = push(SecretPwdViewController::VerifyMode);
    ui::TextField* field = screen->trueTextField();
    const QString wrong = QStringLiteral("密码错误");
    const QString wait = QStringLiteral("尝试次数过多，请1分钟后再试");
    for (int failure = 1; failure <= 5; ++failure) {
        SCOPED_TRACE(failure);
        // Typed, then the button: no click on the field between the tries.
        s.h.type("0000");
        // Typing without a tap on the field works just if the field kept the focus through the
        // last reset; otherwise the entry would stay empty and the button off.
        s.h.tap(screen->verifySecretPwdBtn());
        EXPECT_TRUE(noticeReads(screen->view(), failure < 5 ? wrong : wait));
        // A wrong code's notice keeps the half second its screen names; then the screen resets.
        s.h.advance(499);
        EXPECT_TRUE(noticeReads(screen->view(), failure < 5 ? wrong : wait));
        s.h.advance(1);
        // Left out for the fifth failure, whose wait notice outlasts the reset and is timed after
        // the loop.
        if (failure < 5) {
            EXPECT_FALSE(noticeReads(screen->view(), wrong));
        }
        EXPECT_TRUE(field->hasFocus()) << "the keys went nowhere after the refusal";
        EXPECT_TRUE(field->text().isEmpty());
    }
    // The wait, 14 characters, stays until it is read: about 1 s and 60 ms a character from
    // when the box is there (it fades in over 0.2 s), though the screen reset long before.
    s.h.advance(200 + 1840 - 500 - 1);
    // 14 characters at 60 ms make 840, plus 1000 is 1840, plus the 200 of the fade-in is 2040 ms.
    // The loop used 500 of these, so this is 2039 ms after the notice came, and the next
    // millisecond ends it.
    EXPECT_TRUE(noticeReads(screen->view(), wait)) << "the wait went before it could be read";
    s.h.advance(1);
    EXPECT_FALSE(noticeReads(screen->view(), wait));
}

TEST_F(SecretPwdScreen, BoxesShowDotsInFourEqualSquaresInARow)
{
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    SecretPwdViewController* screen = push(SecretPwdViewController::VerifyMode);
    s.h.type("48");
    const QImage shot = s.h.grab();
    s.h.savePng("more-secret-verify");
    const QList<ui::Label*> boxes = screen->boxes();
    ASSERT_EQ(boxes.size(), 4);
    QRectF previous;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(boxes[i]);
        // Moved into window coordinates because the picture is of the whole window, so the same
        // rectangle serves for comparing the boxes and for sampling the picture.
        const QRectF r(boxes[i]->mapTo(&s.h.window(), QPoint(0, 0)), boxes[i]->size());
        EXPECT_EQ(r.size(), QSizeF(50, 50));
        if (i > 0) {
            EXPECT_EQ(r.top(), previous.top());
            EXPECT_GT(r.left(), previous.right()) << "boxes apart";
        }
        previous = r;
        // A typed box has a dark dot in its middle; an empty one is white there.
        const double dark = pavo::test::UiHarness::share(shot, QRectF(r.center() - QPointF(4, 4), QSizeF(8, 8)),
                                                         QColor(35, 35, 35), 60);
        // The share is taken over an 8 by 8 patch at the box's centre: above 0.3 is more than 19
        // of its 64 square points, below 0.05 about 3 at most. The gap leaves room for soft dot
        // edges. With "48" typed, boxes 0 and 1 are filled.
        if (i < 2) {
            EXPECT_GT(dark, 0.3) << i;
        } else {
            EXPECT_LT(dark, 0.05) << i;
        }
    }
    const QRectF button(screen->verifySecretPwdBtn()->mapTo(&s.h.window(), QPoint(0, 0)),
                        screen->verifySecretPwdBtn()->size());
    // After the loop, previous holds the fourth box, and the row shares one top and one size, so
    // this puts the button below all four.
    EXPECT_GT(button.top(), previous.bottom());
}
