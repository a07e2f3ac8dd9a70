// The desktop's programs for URL schemes, found the freedesktop.org way: the
// associations of the mimeapps.list files in their order, else an entry that declares the
// type; an entry that cannot run does not count; its Exec line gets the URL as one
// argument, never through a shell.
#include "platform/XdgApplications.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class XdgApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString home = pavo::test::testHome();
        user = home + "/data/applications";
        system = home + "/sys/applications";
        config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // Nothing registered yet, whatever an earlier test of the process registered.
        QDir(user).removeRecursively();
        QDir(system).removeRecursively();
        QFile::remove(config + "/mimeapps.list");
        QDir().mkpath(user);
        QDir().mkpath(system);
        QDir().mkpath(home + "/sysconfig");
        setenv("XDG_DATA_DIRS", qPrintable(home + "/sys"), 1);
        setenv("XDG_CONFIG_DIRS", qPrintable(home + "/sysconfig"), 1);
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void entry(const QString& dir, const QString& id, const QByteArray& exec, const QByteArray& extra = "")
    {
        write(dir + "/" + id, "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + exec + "\n" + extra);
    }
    QString user, system, config;
};

} // namespace

TEST(XdgExec, SplitsByTheQuotingRules)
{
    struct Case {
        QString exec;
        QStringList args;
    } cases[] = {
        {"wallet %u", {"wallet", "%u"}},
        {"\"/opt/my wallet/bin\" --pay %u", {"/opt/my wallet/bin", "--pay", "%u"}},
        {"\"a\\\"b\" \"c\\$d\" \"e\\\\f\"", {"a\"b", "c$d", "e\\f"}},
        {"  sh   -c  ", {"sh", "-c"}},
        {"\"unterminated", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgApplications::splitExec(c.exec), c.args) << c.exec.toStdString();
}

TEST(XdgExec, TheUrlTakesThePlaceOfItsFieldCodes)
{
    const QString url = "alipay://alipayclient/?%7B%22a%22%3A1%7D;rm -rf $HOME";
    struct Case {
        QStringList exec;
        QStringList args;
    } cases[] = {
        {{"w", "%u"}, {"w", url}},
        {{"w", "--url=%u", "%i", "%c"}, {"w", "--url=" + url}},
        {{"w", "%U"}, {"w", url}},
        {{"w", "100%%", "%k"}, {"w", "100%", "/apps/w.desktop", url}},
        {{"w"}, {"w", url}},
    };
    for (const Case& c : cases) {
        XdgApplications::Handler h{"w.desktop", "/apps/w.desktop", c.exec};
        EXPECT_EQ(XdgApplications::commandLine(h, url), c.args) << c.exec.join(' ').toStdString();
    }
}

TEST_F(XdgApplicationsTest, TheUsersDefaultComesFirstThenTheSystemsThenADeclaringEntry)
{
    EXPECT_FALSE(XdgApplications::handlerFor("alipay").isValid());
    entry(system, "declares.desktop", "/bin/true %u", "MimeType=text/plain;x-scheme-handler/alipay;\n");
    EXPECT_EQ(XdgApplications::handlerFor("alipay").id, "declares.desktop");
    EXPECT_EQ(XdgApplications::handlerFor("ALIPAY").id, "declares.desktop");

    entry(system, "system-default.desktop", "/bin/true %u");
    write(system + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/alipay=missing.desktop;system-default.desktop\n");
    EXPECT_EQ(XdgApplications::handlerFor("alipay").id, "system-default.desktop");

    entry(user, "user-default.desktop", "/bin/true %u");
    write(config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/alipay=user-default.desktop\n");
    const auto h = XdgApplications::handlerFor("alipay");
    EXPECT_EQ(h.id, "user-default.desktop");
    EXPECT_EQ(h.path, user + "/user-default.desktop");
    EXPECT_EQ(h.exec, (QStringList{"/bin/true", "%u"}));
    EXPECT_FALSE(XdgApplications::handlerFor("weixin").isValid());
}

TEST_F(XdgApplicationsTest, EntriesThatCannotRunDoNotCount)
{
    struct Case {
        const char* what;
        QByteArray exec, extra;
    } cases[] = {
        {"a program that is not there", "/nonexistent/wallet %u", ""},
        {"a hidden entry", "/bin/true %u", "Hidden=true\n"},
        {"a link, not an application", "/bin/true %u", "Type=Link\n"},
        {"a TryExec that is not there", "/bin/true %u", "TryExec=/nonexistent/wallet\n"},
        {"no Exec line", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys given twice: the first counts, so the extra lines go before the entry's own.
        write(user + "/w.desktop", "[Desktop Entry]\n" + c.extra + "Type=Application\nName=w\nExec=" + c.exec +
                                       "\nMimeType=x-scheme-handler/alipay;\n");
        write(config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/alipay=w.desktop\n");
        EXPECT_FALSE(XdgApplications::handlerFor("alipay").isValid());
        QString why;
        EXPECT_FALSE(XdgApplications::openUrl("alipay://x", &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST_F(XdgApplicationsTest, TheProgramGetsTheUrlAsOneArgument)
{
    const QString out = pavo::test::testHome() + "/args.txt";
    const QString script = pavo::test::testHome() + "/wallet.sh";
    write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.toUtf8() + ".tmp'\nmv '" +
                      out.toUtf8() + ".tmp' '" + out.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    entry(user, "wallet.desktop", "\"" + script.toUtf8() + "\" --from-desktop %u", "MimeType=x-scheme-handler/alipay;\n");
    const QString url = "alipay://alipayclient/?a b;$(touch /tmp/pavo-never)&c=\"d\"";
    QString why;
    ASSERT_TRUE(XdgApplications::openUrl(url, &why)) << why.toStdString();
    QByteArray got;
    pavo::test::waitFor(
        [&] {
            QFile f(out);
            if (f.open(QIODevice::ReadOnly))
                got = f.readAll();
            return !got.isEmpty();
        },
        5000);
    EXPECT_EQ(got, "[--from-desktop]\n[" + url.toUtf8() + "]\n");
    EXPECT_FALSE(QFile::exists("/tmp/pavo-never"));
}
