// The demo operator answers the real client's requests over loopback HTTP, signed with
// the packaged keys as the client signs them: only the demo account logs in, and, logged
// in, its balance, goods, ads and messages arrive with the placeholders filled in.
#include "ApiTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "core/MutilPointDetectController.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <condition_variable>
#include <mutex>

using namespace pavo::test;
using localplatform::DemoOperator;

namespace {

// Runs the real client's requests against a demo operator on the loopback address and checks the
// replies, what the client stores from them and what the operator recorded. Each test gets its own
// settings folder and a newly started operator. ask() sends one request and pumps events until its
// notification arrives; tests that need several answers at once keep their own NotificationLog and
// wait on a condition. Those that need an account write its id and password straight into the
// settings, which the client signs with, and skip the login request. Many tests end by going
// through the operator's recorded requests to see that each signature was accepted.
class DemoOperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        demo = packagedDemo();
        const std::string why = demo->start(withoutSip());
        ASSERT_TRUE(why.empty()) << why;
        pointClientAtDemo(*demo, {.device = true});
        // Pictures left from an earlier run would let the picture checks pass without a download.
        QDir(AdListInfoCenter::adInfoFolder()).removeRecursively();
    }
    void TearDown() override
    {
        demo->stop();
        pavo::test::dropSettings();
    }
    // Sends one request and waits for its notification; its reply.
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        // Listening starts before sending, so the reply cannot slip by in between.
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    static QString md5(const QString& text)
    {
        // Gives the digest as lower-case hex, computed with Qt and so independent of the client's
        // own MD5 code.
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    }

    QTemporaryDir dir;
    std::unique_ptr<DemoOperator> demo;
    WebServerController& api = WebServerController::sharedInstance();
};

} // namespace

TEST_F(DemoOperatorTest, OnlyTheDemoAccountWithItsPasswordLogsIn)
{
    const auto& account = localplatform::demo_account();
    const QString mobile = QString::fromStdString(account.mobile), uid = QString::fromStdString(account.uid),
                  password = QString::fromStdString(account.password);
    struct Case {
        QString account, password;
        int result;
        QString reason;
    };
    // The mobile number and the uid both name the account. In the fourth row upper case does not
    // change a password of digits; the added space makes it wrong. An empty account is treated
    // like an unknown one and gets 2, not 3.
    const std::vector<Case> cases = {
        {mobile, password, 0, "登录成功"},
        {uid, password, 0, "登录成功"},
        {mobile, "654321", 3, "密码错误"},
        {mobile, password.toUpper() + " ", 3, "密码错误"},
        {"13900139000", password, 2, "账号不存在"},
        {"", password, 2, "账号不存在"},
    };
    for (const Case& c : cases) {
        // The form can be put together without escaping, as the accounts are digits or empty and
        // the password is a hex digest.
        const QVariantMap reply =
            ask(7, QString("account=%1&passwd=%2&ptype=linux&netmode=wifi").arg(c.account, md5(c.password)),
                "kNotificationPhoneLoginFinish");
        EXPECT_EQ(reply.value("result").toInt(), c.result) << c.account.toStdString() << " " << c.password.toStdString();
        EXPECT_EQ(reply.value("reason").toString(), c.reason) << c.account.toStdString();
        // Whichever name was used to log in, the reply gives both the uid and the mobile number.
        if (c.result == 0) {
            EXPECT_EQ(reply.value("uid").toString(), uid);
            EXPECT_EQ(reply.value("mobile").toString(), mobile);
            EXPECT_EQ(reply.value("basicbalance").toString(), "25.80");
        }
    }
    // The password travels only as its MD5.
    for (const auto& r : demo->api().requests()) {
        // Refused logins are checked too: a wrong password in the form is no wrong signature.
        EXPECT_TRUE(r.signatureOk) << r.path;
        EXPECT_EQ(r.body.find(account.password + "&"), std::string::npos);
    }
}

