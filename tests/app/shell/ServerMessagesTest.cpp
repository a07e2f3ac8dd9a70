// The server messages on their own, over a recording shell, without a client launched: the
// requests of an activation by the stored account, a rejected signature's one re-login, and
// the system-message reply as they store it: the "in" rule of the target, trailing space
// trimmed, one message per id, only the newest new message kept (read still when it was
// read), and the dial tab asked to show each new message once.
#include "app/shell/ServerMessages.h"

#include "app/shell/ScreenCatalogue.h"
#include "core/FMDataBaseManager.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "core/SysMessageObj.h"
#include "platform/NotificationCenter.h"
#include "support/TestSettings.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using pavo::test::UiHarness;

namespace {

// The shell around the server messages, recording what they ask of it.
class RecordingMessagesShell final : public ServerMessages::Shell {
public:
    void sendRequest(int type, const QVariantMap& info) override
    {
        requests << type;
        infos << info;
    }
    bool accountStored() const override { return stored; }
    void selectOptimalVPS() override { calls << QStringLiteral("selectOptimalVPS"); }
    void showLoginScreen() override { calls << QStringLiteral("showLoginScreen"); }
    bool loginScreenShown() const override { return false; }
    QString softwareName() const override { return QStringLiteral("Pavo电话"); }

    bool stored = true;
    QList<int> requests;
    QList<QVariantMap> infos;
    QStringList calls;
};

// The dial tab, counting how often it is asked to show the newest message.
struct CountingDialScreen {
    int asked = 0;
};

class ServerMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        settings::accountId.setValue(QStringLiteral("10086001"));
        settings::accountPassword.setValue(QStringLiteral("secret"));
        ASSERT_TRUE(FMDataBaseManager::shareInstance().createGloabDatabase(dir.filePath("gloab.db")));
        ScreenCatalogue::clear();
        ScreenCatalogue::offer(shellLinks::showSystemMessage, [this] { ++dial->asked; });
        server.observeReplies();
    }
    void TearDown() override
    {
        server.stopObserving();
        ScreenCatalogue::clear();
        pavo::test::dropSettings();
    }

    static void reply(const QVariantList& list)
    {
        NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationGetSysMessageFinish"), nullptr,
                                                 {{"result", 0}, {"flag", "m"}, {"syslist", list}});
    }
    static QVariantMap message(const QVariant& id, const QString& content, const QString& type = QStringLiteral("in"),
                               const QString& target = QStringLiteral("515"), const QString& url = QString())
    {
        QVariantMap m{{"id", id},
                      {"content", content},
                      {"title", QStringLiteral("标题")},
                      {"redirect_type", type},
                      {"redirect_target", target},
                      {"redirect_btn_text", QStringLiteral("去看看")}};
        if (!url.isNull())
            m.insert("url", url);
        return m;
    }
    static SysMessageList stored() { return SysMessageConnection::allSysMessage().value_or(SysMessageList{}); }

    QTemporaryDir dir;
    UiHarness h;
    RecordingMessagesShell shell;
    ServerMessages server{shell};
    std::shared_ptr<CountingDialScreen> dial = std::make_shared<CountingDialScreen>();
};

} // namespace

TEST_F(ServerMessagesTest, AnActivationAsksByTheStoredAccount)
{
    server.runActivationRequests();
    EXPECT_EQ(shell.requests, (QList<int>{23, 25, 28, 27, 15, 35, 41, 16}));
    shell.requests.clear();
    shell.stored = false;
    server.runActivationRequests();
    EXPECT_EQ(shell.requests, (QList<int>{23, 16}));
}

TEST_F(ServerMessagesTest, ARejectedSignatureAsksOneReLoginAtATime)
{
    const QVariantMap rejected{{"result", 403}, {"an", 2}, {"kn", 3}, {"tk", "t9"}};
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationSignErrorEvent"), nullptr, rejected);
    EXPECT_EQ(shell.requests, QList<int>{7});
    EXPECT_EQ(settings::agwAnType.value(), QStringLiteral("2"));
    EXPECT_EQ(settings::agwKnType.value(), QStringLiteral("3"));
    EXPECT_EQ(settings::agwTkType.value(), QStringLiteral("t9"));
    // The re-login is under way: a second rejection asks nothing more.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationSignErrorEvent"), nullptr, rejected);
    EXPECT_EQ(shell.requests, QList<int>{7});
    // Another result is no rejected signature.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationSignErrorEvent"), nullptr, {{"result", 500}});
    EXPECT_EQ(shell.requests, QList<int>{7});
}

