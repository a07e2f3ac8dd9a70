// The backup screen against the loopback API server: the escaped document, the replies
// and their progress box, the restore's merge, the last-backup times.
#include "ContactScreensTestSupport.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "screens/calling/contacts/ContactsTourSteps.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoContactBackups.h"
#include "platform/HttpClient.h"
#include "core/NetPhoneServerController.h"
#include "core/SettingKeys.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "ui/AlertView.h"
#include "ui/ProgressHUD.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace cstest;
using localplatform::ApiServer;

class ContactBackupScreen : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        // The platform's API server on loopback, over the fixture's settings store.
        api = std::make_unique<pavo::test::LoopbackApi>(false);
        ASSERT_TRUE(api->ok());
        server = &api->server();
        server->setReply("contacts/info", R"({"result":0,"reason":"ok","lastbackup":"","lastrenew":null})");
    }
    void TearDown() override
    {
        screen.reset();
        nav.reset();
        api.reset();
        ContactScreenTest::TearDown();
    }

    // Waits (real time, bounded) for the loopback server's replies to reach the screen.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return pavo::test::LoopbackApi::pumpUntil(*h, done, timeoutMs);
    }
    int requestsTo(const std::string& path) const { return server->countFor(path); }

    void open()
    {
        screen = std::make_shared<ContactBackupViewController>();
        screen->setTitle("通讯录备份");
        nav = showInStack<ui::NavigationController>(screen);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo("contacts/info") == 1; }));
        h->settle();
    }
    // Confirms the open alert with its "sure" button, tapped through the window.
    void confirm()
    {
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
        ASSERT_TRUE(pavo::test::tapAlertButton(*h, 1));
    }
    ui::ProgressHUD* hud() { return ui::ProgressHUD::HUDForView(screen->view()); }

    // The demo operator's keeping of backups, for the tests that install it on the server:
    // declared before the server, it outlives every request the server still answers.
    localplatform::DemoContactBackups backups;
    std::unique_ptr<pavo::test::LoopbackApi> api;
    ApiServer* server = nullptr;
    std::shared_ptr<ContactBackupViewController> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST(ContactBackupEscaping, EscapesReservedCharactersAndTheRightQuoteButNotTheApostrophe)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {QString::fromUtf8("a:b&c’d'e"), "a%3Ab%26c%E2%80%99d'e"},
        {QString::fromUtf8(":/?#[]@!$&’()*+,;="), "%3A%2F%3F%23%5B%5D%40%21%24%26%E2%80%99%28%29%2A%2B%2C%3B%3D"},
        {"AZaz09-._~'", "AZaz09-._~'"},
        {" \"%<>\\^`{|}", "%20%22%25%3C%3E%5C%5E%60%7B%7C%7D"},
        {QString::fromUtf8("张三"), "%E5%BC%A0%E4%B8%89"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ContactBackupViewController::escapeBackupDocument(c.in), c.out);
    }
}

TEST_F(ContactBackupScreen, LoadingShowsTheTextsAndAsksForTheLastTimes)
{
    open();
    EXPECT_EQ(screen->backupLable()->text(), QString("备份通讯录"));
    // The server answered empty and null times: the labels keep their text.
    EXPECT_EQ(screen->lastBackupTimeLable()->text(), QString("暂无记录"));
    EXPECT_EQ(screen->lastRestoreTimeLable()->text(), QString("暂无记录"));
    EXPECT_EQ(screen->backupView()->borderWidth(), 0.5);
    EXPECT_EQ(screen->backupButton()->frame(), screen->backupView()->frame());
}

TEST_F(ContactBackupScreen, CancellingEitherConfirmationSendsNothing)
{
    open();
    for (auto* button : {screen->backupButton(), screen->restoreButton()}) {
        h->tap(button);
        h->finishAnimations();
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.last()->tag(), button == screen->backupButton() ? 1002 : 1003);
        alerts.last()->clickButtonAtIndex(0);
        h->finishAnimations();
    }
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(requestsTo("contacts/backup"), 0);
    EXPECT_EQ(requestsTo("contacts/down"), 0);
}

