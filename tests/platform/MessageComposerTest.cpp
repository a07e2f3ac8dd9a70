// The SMS layer: "sms:" addresses, and the desktop backend with programs of its own
// standing in for the desktop's MIME database and opener.
#include "platform/MessageComposer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes an executable shell script.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    // The script lands in the test's temporary directory and goes away with it. An open that fails
    // is recorded without ending the test, because a helper that returns a value can't use the
    // ASSERT macros.
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    // Closed before anyone runs it: this flushes the text, and Linux refuses to execute a file
    // that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(MessageComposer, SmsAddressesCarryCleanNumbersAndTheEscapedText)
{
    // Spaces, hyphens and brackets are dropped, a leading plus stays, and a comma joins the
    // recipients. "abc" and "" leave no digits, so they add neither a number nor a comma. Without
    // a text the "?body=" part is missing too. Characters such as & and # are percent-escaped,
    // since unescaped they would end the body early.
    struct Case {
        QStringList to;
        QString body;
        QString uri;
    } cases[] = {
        {{"138 1234-5678"}, "", "sms:13812345678"},
        {{"+86 (10) 086", "10010"}, "", "sms:+8610086,10010"},
        {{"10086"}, "a b&c?d=e#f", "sms:10086?body=a%20b%26c%3Fd%3De%23f"},
        {{}, QString::fromUtf8("你好"), "sms:?body=%E4%BD%A0%E5%A5%BD"},
        {{"abc", ""}, "", "sms:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        EXPECT_EQ(MessageComposer::smsUri({c.to, c.body}), c.uri);
    }
}

TEST(MessageComposer, TheDesktopHandsTheAddressToTheRegisteredProgram)
{
    QTemporaryDir dir;
    const QString opened = dir.filePath("opened.txt");
    DesktopMessageComposer::Tools tools;
    // Answers only when the third argument is the sms scheme, as in "xdg-mime query default
    // x-scheme-handler/sms"; a query for another type prints nothing.
    tools.xdgMime = script(dir, "xdg-mime", "[ \"$3\" = x-scheme-handler/sms ] && echo phone-link.desktop");
    tools.xdgOpen = script(dir, "xdg-open", "echo \"$@\" > " + opened.toUtf8());
    // No such file is made, so a gio installed on the machine can't answer in place of the
    // scripts.
    tools.gio = dir.filePath("no-gio");
    DesktopMessageComposer composer(tools);
    EXPECT_TRUE(composer.canSendText());
    EXPECT_EQ(composer.messageHandler(), QString("phone-link.desktop"));
    QString error;
    ASSERT_TRUE(composer.handOff({{"13812345678", "10086"}, "hi there"}, &error)) << error.toStdString();
    // The opener is a process of its own, so its file is waited for. The newline comes from the
    // script's echo.
    EXPECT_EQ(pavo::test::waitForLine(opened), QByteArray("sms:13812345678,10086?body=hi%20there\n"));
}

TEST(MessageComposer, WithoutARegisteredProgramNothingIsOpened)
{
    QTemporaryDir dir;
    const QString opened = dir.filePath("opened.txt");
    DesktopMessageComposer::Tools tools;
    // Succeeds but prints nothing: the missing handler has to be seen from the output, not from
    // the exit status.
    tools.xdgMime = script(dir, "xdg-mime", "exit 0");
    // A working opener, so that a hand-off made by mistake would leave a file behind.
    tools.xdgOpen = script(dir, "xdg-open", "echo \"$@\" > " + opened.toUtf8());
    tools.gio = dir.filePath("no-gio");
    DesktopMessageComposer composer(tools);
    EXPECT_TRUE(composer.messageHandler().isEmpty());
    QString error;
    EXPECT_FALSE(composer.handOff({{"10086"}, "x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    // What an opener started anyway would write: waited for as long as a loaded machine
    // takes to start one (the wait ends at once if it comes).
    EXPECT_EQ(pavo::test::waitForLine(opened, 2000), QByteArray());
}

TEST(MessageComposer, GioAnswersWhereTheXdgToolsAreMissing)
{
    QTemporaryDir dir;
    const QString opened = dir.filePath("opened.txt");
    DesktopMessageComposer::Tools tools;
    tools.xdgMime = dir.filePath("no-xdg-mime");
    tools.xdgOpen = dir.filePath("no-xdg-open");
    // One script plays both parts: "gio mime" prints the handler, and other calls have their
    // arguments written to the file. The handler's name has to be cut from the end of the first
    // line, and its repeat in the list below must not add to it.
    tools.gio = script(dir, "gio",
                       "if [ \"$1\" = mime ]; then\n"
                       "  echo 'Default application for “x-scheme-handler/sms”: kde-sms.desktop'\n"
                       "  echo 'Registered applications:'\n"
                       "  echo '\tkde-sms.desktop'\n"
                       "else echo \"$@\" > " + opened.toUtf8() + "; fi");
    DesktopMessageComposer composer(tools);
    EXPECT_EQ(composer.messageHandler(), QString("kde-sms.desktop"));
    ASSERT_TRUE(composer.handOff({{"10086"}, ""}));
    // The leading "open" is gio's own subcommand, which xdg-open doesn't take.
    EXPECT_EQ(pavo::test::waitForLine(opened), QByteArray("open sms:10086\n"));
}

TEST(MessageComposer, TheRecordingBackendNeverTakesAMessageWithoutAHandler)
{
    RecordingMessageComposer composer;
    EXPECT_FALSE(composer.handOff({{"1"}, "a"}));
    composer.setMessageHandler("x.desktop");
    EXPECT_TRUE(composer.handOff({{"1"}, "a"}));
    composer.setHandOffFails(true);
    EXPECT_FALSE(composer.handOff({{"2"}, "b"}));
    // Of three attempts just the second is recorded: the first had no handler, and the third was
    // refused although one was set.
    ASSERT_EQ(composer.handedOff().size(), 1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(composer.handedOff()[0], (TextMessage{{"1"}, "a"}));
}