TEST_F(DemoOperatorTest, LoggedInTheAccountsBalanceGoodsAdsAndMessagesArrive)
{
    const auto& account = localplatform::demo_account();
    settings::accountId.setValue(QString::fromStdString(account.uid));
    settings::accountPassword.setValue(QString::fromStdString(account.password));

    // Type 11 sends no data of its own; the account comes from the signed-in settings.
    const QVariantMap wallet = ask(11, "", "kNotificationSearchBalanceFinish");
    EXPECT_EQ(wallet.value("result").toInt(), 0);
    EXPECT_EQ(wallet.value("balance").toString(), "25.80");
    EXPECT_EQ(wallet.value("packagelist").toList().size(), 3);
    EXPECT_EQ(wallet.value("coupon_info").toList().size(), 3);

    const QVariantMap messages = ask(15, "", "kNotificationGetSysMessageFinish");
    // Several messages, the last with markup: colours, a picture of this server and a link.
    const QVariantList syslist = messages.value("syslist").toList();
    // Fatal, because last() below must not be called on an empty list.
    ASSERT_EQ(syslist.size(), 3);
    const QString marked = syslist.last().toMap().value("content").toString();
    EXPECT_TRUE(marked.contains("<font color='red'>")) << marked.toStdString();
    // The address is known only once the operator runs, so the expected text is built from
    // apiUrl(). A placeholder left unfilled would fail here.
    EXPECT_TRUE(marked.contains("<img src='" + QString::fromStdString(demo->apiUrl()) + "/img/message_gift.png'"));
    EXPECT_TRUE(marked.contains(QString::fromStdString(demo->apiUrl()) + "/pages/help.html"));
    EXPECT_TRUE(messages.value("favourable_info").toString().contains("<font color='red'>"));

    // One log for the list and the pictures, created before the three requests go out together
    // without waiting for each other.
    NotificationLog adLog{{"kNotificationAdListInfoFinish", "kNotificationAdImageFinish"}};
    api.requestHttpServer(0, 28, {});
    api.requestHttpServer(0, 41, {});
    api.requestHttpServer(0, 23, {});
    // Waits for everything the checks below read: 33 pictures, the sum of the slot counts
    // 5+5+6+5+4+4+2+2, and two settings filled from the replies. Changing the number of ads in a
    // slot means changing both its count and this sum.
    ASSERT_TRUE(pumpUntil([&] {
        return adLog.count("kNotificationAdImageFinish") == 33 &&
               settings::goodsRechargeList.value().toList().size() == 3 &&
               !settings::vpsHostArray.value().toList().isEmpty();
    }));

    // Several ads per slot, each with its picture fetched from the demo server.
    for (const auto& [slot, count] : std::initializer_list<std::pair<const char*, int>>{
             {"000001", 5}, {"301001", 5}, {"200001", 6}, {"300001", 5}, {"100001", 4}, {"000201", 4}, {"000301", 2}, {"400001", 2}}) {
        // Names the slot in a failure message, as the loop's checks look the same for each.
        SCOPED_TRACE(slot);
        const auto ads = AdListInfoCenter::adInfoListWithType(slot);
        // The result can be empty for a slot without ads, so it is checked before it is used.
        ASSERT_TRUE(ads);
        EXPECT_EQ(ads->data.size(), count);
        // As many picture paths as ads, so that none is left without its picture.
        EXPECT_EQ(ads->imgPath.size(), count);
    }
    const auto ads = AdListInfoCenter::adInfoListWithType("000001");
    EXPECT_EQ(ads->data.first()->adImgUrl, QString::fromStdString(demo->apiUrl()) + "/img/ads/000001_1.jpg");
    const QImage picture(AdListInfoCenter::adImagePathWithKey("000001_1"));
    // An image that cannot be loaded has size 0 by 0, so this shows that the file was saved under
    // its key and can be decoded.
    EXPECT_EQ(picture.size(), QSize(640, 286));

    // The default configuration names this server's pages and the demo's voice proxies.
    EXPECT_EQ(settings::vpsHostArray.value().toList(), QVariantList{"127.0.0.1"});
    // The order counts in this comparison: the slow voice port comes first, then the regular one,
    // both as texts.
    EXPECT_EQ(settings::vpsPortArray.value().toList(),
              (QVariantList{QString::number(demo->slowVoicePort()), QString::number(demo->voicePort())}));
    for (const auto& r : demo->api().requests())
        EXPECT_TRUE(r.signatureOk) << r.path;
}