TEST_F(ContactBackupScreen, ABackupReachesTheServerEscapedTwiceAndShowsTheTimes)
{
    add({person("A:b/c&d=e+f", "", {mobile("10086")})});
    open();
    server->setReply("contacts/backup", R"({"result":0,"reason":"备份成功"})");
    server->setReply("contacts/info", R"({"result":0,"reason":"ok","lastbackup":"2014-05-06 09:07","lastrenew":"2014-05-01 08:00"})");
    // The server holds the backup until the waiting box has been seen.
    server->setMode("contacts/backup", ApiServer::Mode::Stall);
    h->tap(screen->backupButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(hud());
    EXPECT_TRUE(hud()->isBlocking());
    EXPECT_EQ(hud()->labelText(), QString("正在处理，请稍候..."));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("contacts/backup") == 1; }));
    server->setMode("contacts/backup", ApiServer::Mode::Normal);
    server->releaseStalled();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("contacts/info") == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return screen->lastBackupTimeLable()->text() == "2014-05-06 09:07"; }));
    EXPECT_EQ(screen->lastRestoreTimeLable()->text(), QString("2014-05-01 08:00"));

    const auto requests = server->requests();
    const auto it = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "contacts/backup"; });
    ASSERT_NE(it, requests.end());
    // The form decoded once still holds our own escaping: the document was escaped twice.
    const std::string data = it->form.at("data");
    const QString document = engine().getRecoveryJsonString();
    EXPECT_EQ(QString::fromStdString(data), "vcard_contacts=" + ContactBackupViewController::escapeBackupDocument(document));
    EXPECT_EQ(QString::fromStdString(ApiServer::urlDecode(data.substr(15))), document);
    EXPECT_NE(data.find("%3A"), std::string::npos);
    EXPECT_EQ(hud()->mode(), ui::HUDMode::Success);
    EXPECT_EQ(hud()->labelText(), QString("备份成功"));
    h->advance(1500);
    EXPECT_FALSE(hud());
}

TEST_F(ContactBackupScreen, AReplyWithoutResultEndsTheProgressBoxWithAnError)
{
    // A reply with no numeric "result" is no answer: the request fails, the box turns into
    // an error with the network text and then goes, for the backup and the restore alike;
    // the next tap (the following round) opens its confirmation again.
    open();
    for (const char* reply : {R"({"reason":"服务器忙"})", R"({})", R"({"result":null,"reason":"x"})"}) {
        for (const char* path : {"contacts/backup", "contacts/down"}) {
            SCOPED_TRACE(std::string(path) + " " + reply);
            server->setReply(path, reply);
            h->tap(std::string(path) == "contacts/backup" ? screen->backupButton() : screen->restoreButton());
            h->finishAnimations();
            confirm();
            ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->mode() == ui::HUDMode::Error; }));
            EXPECT_EQ(hud()->labelText(), QString("请检查您的网络后重试"));
            h->advance(2500);
            EXPECT_FALSE(hud()) << "the box must not keep blocking the screen";
        }
    }
}

TEST_F(ContactBackupScreen, ARestoreMergesTheServersCopyAndDeletesNothing)
{
    add({person("Anna", "", {mobile("10086")}), person("Bob", "", {mobile("10010")})});
    open();
    // Back the two up, keep what the server received, then change the handset.
    h->tap(screen->backupButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("contacts/backup") == 1 && hud() && hud()->showsOutcome(); }));
    h->advance(1500);
    std::string uploaded;
    for (const auto& r : server->requests())
        if (r.path == "contacts/backup")
            uploaded = ApiServer::urlDecode(r.form.at("data").substr(15));
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(uploaded)).array();
    ASSERT_EQ(list.size(), 2);

    auto book = AddressBook::create();
    for (const AddressBookPerson& p : book->copyArrayOfAllPeople()) {
        if (p.firstName == "Bob") {
            ASSERT_TRUE(book->removeRecord(p.recordID));
        }
    }
    AddressBookPerson carl = person("Carl", "", {mobile("10000")});
    ASSERT_TRUE(book->addRecord(carl));
    ASSERT_TRUE(book->save());
    load();

    const QByteArray reply = "{\"result\":0,\"reason\":\"恢复成功\",\"contactlist\":" +
                             QJsonDocument(list).toJson(QJsonDocument::Compact) + "}";
    server->setReply("contacts/down", reply.toStdString());
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->mode() == ui::HUDMode::Success; }));
    EXPECT_EQ(hud()->labelText(), QString("恢复成功"));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("contacts/info") == 3; }));

    QStringList names;
    for (const AddressBookPerson& p : AddressBook::create()->copyArrayOfAllPeople())
        names << p.firstName;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Anna", "Bob", "Carl"}));
    h->advance(2500);
    EXPECT_FALSE(hud());
}

