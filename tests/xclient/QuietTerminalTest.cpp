// What the client prints on its terminal through a start, a sign-in by mouse and a direct
// call on a machine without a sound card (this test's X server has none): one line says
// that there is no sound device; the sound libraries' probing, the microphone's failure at
// each call and the developers' progress lines stay off the terminal. The address book's
// store is opened once.
#include "TerminalCapture.h"
#include "XClient.h"

#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/addressbook/AddressBook.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace xclient;

namespace {

class QuietTerminal : public XClientTest {
protected:
    QuietTerminal() { withVoice = true; }
};

} // namespace

TEST_F(QuietTerminal, AStartASignInAndACallPrintOneLineAboutTheMissingSoundDevice)
{
    const int storeOpensBefore = AddressBook::storeOpens();
    TerminalCapture capture(home + "/terminal.txt");
    std::shared_ptr<CallViewController> call;
    [&] {
        launch();
        swipeFirstRunPagesAway();
        logInByMouse();
        // Direct calls, today's direct-call tip already seen: Enter opens the call screen.
        settings::dialModeType.setValue(1);
        settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
        closeTheDaysMessage();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(type("13800138000"));
            ASSERT_TRUE(key(Qt::Key_Return));
            ASSERT_TRUE(waitUntil(
                [&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000));
            ASSERT_TRUE(waitUntil([&] { return call->callStateLbl()->text() == QStringLiteral("通话中"); }, 20000))
                << "not connected: " << call->callFailedDesLbl()->text().toStdString();
            // Long enough for the voice's checks to find that nothing was sent.
            run(6000);
            settle();
            ASSERT_TRUE(click(call->smallHangUpBtn()));
            ASSERT_TRUE(waitUntil([&] { return call->isClosed(); }, 5000));
            call.reset();
            settle();
            run(500);
        }
    }();
    const QString printed = capture.stop();
    const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
    SCOPED_TRACE("printed:\n" + printed.toStdString());
    if (HasFatalFailure())
        return;

    int soundLines = 0;
    for (const QString& line : lines)
        soundLines += line.contains(QStringLiteral("no sound device"));
    EXPECT_EQ(soundLines, 1);
    const QRegularExpression chatter(
        QStringLiteral("ALSA lib|jack|Jack|JACK|Cannot connect to server|mic initialization|audio device fail|"
                       "联系人开始加载|联系人加载结束|用户数据库路径|load search|event_type|ringFilePath|"
                       "server_addr|StartAudioDevice|StopAudioDevice|url = |图片保存成功|接入地址列表"));
    for (const QString& line : lines)
        EXPECT_FALSE(chatter.match(line).hasMatch()) << line.toStdString();
    // The address book's store was opened once for all its users (the loader, the change
    // watcher, the customer-service contact, the heads).
    EXPECT_EQ(AddressBook::storeOpens() - storeOpensBefore, 1);
}