TEST_F(DemoOperatorTest, TheAddressListNamesThisServerAndItsPagesAreServed)
{
    // A plain HTTP client, because the list and the pages are fetched without the client's signed
    // request path.
    httplib::Client http("127.0.0.1", demo->api().port());
    // The client's server detection deciphers the list with the packaged key.
    const auto list = http.Get("/serverlist");
    // The result is empty when no response came at all, so it is tested before it is dereferenced.
    ASSERT_TRUE(list);
    // The reply is deciphered by the client's own code, so the operator's cipher and the client's
    // key must fit together. The outcome must be this one address and nothing else.
    EXPECT_EQ(MutilPointDetectController::candidatesOfList(QByteArray::fromStdString(list->body),
                                                           ServerSecurity::current().addressListKey),
              QStringList{QString::fromStdString(demo->apiUrl())});
    const auto help = http.Get("/pages/help.html");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->status, 200);
    EXPECT_EQ(help->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(help->body.find("<title>help</title>"), std::string::npos);
    const auto missing = http.Get("/pages/none.html");
    // A 404 is still a response, so the result is set and only the status tells of the missing
    // page.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// A platform speaks to its subscribers: every reply the signed-in client gets carries a
// Chinese text to show, never a bare "ok"; the call-back's is the one its screen shows.
TEST_F(DemoOperatorTest, EveryReplyOfTheSignedInClientCarriesAChineseText)
{
    const auto& account = localplatform::demo_account();
    // The replies are those for a signed-in client, so the account is stored before the first
    // request.
    settings::accountId.setValue(QString::fromStdString(account.uid));
    settings::accountPassword.setValue(QString::fromStdString(account.password));
    struct Case {
        int type;
        QString data, notification, reason;  // reason: the exact text, or empty for any Chinese one
    };
    // The notification names must match the client's letter for letter, "Fininsh" included; with
    // another spelling ask() would wait in vain. Type 39 expects the 320 contacts the account
    // starts with, which holds because no case here sends a backup.
    const Case cases[] = {
        {8, "callee=13800138001", "kNotificationCallFinish", "回拨请求已受理，请留意来电"},
        {11, "", "kNotificationSearchBalanceFinish", ""},
        {15, "", "kNotificationGetSysMessageFinish", ""},
        {16, "", "kNotificationRecordInstallNumberFinish", ""},
        {18, "", "kNotificationPushFeedbackFinish", ""},
        {22, "", "kNotificationCheckinFinish", ""},
        {23, "", "kNotificationDefaultConfigFinish", ""},
        {24, "", "kNotificationThirtyMinuteInfoFinish", ""},
        {25, "", "kNotificationTempateConfigFinish", ""},
        {26, "", "kNotificationCPCActiveFinish", ""},
        {27, "", "kNotificationCheckRechargeFininsh", ""},
        {33, "token=abc", "kNotificationTokenReportFininsh", ""},
        {35, "", "kNotificationUserInfoFinish", ""},
        {36, "", "kNotificationSearchLoveBalanceFinish", ""},
        {37, "", "kNotificationShareLoveMoneyFinish", ""},
        {39, "", "kNotificationContactRecoveryFinish", "恢复成功，共恢复320位联系人"},
        {40, "", "kNotificationContactBackUpInfoFinish", ""},
        {42, "", "kNotificationAwardMoneyTypeFinish", ""},
        {43, "", "kNotificationUpdateVersionFinish", ""},
    };
    // Matches a single Chinese character anywhere in the text, so digits and Latin words may stand
    // beside it.
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // One request at a time: ask() returns only after the reply, so a failure belongs to the
        // traced type.
        const QVariantMap reply = ask(c.type, c.data, c.notification);
        const QString reason = reply.value("reason").toString();
        EXPECT_TRUE(reason.contains(han)) << reason.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(reason, c.reason);
        }
    }
    for (const auto& r : demo->api().requests())
        EXPECT_TRUE(r.signatureOk) << r.path;
}