TEST_F(ContactBackupScreen, FiftyThousandContactsComeBackWithNamesakesKeptApart)
{
    // A backup at the import limit, 50,000 contacts in a reply of about 4.5 MB; every name
    // is worn by ten people, each with a number of their own.
    constexpr int kContacts = 50000;
    QByteArray list = "[";
    for (int i = 0; i < kContacts; ++i) {
        const int name = i % (kContacts / 10);
        list += (i ? "," : "") + QStringLiteral("{\"contactid\":%1,\"gid\":[0],\"firstname\":\"名%2\",\"lastname\":\"张\","
                                                "\"mobileGeneral\":[\"1380%3\"]}")
                                     .arg(i + 1)
                                     .arg(name)
                                     .arg(i, 7, 10, QLatin1Char('0'))
                                     .toUtf8();
    }
    list += "]";
    const QByteArray reply = "{\"result\":0,\"reason\":\"恢复成功\",\"contactlist\":" + list + "}";
    ASSERT_GT(reply.size(), HttpClient::kMaxReplyBytes) << "larger than any other reply may be";
    server->setReply("contacts/down", reply.toStdString());
    open();
    // The main thread turns while the work goes on: the box's bar is seen moving.
    QSet<int> seen;
    auto ended = [&] {
        if (hud() && hud()->mode() == ui::HUDMode::DeterminateBar && hud()->progress() > 0 && hud()->progress() < 1)
            seen.insert(int(hud()->progress() * 100));
        return hud() && hud()->showsOutcome();
    };
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil(ended, 60000));
    EXPECT_EQ(hud()->mode(), ui::HUDMode::Success) << hud()->labelText().toStdString();
    EXPECT_EQ(hud()->labelText(), QString("恢复成功"));
    EXPECT_GE(seen.size(), 3) << "the restore went on behind a moving bar";
    const QList<AddressBookPerson> people = AddressBook::create()->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), kContacts);
    QSet<QString> numbers;
    for (const AddressBookPerson& p : people)
        if (p.firstName == QStringLiteral("名7"))
            numbers.insert(p.phones.value(0).value);
    EXPECT_EQ(numbers.size(), 10) << "the ten people called 张名7 are ten people";

    // Their backup: the document is made behind a moving bar too, and goes whole.
    h->advance(2500);
    seen.clear();
    h->tap(screen->backupButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil(ended, 60000));
    EXPECT_EQ(hud()->mode(), ui::HUDMode::Success) << hud()->labelText().toStdString();
    EXPECT_GE(seen.size(), 3) << "the document was made behind a moving bar";
    std::string uploaded;
    for (const auto& r : server->requests())
        if (r.path == "contacts/backup")
            uploaded = ApiServer::urlDecode(r.form.at("data").substr(15));
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(uploaded)).array().size(), kContacts);
}

TEST_F(ContactBackupScreen, ARestoreTooLargeToTakeSaysSoAndChangesNothing)
{
    add({person("Anna", "", {mobile("10086")})});
    const std::string pad(size_t(NetPhoneServerController::kMaxRestoreReplyBytes) + 1, 'x');
    server->setReply("contacts/down", R"({"result":0,"reason":"ok","pad":")" + pad + R"(","contactlist":[]})");
    open();
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->mode() == ui::HUDMode::Error; }, 20000));
    EXPECT_EQ(hud()->labelText(), QString("服务器返回的数据超过32MB，未能接收"));
    EXPECT_EQ(AddressBook::create()->personCount(), 1);
}

