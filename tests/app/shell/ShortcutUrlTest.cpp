// A contact's shortcut on the desktop is a launcher that opens the client with
// "pavossShortcut://contact?id=<record id>": the client registers the scheme, and follows
// only an address that names one record id, for a signed-in subscriber.
#include "StartupFixture.h"

#include "platform/UrlSchemeHandler.h"

#include <gtest/gtest.h>

using namespace pavo::test;

TEST(ShortcutUrl, OnlyAnAddressThatNamesOneRecordIdIsAShortcut)
{
    const struct {
        const char* url;
        int id;
    } cases[] = {
        {"pavossShortcut://contact?id=12", 12},
        {"pavossshortcut://CONTACT?id=7", 7},
        {"pavossShortcut://contact/?id=123456789", 123456789},
        {"pavossShortcut://contact?id=0", 0},
        {"pavossShortcut://contact?id=1234567890", -1},  // beyond nine digits
        {"pavossShortcut://contact?id=-999", -1},
        {"pavossShortcut://contact?id=+5", -1},
        {"pavossShortcut://contact?id=5%20", -1},
        {"pavossShortcut://contact?id=%35", 5},  // escaped digits are digits
        {"pavossShortcut://contact?id=", -1},
        {"pavossShortcut://contact?id=1&id=2", -1},
        {"pavossShortcut://contact?id=1&x=2", -1},
        {"pavossShortcut://contact?ID=1", -1},
        {"pavossShortcut://contact", -1},
        {"pavossShortcut://group?id=1", -1},
        {"pavossShortcut://contact/1?id=1", -1},
        {"pavossShortcut://user@contact?id=1", -1},
        {"pavossShortcut://contact:80?id=1", -1},
        {"pavossShortcut://contact?id=1#x", -1},
        {"adspace://contact?id=1", -1},
        {"https://contact?id=1", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PavoClientDelegate::shortcutContactID(QUrl(QString::fromLatin1(c.url))), c.id) << c.url;
}

TEST(ShortcutUrl, TheSchemeIsRegisteredWithTheDesktop)
{
    EXPECT_TRUE(PavoClientDelegate::urlSchemes().contains(QStringLiteral("pavossShortcut")));
    const QString entry = UrlSchemeHandler::desktopEntry(QStringLiteral("/opt/pavo/bin/pavo-client"),
                                                         PavoClientDelegate::urlSchemes());
    EXPECT_TRUE(entry.contains(QStringLiteral("x-scheme-handler/pavossshortcut;"))) << entry.toStdString();
}

TEST(ShortcutUrl, ASignedInClientOpensTheContactAndNothingElseIsFollowed)
{
    Startup s;
    QList<int> opened;
    s.services.openContactShortcut = [&](int id) {
        opened << id;
        return true;
    };
    s.logIn();
    PavoClientDelegate& d = s.launch();
    d.setUserIsLogined(true);
    EXPECT_TRUE(d.openURL(QUrl("pavossShortcut://contact?id=42"), QString()));
    EXPECT_TRUE(d.openURL(QUrl("pavossShortcut://contact?id=42;rm%20-rf"), QString()));
    EXPECT_TRUE(d.openURL(QUrl("pavossShortcut://contact?id=abc"), QString()));
    EXPECT_EQ(opened, QList<int>{42});

    // Signed out: the login screen is what the subscriber sees, the shortcut waits for nothing.
    d.setUserIsLogined(false);
    EXPECT_TRUE(d.openURL(QUrl("pavossShortcut://contact?id=43"), QString()));
    EXPECT_EQ(opened, QList<int>{42});
}