TEST_F(ServerMessagesTest, TheTargetFollowsTheInRule)
{
    const struct {
        const char* name;
        QVariantMap message;
        int kind;        // 0 inside the client, 1 outside
        QString page;
    } cases[] = {
        {"in with a url", message(1, "a", "in", "515", "adspace://inline?param={\"page\":\"504\"}"), 0,
         "adspace://inline?param={\"page\":\"504\"}"},
        {"in with an empty url", message(2, "b", "in", "515", ""), 0, "515"},
        {"in without url", message(3, "c", "in", "515"), 0, "515"},
        {"out with a url", message(4, "d", "out", "https://pavo.example/x", "https://pavo.example/y"), 1,
         "https://pavo.example/x"},
        {"wap", message(5, "e", "wap", "https://pavo.example/w"), 1, "https://pavo.example/w"},
        {"no type", message(6, "f", "", "https://pavo.example/n", "https://pavo.example/u"), 1, "https://pavo.example/n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply({c.message});
        const SysMessageList list = stored();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0]->msg_redirectType(), c.kind);
        EXPECT_EQ(list[0]->msg_redirectPage(), c.page);
        EXPECT_EQ(list[0]->msg_buttonTitle(), QStringLiteral("去看看"));
    }
}

TEST_F(ServerMessagesTest, ContentAndTitleLoseTrailingSpaceAndAnEmptyContentIsNoMessage)
{
    QVariantMap m = message(7, QStringLiteral("  余额提醒\t\r\n\u3000 "));
    m.insert("title", QStringLiteral("通知 \n"));
    reply({m});
    SysMessageList list = stored();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->msg_text(), QStringLiteral("  余额提醒"));
    EXPECT_EQ(list[0]->msg_title(), QStringLiteral("通知"));
    EXPECT_FALSE(list[0]->msg_IsRead());
    EXPECT_EQ(dial->asked, 1);

    // Only spaces and line ends: nothing to show, nothing replaced.
    reply({message(8, QStringLiteral(" \r\n\t "))});
    list = stored();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->msg_msgId(), 7);
    EXPECT_EQ(dial->asked, 1);
}

TEST_F(ServerMessagesTest, OnlyTheNewestNewMessageIsKeptAndEachIsShownOnce)
{
    reply({message(10, "第一条"), message(11, "第二条")});
    SysMessageList list = stored();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->msg_msgId(), 11);
    EXPECT_EQ(list[0]->msg_text(), QStringLiteral("第二条"));
    EXPECT_EQ(dial->asked, 2);

    // The stored message's id again, twice, and as text: known, nothing is asked.
    dial->asked = 0;
    reply({message(11, "第二条"), message(11, "第二条"), message(QStringLiteral("11"), "第二条")});
    EXPECT_EQ(dial->asked, 0);
    list = stored();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->msg_text(), QStringLiteral("第二条"));

    // A new id twice in one reply: the first of them is the message, shown once.
    reply({message(12, "新的"), message(12, "新的又一次")});
    EXPECT_EQ(dial->asked, 1);
    list = stored();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->msg_msgId(), 12);
    EXPECT_EQ(list[0]->msg_text(), QStringLiteral("新的"));
    dial->asked = 0;

    // A reply whose list is not a list changes nothing; an empty list clears the store.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationGetSysMessageFinish"), nullptr,
                                             {{"result", 0}, {"syslist", QStringLiteral("none")}});
    EXPECT_EQ(stored().size(), 1);
    reply({});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(dial->asked, 0);
}

TEST_F(ServerMessagesTest, TheNewestMessageReadStaysReadWhenTheSameListComesAgain)
{
    // The platform sends its whole list at every start: the older entries, which the last
    // reply let go, look new, but the newest message is the one the person read.
    const QVariantList list{message(20, "欢迎使用"), message(21, "资费调整"), message(22, "充值送分钟")};
    reply(list);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_FALSE(stored()[0]->msg_IsRead());
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(22, true));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        reply(list);
        const SysMessageList now = stored();
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(now[0]->msg_msgId(), 22);
        EXPECT_TRUE(now[0]->msg_IsRead()) << "the read message came back unread";
    }
    // A message the platform adds is new, and unread.
    reply(QVariantList(list) << message(23, "新活动"));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0]->msg_msgId(), 23);
    EXPECT_FALSE(stored()[0]->msg_IsRead());
}

TEST_F(ServerMessagesTest, AFailedReplyStoresNothing)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationGetSysMessageFinish"), nullptr,
                                             {{"result", 9999}, {"flag", "x"}, {"syslist", QVariantList{message(1, "a")}}});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(dial->asked, 0);
    EXPECT_NE(settings::getSysMessageFlag.value(), "x");
}
