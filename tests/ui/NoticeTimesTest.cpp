// The progress box's notices in a person's hands: a notice stays exactly as long as its
// screen names, else until it can be read (about 1 s and 60 ms a character); notices over one
// view do not wait for each other, and one blocks taps as its box did; an error gives the
// keys back to the field a person was typing in, its text selected.
#include "support/UiHarness.h"

#include "ui/Button.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"

#include <QApplication>

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

View* addScreen(UiHarness& h)
{
    auto* screen = new View(QRectF(0, 0, 320, 480));
    h.window().addSubview(screen);
    return screen;
}

// The notice's text while it is on screen and not yet fading.
bool reads(QWidget* screen, const QString& text)
{
    for (QObject* o : screen->children())
        if (auto* box = dynamic_cast<ProgressHUD*>(o); box && box->isVisible() && !box->isHiding() && box->labelText() == text)
            return true;
    return false;
}

} // namespace

TEST(NoticeTimes, ANoticeStaysAsLongAsItsScreenNamesElseUntilItIsRead)
{
    using Stay = ProgressHUD::Stay;
    const struct {
        const char* text;
        double seconds;
        Stay stay;
        qint64 staysMs;
    } cases[] = {
        {"密码错误", 0.5, Stay::Named, 500},                           // a wrong entry: its screen's half second
        {"账号不存在", 1.0, Stay::Named, 1000},                        // a refusal the screen shows for 1 s
        {"尝试次数过多，请1分钟后再试", 0.5, Stay::Readable, 1840},   // 14 characters to read
        {"已添加到桌面的应用程序中", 1.5, Stay::Readable, 1720},      // 12 characters
        {"已添加", 2.0, Stay::Readable, 2000},                        // longer than reading takes
        {"没有可以发邮件的程序", 0, Stay::Readable, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UiHarness h;
        View* screen = addScreen(h);
        const QString text = QString::fromUtf8(c.text);
        // Shown as the screens show it: fading in, the outcome at once.
        ProgressHUD::showHUDAddedTo(screen, true)->showError(text, c.seconds, c.stay);
        const qint64 fadeIn = c.stay == Stay::Readable ? 200 : 0;  // a time to read starts once it is there
        h.advance(fadeIn + c.staysMs - 1);
        EXPECT_TRUE(reads(screen, text)) << "gone before " << c.staysMs << " ms";
        h.advance(1);
        EXPECT_FALSE(reads(screen, text)) << "still there after " << c.staysMs << " ms";
    }
}

TEST(NoticeTimes, ASecondNoticeComesAtOnceWithItsOwnTime)
{
    UiHarness h;
    View* screen = addScreen(h);
    const QString first = QStringLiteral("尝试次数过多，请1分钟后再试");  // 1840 ms to read
    const QString second = QStringLiteral("密码错误");
    ProgressHUD::showHUDAddedTo(screen, false)->showError(first);
    h.advance(300);
    ProgressHUD::showHUDAddedTo(screen, false)->showError(second, 0.5, ProgressHUD::Stay::Named);
    EXPECT_TRUE(reads(screen, second)) << "the second waited";
    EXPECT_TRUE(reads(screen, first));
    h.advance(499);
    EXPECT_TRUE(reads(screen, second));
    h.advance(1);
    EXPECT_FALSE(reads(screen, second)) << "the second outstayed its time";
    EXPECT_TRUE(reads(screen, first));
    h.advance(1840 - 800 - 1);
    EXPECT_TRUE(reads(screen, first));
    h.advance(1);
    EXPECT_FALSE(reads(screen, first));
}

TEST(NoticeTimes, AnErrorNoticeBlocksTapsAsItsBoxDid)
{
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking);
        UiHarness h;
        View* screen = addScreen(h);
        auto* button = new Button(QRectF(110, 400, 100, 40));
        button->setTitle(QStringLiteral("确定"));
        int taps = 0;
        button->addTarget(ControlEvent::TouchUpInside, [&](QWidget*) { ++taps; });
        screen->addSubview(button);
        ProgressHUD* box = ProgressHUD::showHUDAddedTo(screen, false, QStringLiteral("设置中..."), blocking);
        box->showError(QStringLiteral("密码错误"), 0.5, ProgressHUD::Stay::Named);
        h.tap(button);
        EXPECT_EQ(taps, blocking ? 0 : 1);
        EXPECT_EQ(box->isBlocking(), blocking);
        h.advance(700);
        h.finishAnimations();
        h.tap(button);
        EXPECT_EQ(taps, blocking ? 1 : 2) << "the notice gone, taps reach the screen";
    }
}

TEST(NoticeTimes, AnErrorGivesTheKeysBackToTheFieldBeingTypedIn)
{
    UiHarness h;
    View* screen = addScreen(h);
    auto* field = new TextField(QRectF(20, 20, 200, 30));
    auto* other = new TextField(QRectF(20, 80, 200, 30));
    screen->addSubview(field);
    screen->addSubview(other);
    h.tap(field);
    h.type("13900139000");
    ASSERT_TRUE(field->hasFocus());

    // The screen ends the editing, as a handset hides its keyboard, and asks the server.
    field->resignFirstResponder();
    h.settle();
    ProgressHUD* box = ProgressHUD::showHUDAddedTo(screen, true, QStringLiteral("登录中..."));
    h.advance(300);
    EXPECT_FALSE(field->hasFocus());
    box->showError(QStringLiteral("账号不存在"), 1.0, ProgressHUD::Stay::Named);
    h.settle();
    EXPECT_TRUE(field->hasFocus()) << "the keys went nowhere after the refusal";
    EXPECT_EQ(field->selectedText(), QStringLiteral("13900139000"));
    h.type("13800138000");
    EXPECT_EQ(field->text(), QStringLiteral("13800138000")) << "the next typing replaces the refused entry";

    // A success keeps the keys where they are; so does an error when a person went on in
    // another field (once the refusal, which holds the screen as its box did, has gone).
    h.advance(1000);
    h.finishAnimations();
    h.tap(other);
    h.type("1");
    ProgressHUD::showHUDAddedTo(screen, false)->showSuccess(QStringLiteral("登录成功"), 2.0, ProgressHUD::Stay::Named);
    h.settle();
    EXPECT_TRUE(other->hasFocus());
    ProgressHUD::showHUDAddedTo(screen, false)->showError(QStringLiteral("密码错误"), 0.5, ProgressHUD::Stay::Named);
    h.settle();
    EXPECT_TRUE(other->hasFocus());
}