TEST_F(ContactBackupScreen, ARealAddressBookGoesToTheDemoOperatorAndComesBack)
{
    // Two thousand contacts make a form of a few hundred kilobytes: far more than a web
    // server's default form limit, well within what the client takes back in a restore.
    QList<AddressBookPerson> people;
    for (int i = 0; i < 2000; ++i)
        people << person(QStringLiteral("名%1").arg(i), QStringLiteral("张"),
                         {mobile(QStringLiteral("1380%1").arg(i, 7, 10, QLatin1Char('0')))});
    add(people);
    settings::accountId.setValue("10001");
    settings::accountPassword.setValue("123456");
    server->setPassword("10001", "123456");
    backups.install(*server);
    open();
    h->tap(screen->backupButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->showsOutcome(); }, 20000));
    EXPECT_EQ(hud()->mode(), ui::HUDMode::Success) << hud()->labelText().toStdString();
    ASSERT_FALSE(backups.documentOf("10001").empty());
    h->advance(2500);

    auto book = AddressBook::create();
    for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
        ASSERT_TRUE(book->removeRecord(p.recordID));
    ASSERT_TRUE(book->save());
    load();
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->showsOutcome(); }, 20000));
    EXPECT_EQ(hud()->mode(), ui::HUDMode::Success) << hud()->labelText().toStdString();
    EXPECT_EQ(AddressBook::create()->personCount(), 2000);
}

TEST_F(ContactBackupScreen, RestoreAnsweredMinusThreeSaysThereIsNoBackup)
{
    open();
    server->setReply("contacts/down", R"({"result":-3,"reason":"no data"})");
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->mode() == ui::HUDMode::Error; }));
    EXPECT_EQ(hud()->labelText(), QString("服务器上没有您的通讯录备份"));
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(requestsTo("contacts/info"), 1);
}

TEST_F(ContactBackupScreen, AServerFailureShowsTheReasonAndChangesNothing)
{
    add({person("Anna", "", {mobile("10086")})});
    open();
    server->setMode("contacts/down", ApiServer::Mode::Garbage);
    h->tap(screen->restoreButton());
    h->finishAnimations();
    confirm();
    ASSERT_TRUE(pumpUntil([&] { return hud() && hud()->mode() == ui::HUDMode::Error; }));
    EXPECT_FALSE(hud()->labelText().isEmpty());
    EXPECT_EQ(AddressBook::create()->personCount(), 1);
}

// The tour's contact steps, run over this harness in place of the tour's driver: the same
// code the tour of ./run runs, against the loopback API server.
TEST_F(ContactBackupScreen, TheTourStepsShowTheListADetailABackupAndItsRestore)
{
    auto list = std::make_shared<ContactListViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), list, std::make_shared<ui::ViewController>(),
                              std::make_shared<ui::ViewController>()});
    auto root = std::make_shared<CustomNavigationController>(tabs);
    h->window().setRootViewController(root);
    tabs->customTabBar();
    h->settle();
    h->finishAnimations();

    QString pictures = qEnvironmentVariable("PAVO_TEST_ARTIFACTS");
    if (pictures.isEmpty())
        pictures = QDir::tempPath();
    pictures += "/pavo-contact-tour";
    QDir().mkpath(pictures);
    // A signed-in subscriber, and the demo operator's keeping of backups on this server: the
    // restore brings back what the backup sent, the screen shows when each was made.
    settings::accountId.setValue("10001");
    settings::accountPassword.setValue("123456");
    server->setPassword("10001", "123456");
    backups.install(*server);
    pavo::test::HarnessTour tour(*h, tabs.get(), pictures);
    const bool ok = contactsTourSteps(tour, server);
    EXPECT_TRUE(ok) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(tour.lines.size(), 5);
    EXPECT_EQ(requestsTo("contacts/backup"), 1);
    EXPECT_EQ(requestsTo("contacts/down"), 1);
    EXPECT_FALSE(backups.documentOf("10001").empty());
    // The engine follows the restore's change of the address book; no load of it may be
    // left for the next test.
    EXPECT_TRUE(tour.waitUntil([&] { return engine().localContactCount() == 5; }, 5000));
    load();
    root->popToRootViewControllerAnimated(false);
    h->finishAnimations();
}
