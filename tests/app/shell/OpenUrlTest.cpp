// Which addresses the client offers to hand to the desktop: web and file addresses always,
// any other scheme only when the desktop registers a program for it, and then that program
// gets the address.
#include "app/shell/PavoApplication.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives each test a desktop of its own, on which no program is registered until registerHandler
// writes an entry.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString home = pavo::test::testHome() + "/open-url";
        // The path is the same for each test, so an entry left by an earlier one would still
        // register its scheme.
        QDir(home).removeRecursively();
        system = home + "/sys";
        QDir().mkpath(system + "/applications");
        QDir().mkpath(home + "/sysconfig");
        // Desktop entries are looked up through these variables. Overwriting them hides the
        // programs and default choices of the machine the tests run on, which would otherwise
        // decide the answers.
        setenv("XDG_DATA_DIRS", qPrintable(system), 1);
        setenv("XDG_CONFIG_DIRS", qPrintable(home + "/sysconfig"), 1);
        PavoApplication::shared().reset();
    }
    void TearDown() override { PavoApplication::shared().reset(); }

    // Writes the entry that claims a scheme: "tel" gives the type x-scheme-handler/tel, and %u in
    // Exec is where the address is put. The file name is fixed, so a second call replaces the
    // first handler. The file is closed on return, before a test asks about it.
    void registerHandler(const QByteArray& scheme, const QByteArray& program = "/bin/true")
    {
        QFile entry(system + "/applications/dialer.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Dialer\nExec=" + program +
                    " %u\nMimeType=x-scheme-handler/" + scheme + ";\n");
    }
    QString system;
};

} // namespace

TEST_F(OpenUrlTest, ATelephoneAddressNeedsAProgramThatTakesIt)
{
    const PavoApplication& app = PavoApplication::shared();
    EXPECT_FALSE(app.canOpenURL(QUrl("tel://4000000000"))) << "nothing on this desktop dials";
    EXPECT_FALSE(app.canOpenURL(QUrl("weixin://dl/chat")));
    // The same application object is asked before and after without a reset, so the new entry has
    // to be noticed by the next question.
    registerHandler("tel");
    EXPECT_TRUE(app.canOpenURL(QUrl("tel://4000000000"))) << "a dialler registered for tel:";
    EXPECT_FALSE(app.canOpenURL(QUrl("weixin://dl/chat"))) << "only for its own scheme";
}

TEST_F(OpenUrlTest, WebAndFileAddressesAlwaysAndNothingWithoutAScheme)
{
    // No handler is registered here, so the true cases cannot depend on the desktop. An upper-case
    // scheme counts as well, since QUrl lowers it while parsing.
    struct Case {
        const char* url;
        bool can;
    } cases[] = {
        {"https://pavo.example/download", true},
        {"http://127.0.0.1:8060/", true},
        {"file:///tmp/a.txt", true},
        {"HTTPS://pavo.example/", true},
        {"4000000000", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PavoApplication::shared().canOpenURL(QUrl(QString::fromLatin1(c.url))), c.can) << c.url;
}

TEST_F(OpenUrlTest, TestsPutInTheirOwnAnswer)
{
    // The checker replaces the whole rule and does not add to it: even an https address is refused
    // while it is set.
    PavoApplication::shared().setUrlChecker([](const QUrl& url) { return url.scheme() == "tel"; });
    EXPECT_TRUE(PavoApplication::shared().canOpenURL(QUrl("tel://4000000000")));
    EXPECT_FALSE(PavoApplication::shared().canOpenURL(QUrl("https://pavo.example/")));
    PavoApplication::shared().reset();
    EXPECT_FALSE(PavoApplication::shared().canOpenURL(QUrl("tel://4000000000")));
}

TEST_F(OpenUrlTest, TheRegisteredProgramGetsATelephoneAddressWhole)
{
    // A dialler that writes down the address it was started with.
    const QString told = system + "/told.txt";
    const QString dialler = system + "/dialler.sh";
    {
        QFile script(dialler);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The address goes to a temporary file that is then renamed, so told.txt appears only with
        // its full text and waiting for it to exist is enough.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " + told.toUtf8() + "\n");
        // Closed before it is started: the text must be on disk, and Linux refuses to execute a
        // file that is open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    registerHandler("tel", dialler.toUtf8());
    ASSERT_TRUE(PavoApplication::shared().openURL(QUrl("tel:4000000000")));
    QFile result(told);
    // The dialler runs as a separate process, so its file turns up some time after openURL
    // returns. If it never does, the open below fails with the message.
    pavo::test::waitFor([&] { return result.exists(); }, 5000);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the dialler was not started";
    EXPECT_EQ(result.readAll(), "tel:4000000000");
}