// The contact backup keeps the account's address book: the restore brings back what went
// up, and the screen's "上次备份" and "上次恢复" get the times.
TEST_F(DemoOperatorTest, ABackupIsKeptRestoredAndItsTimesAreTold)
{
    const auto& account = localplatform::demo_account();
    settings::accountId.setValue(QString::fromStdString(account.uid));
    settings::accountPassword.setValue(QString::fromStdString(account.password));
    // Anchored at both ends: date, hour and minute, with no seconds and nothing around them.
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));

    QVariantMap info = ask(40, "", "kNotificationContactBackUpInfoFinish");
    EXPECT_EQ(info.value("result").toInt(), 0);
    EXPECT_TRUE(time.match(info.value("lastbackup").toString()).hasMatch()) << "the operator's backup of the account";
    // No restore has been made yet, which is told as an empty text and not as a missing time.
    EXPECT_EQ(info.value("lastrenew").toString(), "");

    // The document as the backup screen sends it: escaped once by the screen (the request
    // escapes the data field again).
    const QString document = QString::fromUtf8(R"([{"fn":"张","gn":"三","phone":{"8":["13800138000"]}},)"
                                               R"({"fn":"","gn":"A&B=C+D","phone":{"8":["10010"]}}])");
    // The second contact's name holds &, = and +, which mean something in a form. Escaped they
    // become %26, %3D and %2B, so they cannot end the field early or turn into a space.
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(document));
    const QVariantMap up = ask(38, "vcard_contacts=" + escaped, "kNotificationContactBackUpFinish");
    EXPECT_EQ(up.value("result").toInt(), 0);
    EXPECT_EQ(up.value("reason").toString(), QStringLiteral("备份成功，共备份2位联系人"));
    // What is kept is the document itself, with the escaping undone, byte for byte.
    EXPECT_EQ(demo->contactBackups().documentOf(account.uid), document.toStdString());

    info = ask(40, "", "kNotificationContactBackUpInfoFinish");
    EXPECT_TRUE(time.match(info.value("lastbackup").toString()).hasMatch()) << info.value("lastbackup").toString().toStdString();
    // A backup must not count as a restore.
    EXPECT_EQ(info.value("lastrenew").toString(), "");

    const QVariantMap down = ask(39, "", "kNotificationContactRecoveryFinish");
    EXPECT_EQ(down.value("result").toInt(), 0);
    // Two contacts, and no longer the ones the account started with: the upload replaced them.
    EXPECT_EQ(down.value("reason").toString(), QStringLiteral("恢复成功，共恢复2位联系人"));
    const QVariantList list = down.value("contactlist").toList();
    // Fatal, because the next check reads the second entry.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].toMap().value("gn").toString(), "A&B=C+D");
    // Asked again after the restore, the only step that may fill in this time.
    info = ask(40, "", "kNotificationContactBackUpInfoFinish");
    EXPECT_TRUE(time.match(info.value("lastrenew").toString()).hasMatch());

    // A document that is not a list of contacts is refused and the kept one stays.
    const QVariantMap bad = ask(38, "vcard_contacts=%7Bnot", "kNotificationContactBackUpFinish");
    EXPECT_NE(bad.value("result").toInt(), 0);
    EXPECT_EQ(bad.value("reason").toString(), QStringLiteral("备份数据有误，请重试"));
    // Compared with the first document, to show that the refused upload neither replaced nor
    // emptied it.
    EXPECT_EQ(demo->contactBackups().documentOf(account.uid), document.toStdString());
}

TEST_F(DemoOperatorTest, TheOperatorsSwitchesShapeTheConfigurationTheClientStores)
{
    // The first two fields are set on the operator and the last two are what must reach the
    // client. Each switch is off in one row while the other is on, so a mix-up of the two would
    // show.
    const struct {
        bool tariffPage, hiddenFunctions;
        bool urlSent, switchOn;
    } cases[] = {
        {true, true, true, true},
        {false, true, false, true},
        {true, false, true, false},
    };
    QStringList flags;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tariffPage << c.hiddenFunctions);
        demo->configuration().setPublishesTariffPage(c.tariffPage);
        demo->configuration().setShowsHiddenFunctions(c.hiddenFunctions);
        // Cleared each time, or the address stored in the first round would still be there in the
        // second, where none is sent.
        settings::tariffWebUrl.setValue(QString());
        const QVariantMap reply = ask(23, "", "kNotificationDefaultConfigFinish");
        ASSERT_EQ(reply.value("result").toInt(), 0);
        const QVariantMap bootini = reply.value("defaultconfig").toMap().value("bootini").toMap();
        // With the page switched off the key is missing altogether, and is not sent with an empty
        // value.
        EXPECT_EQ(bootini.contains("url_tariff"), c.urlSent);
        EXPECT_EQ(bootini.value("url_help").toString(), QString::fromStdString(demo->apiUrl()) + "/pages/help.html");
        EXPECT_EQ(settings::tariffWebUrl.value().isEmpty(), !c.urlSent);
        EXPECT_EQ(settings::showHiddenFunction.value(), c.switchOn);
        flags << reply.value("flag").toString();
    }
    flags.removeDuplicates();
    // Three different configurations were asked for, so no two flags may be equal; a repeated one
    // would have been removed above.
    EXPECT_EQ(flags.size(), 3) << "each configuration its own flag";
}

