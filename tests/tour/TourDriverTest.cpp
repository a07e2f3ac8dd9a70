// The tour's driver: a picture and an outcome line after every step, input that reaches
// the window as a user's would, and an exit status that is 0 only when every step did
// what it should.
#include "TourDriver.h"

#include "ui/Button.h"
#include "ui/Types.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

class TourDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        window = std::make_unique<ui::Window>(QSizeF(320, 480));
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window->windowHandle());
        TourDriver::Client client;
        client.window = [this] { return window.get(); };
        driver = std::make_unique<TourDriver>(client, folder.filePath("pictures"), log);
    }
    void TearDown() override
    {
        driver.reset();
        window.reset();
        std::fclose(log);
    }
    // Everything the driver printed.
    std::string printed()
    {
        std::fflush(log);
        std::rewind(log);
        std::string text;
        char buf[512];
        while (std::fgets(buf, sizeof buf, log))
            text += buf;
        return text;
    }

    QTemporaryDir folder;
    std::FILE* log = nullptr;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<TourDriver> driver;
};

} // namespace

TEST_F(TourDriverTest, EveryStepLeavesAPictureAndALineAndAllPassingExitsZero)
{
    auto* button = new ui::Button(QRectF(100, 200, 120, 44), ui::ButtonType::Custom, window.get());
    button->show();
    int taps = 0;
    button->addTarget(ui::ControlEvent::TouchUpInside, [&](QWidget*) { ++taps; });

    EXPECT_TRUE(driver->step("tap-the-button", [&](QString* why) {
        driver->tap(button);
        *why = QStringLiteral("%1 tap").arg(taps);
        return taps == 1;
    }));
    EXPECT_TRUE(driver->step("decided", true, "nothing to do"));
    EXPECT_EQ(driver->exitStatus(), 0);
    EXPECT_EQ(driver->steps(), 2);

    const QImage first(folder.filePath("pictures/01-tap-the-button.png"));
    EXPECT_EQ(first.size(), QSize(320, 480));
    EXPECT_TRUE(QImage(folder.filePath("pictures/02-decided.png")).size() == QSize(320, 480));
    const std::string out = printed();
    EXPECT_NE(out.find("step 01 tap-the-button: ok (1 tap)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("step 02 decided: ok (nothing to do)\n"), std::string::npos) << out;
}

TEST_F(TourDriverTest, AFailingStepMakesTheExitStatusNonZeroAndTheTourGoesOn)
{
    EXPECT_FALSE(driver->step("wrong", [](QString* why) {
        *why = QStringLiteral("the pages are still up");
        return false;
    }));
    EXPECT_FALSE(driver->step("throws", [](QString*) -> bool { throw std::runtime_error("no such view"); }));
    EXPECT_FALSE(driver->step("decided-wrong", false, "not connected"));
    EXPECT_TRUE(driver->step("after", [](QString*) { return true; }));

    EXPECT_EQ(driver->failures(), 3);
    EXPECT_NE(driver->exitStatus(), 0);
    driver->summary();
    const std::string out = printed();
    EXPECT_NE(out.find("step 01 wrong: FAILED (the pages are still up)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("step 02 throws: FAILED (no such view)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("step 03 decided-wrong: FAILED (not connected)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("step 04 after: ok\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tour: 4 steps, 3 failed; pictures in "), std::string::npos) << out;
    // A failed step still leaves its picture: it shows what went wrong.
    EXPECT_TRUE(QFile::exists(folder.filePath("pictures/01-wrong.png")));
}

TEST_F(TourDriverTest, WithoutAWindowTheStepFailsInsteadOfCrashing)
{
    TourDriver none(TourDriver::Client{}, folder.filePath("none"), log);
    EXPECT_FALSE(none.step("tap", [&](QString*) {
        none.tap(QPointF(10, 10));
        return true;
    }));
    EXPECT_FALSE(none.step("no-steps-yet", [&](QString*) { return none.tabs() != nullptr; }));
    EXPECT_NE(none.exitStatus(), 0);
    // A tour that ran no step did not show anything either.
    TourDriver empty(TourDriver::Client{}, folder.filePath("empty"), log);
    EXPECT_NE(empty.exitStatus(), 0);
    const std::string out = printed();
    EXPECT_NE(out.find("step 01 tap: FAILED (the client has no window) [no picture: no window]"), std::string::npos)
        << out;
}

TEST_F(TourDriverTest, ATapOnAViewOffTheWindowFailsTheStepInsteadOfCrashing)
{
    // A screen the client took off the window (a tab not selected), or one never put there.
    auto* taken = new ui::Button(QRectF(100, 200, 120, 44), ui::ButtonType::Custom, window.get());
    taken->setParent(nullptr);
    std::unique_ptr<ui::Button> owner(taken);
    EXPECT_FALSE(driver->step("off-window", [&](QString*) {
        driver->tap(taken);
        return true;
    }));
    EXPECT_NE(printed().find("step 01 off-window: FAILED (tap on a view that is not on the window)"), std::string::npos)
        << printed();
}

TEST_F(TourDriverTest, TypedTextAndKeysReachTheFocusedField)
{
    auto* field = new ui::TextField(QRectF(20, 100, 280, 40), window.get());
    field->show();
    driver->tap(field);
    driver->type(QStringLiteral("abc 中文"));
    driver->key(Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("abc 中"));
    EXPECT_TRUE(driver->waitUntil([] { return true; }, 10));
    EXPECT_FALSE(driver->waitUntil([] { return false; }, 30));
}

TEST_F(TourDriverTest, FieldsOfAFormThatGlidesWhenEditingBeginsTakeTheirTapsAndKeys)
{
    // A form whose first field's editing glides it up (0.3 s, during which the moving views
    // take no touches); the next field is tapped and typed into at once, as the steps do.
    // Input at a hand's pace lands on the form at rest.
    auto* form = new ui::ScrollView(QRectF(0, 0, 320, 480), window.get());
    form->setContentSize(QSizeF(320, 800));
    auto* account = new ui::TextField(QRectF(20, 200, 280, 40));
    auto* password = new ui::TextField(QRectF(20, 250, 280, 40));
    form->addSubview(account);
    form->addSubview(password);
    account->addTarget(ui::ControlEvent::EditingDidBegin, [form](QWidget*) { form->setContentOffset(QPointF(0, 60), true); });
    form->show();
    driver->settle();
    driver->tap(account);
    driver->type(QStringLiteral("13800138000"));
    driver->tap(password);
    driver->type(QStringLiteral("123456"));
    EXPECT_EQ(account->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(password->text(), QStringLiteral("123456"));
}