// The console's new version and the clients' certificate running out: what the client stores
// of the configuration, and the announcement its update alert follows.
TEST_F(DemoOperatorTest, TheNewVersionAndTheCertificatesEndReachTheClient)
{
    using Update = localplatform::DemoConfiguration::Update;
    // Contains the address of this run, so it can only be built once the operator has started.
    const QString site = QString::fromStdString(demo->apiUrl()) + "/site/";
    // Reckoned from today, as the expected end of the certificate lies ten days ahead of the day
    // the test runs.
    const QString expiry = QDate::currentDate().addDays(10).toString("yyyy-MM-dd");
    // The third row sets both at once, to show that neither hides the other; the second and fourth
    // set one alone.
    const struct {
        const char* what;
        Update update;
        bool expiring;
        QString mandatory;  // stored "kUpdateMandatory" ("": none announced)
    } cases[] = {
        {"nothing", Update::None, false, ""},
        {"offered", Update::Offered, false, "auto"},
        {"forced, certificate running out", Update::Forced, true, "force"},
        {"certificate running out", Update::None, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All five settings are emptied before each round, so that a value found afterwards was
        // stored in this round.
        for (const SettingKey<QString>& key : {settings::updateMandatory, settings::updateVersion, settings::updateAddress,
                                               settings::cerExpirationDate, settings::versionUpdateUrl})
            key.setValue(QString());
        demo->configuration().setAnnouncesUpdate(c.update);
        demo->configuration().setCertificateExpiring(c.expiring);
        // Created before the request, since the announcement is caused by the same reply ask()
        // waits for.
        NotificationLog announced{{"kNotificationUpdateVersion"}};
        ASSERT_EQ(ask(23, "", "kNotificationDefaultConfigFinish").value("result").toInt(), 0);
        // Counted with no further waiting, so the announcement must have been made by the time the
        // configuration's own notification arrives.
        EXPECT_EQ(announced.count("kNotificationUpdateVersion"), c.mandatory.isEmpty() ? 0 : 1);
        if (!c.mandatory.isEmpty()) {
            EXPECT_EQ(settings::updateMandatory.value(), c.mandatory);
            EXPECT_EQ(settings::updateVersion.value(), "1.1.0");
            EXPECT_EQ(settings::updateAddress.value(), site);
        }
        EXPECT_EQ(settings::cerExpirationDate.value(), c.expiring ? expiry : QString());
        // This address goes with the certificate and not with the update: in the second row it
        // stays empty although updateAddress holds the site.
        EXPECT_EQ(settings::versionUpdateUrl.value(), c.expiring ? site : QString());
    }
}

// The demo account's address book is on the platform from the start: a restore on a new
// client brings back a few hundred contacts, Chinese and Latin names, with numbers of the
// mainland (mobile and landlines of several cities) and of other regions.
TEST_F(DemoOperatorTest, TheDemoAccountsBackupIsThereBeforeAnyClientSentOne)
{
    const auto& account = localplatform::demo_account();
    settings::accountId.setValue(QString::fromStdString(account.uid));
    settings::accountPassword.setValue(QString::fromStdString(account.password));
    const QVariantMap info = ask(40, "", "kNotificationContactBackUpInfoFinish");
    // A text that does not fit the pattern gives an invalid time, which the next check catches.
    const QDateTime made = QDateTime::fromString(info.value("lastbackup").toString(), "yyyy-MM-dd HH:mm");
    ASSERT_TRUE(made.isValid()) << info.value("lastbackup").toString().toStdString();
    // More than two days old, so the backup does not pass for one made when the operator started.
    EXPECT_LT(made, QDateTime::currentDateTime().addDays(-2));

    const QVariantMap down = ask(39, "", "kNotificationContactRecoveryFinish");
    ASSERT_EQ(down.value("result").toInt(), 0) << down.value("reason").toString().toStdString();
    const QVariantList list = down.value("contactlist").toList();
    EXPECT_GE(list.size(), 300);
    // The number in the text must follow the list that came with it: 320 contacts, 320 in the
    // sentence.
    EXPECT_EQ(down.value("reason").toString(), QStringLiteral("恢复成功，共恢复%1位联系人").arg(list.size()));
    int chinese = 0, latin = 0;
    // Sets drop duplicates, so comparing their size with the list's further down shows whether
    // something occurs twice.
    QSet<QString> regions, ids, names;
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const QVariant& v : list) {
        const QVariantMap c = v.toMap();
        ids << c.value("contactid").toString();
        // Last and first name are joined without a space; one Chinese character in the result is
        // enough to count it as Chinese.
        const QString name = c.value("lastname").toString() + c.value("firstname").toString();
        names << name;
        (name.contains(han) ? chinese : latin) += 1;
        // Numbers may sit under any of these five members, and one that is absent reads as an
        // empty list.
        for (const char* member : {"phoneGeneral", "phoneWork", "phoneHome", "mobileGeneral", "mobileHome"})
            for (const QVariant& n : c.value(member).toList()) {
                const QString number = n.toString();
                // An optional plus and 8 to 15 digits, so spaces or hyphens inside a number are
                // not accepted.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+?[0-9]{8,15}$")).match(number).hasMatch()) << number.toStdString();
                // Reduces a number to a key for its region: one with a plus keeps four characters,
                // so +85212345678 gives +852; one starting with 1 counts as mobile; any other
                // keeps its first three digits, so 01012345678 gives 010.
                regions << (number.startsWith('+') ? number.left(4) : number.startsWith('1') ? QStringLiteral("mobile") : number.left(3));
            }
    }
    EXPECT_GE(chinese, 150);
    EXPECT_GE(latin, 50);
    EXPECT_EQ(ids.size(), list.size()) << "one record id each";
    EXPECT_EQ(names.size(), list.size()) << "no name twice: a merging restore keeps them all";
    // All mobile numbers together make one key, so at least seven more must come from landlines
    // and other regions.
    EXPECT_GE(regions.size(), 8) << QStringList(regions.values()).join(' ').toStdString();
}

// An account opened waits until the SIP registrar knows its password, which may take the
// registrar's control socket its seconds on a loaded machine: meanwhile every other client's
// requests are answered, none queued behind it.
TEST_F(DemoOperatorTest, ARegistrationWaitingOnTheRegistrarHoldsNoOtherRequest)
{
    // Guards the two flags below, which the operator's callback and the test's own thread both
    // use.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, released = false;
    // Holds the registration at the point where it reports a new password. Setting entered tells
    // the test that it got there, and waiting gives the lock up, so the test can read entered and
    // set released meanwhile.
    demo->subscribers().setPasswordsChanged([&] {
        std::unique_lock g(lock);
        entered = true;
        changed.notify_all();
        // Bounded, so that a failure below cannot hang the server's stop.
        changed.wait_for(g, std::chrono::seconds(20), [&] { return released; });
    });
    // Sets the flag under the lock before notifying, so the waiting callback finds it true when it
    // wakes.
    const auto release = [&] {
        std::lock_guard g(lock);
        released = true;
        changed.notify_all();
    };

    // One log for both replies, since what matters is which of them arrives while the other is
    // held.
    NotificationLog log{{"kNotificationPhoneRegisterFinish", "kNotificationDefaultConfigFinish"}};
    api.requestHttpServer(0, 2, {{"data", "phone=13922223333&device_id=test"}});
    // The second request may go out only once the registration is really held; sent earlier, it
    // might be answered first and prove nothing.
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard g(lock);
        return entered;
    }, 10000));
    api.requestHttpServer(0, 23, {});
    // Kept in a variable and not asserted at once, so that the registration is released even when
    // no answer came.
    const bool configAnswered = pumpUntil([&] { return log.count("kNotificationDefaultConfigFinish") == 1; }, 10000);
    // Must be read before release(), after which the registration's reply could arrive at any
    // time.
    const bool registrationAnswered = log.count("kNotificationPhoneRegisterFinish") > 0;
    release();
    EXPECT_TRUE(configAnswered) << "the configuration waited behind the registration";
    EXPECT_FALSE(registrationAnswered);
    // Once released, the registration has to finish, and its result of 0 shows that the wait did
    // not spoil it.
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationPhoneRegisterFinish") == 1; }, 10000));
    EXPECT_EQ(log.last("kNotificationPhoneRegisterFinish").value("result").toInt(), 0)
        << log.last("kNotificationPhoneRegisterFinish").value("reason").toString().toStdString();
}
