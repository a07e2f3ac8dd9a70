// The server's voice in the application delegate: the activation requests' data, push
// feedback, "adspace" links as URL callbacks, the update alert, the recharge state, the
// re-login after a rejected signature (one at a time, with a pause after a failure), pushes
// outside the window through the desktop's notifications, and what may leave the client.
#include "StartupFixture.h"

#include "app/navigation/PavoTabBarController.h"
#include "core/AccountRecord.h"
#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "platform/DesktopNotifier.h"
#include "support/RecordingNotifier.h"
#include "platform/NotificationCenter.h"
#include "ui/AlertView.h"

#include <gtest/gtest.h>

using namespace pavo::test;

namespace {

// Takes every notification, or none when `answers` is off (no service on the bus).

QString dataOf(const Startup& s, int type)
{
    // The fixture appends to both lists in the same call, so an index found in one fits the other.
    // The newest request of the type counts; a type that was never sent gives an empty string,
    // which fails the comparison instead of reading out of range.
    const int i = int(s.requests.lastIndexOf(type));
    return i < 0 ? QString() : s.requestInfos.value(i).value("data").toString();
}

// The tests read the outcome as soon as this returns, without settling the loop, so they depend on
// the observers having run within the post.
void post(const char* name, const QVariantMap& info) { NotificationCenter::defaultCenter().post(name, nullptr, info); }

} // namespace

// The value after "pwd=" is the md5 of "123456" in lowercase hex, so the stored password does not
// appear in the data in plain form.
TEST(ServerVoice, TheTemplateRequestCarriesTheStoredPasswordsMd5)
{
    Startup s;
    s.logIn("10001", "123456");
    PavoClientDelegate& d = s.launch();
    // The launch's own activation requests wait for 3 s of virtual time that this test does not
    // let pass, so what is recorded from here on comes from the direct call below.
    s.clearRequests();
    d.serverMessages().getTempletConfigure();
    EXPECT_EQ(dataOf(s, 25), "pwd=e14fcd72fc01736928c70c08a0328de5&flag=");
}

TEST(ServerVoice, ATappedPushIsReportedWithItsId)
{
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    s.clearRequests();
    // The push names an id and a target but no message id or extra flag. Those two fields still go
    // out, empty, so the data keeps its three fields in a fixed order.
    d.push().didResponseNotifications({{"aps", QVariantMap{{"alert", "hi"}}},
                                       {"redirect", QVariantMap{{"id", "55"}, {"type", "url"}, {"target", "https://pavo.example/n"}}}});
    EXPECT_EQ(s.requests, QList<int>{18});
    EXPECT_EQ(dataOf(s, 18), "push_id=55&msg_id=&ext_flag=");
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl("https://pavo.example/n")});
}

// The id is percent-encoded before it is joined: "&" becomes %26 and "=" becomes %3D, so "a=b"
// arrives as a%3Db. Other text is encoded by its UTF-8 bytes, three for each of the two Chinese
// characters, and a space becomes %20 rather than "+".
TEST(ServerVoice, APushIdStaysOneFieldWhateverItHolds)
{
    // An id that would add the fields "uid" and "sign" were it joined as it stands, opened
    // from the notification and from the in-app alert alike.
    struct Case {
        QString id, data;
    } cases[] = {
        {"1&uid=99999&sign=x", "push_id=1%26uid%3D99999%26sign%3Dx&msg_id=&ext_flag="},
        {"a=b", "push_id=a%3Db&msg_id=&ext_flag="},
        {QString::fromUtf8("推送 7"), "push_id=%E6%8E%A8%E9%80%81%207&msg_id=&ext_flag="},
    };
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const QVariantMap push{{"aps", QVariantMap{{"alert", "hi"}}},
                               {"redirect", QVariantMap{{"id", c.id}, {"type", "url"}, {"target", "https://pavo.example/n"}}}};
        s.clearRequests();
        d.push().didResponseNotifications(push);
        EXPECT_EQ(dataOf(s, 18), c.data);
        // Without this second clearing, a missing report from the alert would go unnoticed:
        // dataOf() would find the one from the notification, which has the same data.
        s.clearRequests();
        d.push().showPushAlertView(push);
        // No button has been clicked yet: the in-app alert reports its push when it is shown, not
        // when it is answered.
        EXPECT_EQ(dataOf(s, 18), c.data);
    }
}

TEST(ServerVoice, AnInlineLinkAsAUrlCallbackSelectsTheRechargeTab)
{
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    ASSERT_EQ(d.pavoTabBarController()->selectedIndex(), 0);
    // The parameter decodes to {"page":2000}, and page 2000 leads to tab 2. The switch is read
    // after settling, since the link may finish its work on the loop.
    EXPECT_TRUE(PavoApplication::shared().handleOpenURL(QUrl("adspace://inline?param=%7B%22page%22%3A2000%7D"), "other"));
    s.h.settle();
    EXPECT_EQ(d.pavoTabBarController()->selectedIndex(), 2);
}

// Compared as text, "2.10" would sort before "2.9" because '1' is less than '9', and the update
// would be missed. Field by field, 10 is greater than 9, so it is offered. An equal or older
// version shows nothing.
TEST(ServerVoice, TheUpdateAlertComparesVersionsByTheirNumbers)
{
    const struct {
        const char* update;
        const char* current;
        bool shown;
    } cases[] = {{"2.10", "2.9", true}, {"2.9", "2.9", false}, {"2.9", "2.10", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.update) + " against " + c.current);
        // Each case has its own client and store, so an alert left by one case cannot be counted
        // in the next.
        Startup s;
        PavoClientDelegate& d = s.launch();
        // Whatever the launch itself has shown is removed first, so the count below belongs to
        // displayUpdateView().
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        // These are set after the launch because the launch writes the packaged version into
        // settings::version and would overwrite the case's value.
        settings::updateVersion.setValue(c.update);
        settings::version.setValue(c.current);
        settings::updateMandatory.setValue("");
        d.serverMessages().displayUpdateView();
        EXPECT_EQ(Startup::alertCount(ServerMessages::kUpdateAlertTag), c.shown ? 1 : 0);
    }
}

TEST(ServerVoice, AFailedRechargeStateReplyMeansNotRecharged)
{
    Startup s;
    s.logIn();
    s.launch();
    // The setting starts as true, so the failed reply has something to change; from a fresh store,
    // false would prove nothing. In this reply 1 means recharged, unlike the replies where 0
    // stands for success.
    settings::isRechargedAccount.setValue(true);
    post("kNotificationCheckRechargeFininsh", {{"result", 9999}, {"reason", "请检查您的网络后重试"}});
    EXPECT_FALSE(settings::isRechargedAccount.value());
    post("kNotificationCheckRechargeFininsh", {{"result", 1}});
    EXPECT_TRUE(settings::isRechargedAccount.value());
}

// Two settings are at play: goodsRechargeList keeps what the server sent, and
// rechargeListNodeArray is what the tab lists. The switch decides whether the first is carried
// over to the second, and it is looked at again at each of the two events, the goods' arrival and
// the configuration's reply.
TEST(ServerVoice, GoodsThatCameBeforeTheFeatureSwitchAreListedOnceTheConfigurationTurnsItOn)
{
    Startup s;
    s.logIn();
    s.launch();
    auto goods = std::make_shared<RechargeCellNode>();
    goods->goodsID = 30;
    goods->priceNumStr = "30";
    goods->nameStr = "30元套餐";
    auto listed = [] {
        return ArchivedList::unarchiveAll<RechargeCellNode>(settings::rechargeListNodeArray.value());
    };

    settings::showHiddenFunction.setValue(false);
    settings::goodsRechargeList.setValue(ArchivedList::archiveAll(QList{goods}));
    post("kNotificationGetGoodsCGFFininsh", {});
    EXPECT_TRUE(listed().isEmpty()) << "with the switch off the tab lists no goods";

    // The configuration's reply, which the request road has stored (the switch on), comes later.
    settings::showHiddenFunction.setValue(true);
    // The reply's "bootini" is empty on purpose: the switch is taken from the stored setting, not
    // from this notification. The goods are not sent again either, so the one listed afterwards
    // must come from the stored list.
    post("kNotificationDefaultConfigFinish", {{"result", 0}, {"defaultconfig", QVariantMap{{"bootini", QVariantMap{}}}}});
    const auto after = listed();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first()->goodsID, 30);

    settings::showHiddenFunction.setValue(false);
    post("kNotificationDefaultConfigFinish", {{"result", 0}, {"defaultconfig", QVariantMap{{"bootini", QVariantMap{}}}}});
    EXPECT_TRUE(listed().isEmpty()) << "switched off again: the goods leave the tab";
}

// The pauses run on virtual time, so their limits are checked to the millisecond: 5000 ms after
// the first failure, 10000 ms after the second, none after a success. Each rejection that falls
// inside a pause is dropped, not queued; a new one must come after the pause to start a login.
TEST(ServerVoice, ARejectedSignatureSendsOneReLoginAtATimeWithAPauseAfterAFailure)
{
    Startup s;
    s.logIn("10001", "123456");
    s.launch();
    s.clearRequests();
    // The rejection brings the values for the next signature. They are stored as text, so the
    // numbers 2 and 5 are read back as "2" and "5".
    const QVariantMap rejected{{"result", 403}, {"an", 2}, {"kn", 5}, {"tk", "tok"}};
    post("kNotificationSignErrorEvent", rejected);
    ASSERT_EQ(s.requests, QList<int>{7});
    EXPECT_EQ(dataOf(s, 7), AccountRecord::loginRequestData("10001", "123456"));
    EXPECT_TRUE(dataOf(s, 7).contains("passwd=e14fcd72fc01736928c70c08a0328de5&"));
    EXPECT_EQ(settings::agwAnType.value(), "2");
    EXPECT_EQ(settings::agwKnType.value(), "5");
    EXPECT_EQ(settings::agwTkType.value(), "tok");

    // Other requests rejected while the re-login is out: still one.
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 1);

    // The re-login itself is rejected: its reply, then its own 403, start nothing.
    post("kNotificationPhoneLoginFinish", rejected);
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 1);
    s.h.advance(4999);
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 1) << "within the first pause";
    s.h.advance(1);
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 2) << "after 5 s";
    // A second failure doubles the pause; a success ends it.
    post("kNotificationPhoneLoginFinish", rejected);
    s.h.advance(9999);
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 2);
    s.h.advance(1);
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 3);
    // Time does not advance between this success and the rejection after it. The fourth login
    // therefore shows that the success cleared the pause, which after a third failure would still
    // be running.
    post("kNotificationPhoneLoginFinish", {{"result", 0}, {"uid", "10001"}});
    post("kNotificationSignErrorEvent", rejected);
    EXPECT_EQ(s.requests.count(7), 4) << "no pause after a re-login that signed in";
}

TEST(ServerVoice, WithoutAnAccountNoReLogin)
{
    Startup s;
    s.launch();
    s.clearRequests();
    post("kNotificationSignErrorEvent", {{"result", 403}, {"an", 1}, {"kn", 1}, {"tk", "t"}});
    EXPECT_TRUE(s.requests.isEmpty());
}

// A web address passes with http or https, and a telephone address when the number stands alone:
// "tel:10086" is opened, but the same number followed by ";" or "?" and more text is dropped
// whole, not cut down to its digits. Nine targets go in and three come out, in the order they were
// pushed.
TEST(ServerVoice, PushTargetsLeaveTheClientOnlyAsWebOrTelephoneAddresses)
{
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    for (const char* target : {"javascript:alert(1)", "file:///etc/passwd", "sms:10086", "tel:10086",
                               "tel:10086;touch /tmp/pavo-pushed", "tel:10086?body=x", "https://pavo.example/a",
                               "http://pavo.example/b", "pavo://pay"}) {
        d.push().didResponseNotifications({{"redirect", QVariantMap{{"type", "url"}, {"target", target}}}});
    }
    EXPECT_EQ(s.opened, (QList<QUrl>{QUrl("tel:10086"), QUrl("https://pavo.example/a"), QUrl("http://pavo.example/b")}));
}

TEST(ServerVoice, APushOutsideTheWindowBecomesADesktopNotification)
{
    // The recording notifier is in place before the client starts. It keeps the text shown and the
    // click callback of each notification, so the test can play the click itself.
    auto notifier = std::make_shared<RecordingNotifier>();
    DesktopNotifier::install(notifier);
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    s.clearRequests();
    const QVariantMap push{{"aps", QVariantMap{{"alert", QStringLiteral("充值优惠")}}},
                           {"redirect", QVariantMap{{"id", "55"}, {"type", "url"}, {"target", "https://pavo.example/p"}}}};

    PavoApplication::shared().enterBackground();
    d.push().deliverRemoteNotification(push);
    ASSERT_EQ(notifier->shown.size(), 1);
    // The text is checked by its end, since a title and ": " stand before the push's own words.
    EXPECT_TRUE(notifier->shown[0].endsWith(QStringLiteral(": 充值优惠")));
    EXPECT_TRUE(s.requests.isEmpty()) << "nothing reported before the click";
    EXPECT_EQ(Startup::alertCount(PushMessages::kPushAlertTag), 0);
    // The click takes the same road as a tapped push: one report of type 18 and the target opened.
    // Until then the push counts as not seen.
    notifier->clicks[0]();
    s.h.settle();
    EXPECT_EQ(s.requests, QList<int>{18});
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl("https://pavo.example/p")});

    // No notification service: the window shows the push alert.
    notifier->answers = false;
    d.push().deliverRemoteNotification(push);
    EXPECT_EQ(Startup::alertCount(PushMessages::kPushAlertTag), 1);

    // In front: the push alert, as always.
    PavoApplication::shared().becomeActive();
    notifier->answers = true;
    d.push().deliverRemoteNotification(push);
    // The notifier would accept again, yet its count stays at 1 from the first push: the
    // application's state is what decides.
    EXPECT_EQ(notifier->shown.size(), 1);
    // The client ends while the recording notifier is still installed, and the notifier is then
    // taken out so that it does not reach the tests that follow.
    s.end();
    DesktopNotifier::install(nullptr);
}

TEST(ServerVoice, TheActivationRepliesLeaveTheirState)
{
    Startup s;
    s.logIn("777", "pw1234");
    s.launch();
    auto flag = [](const char* key) { return PublicFunction::getLocalDataBoolen(key); };
    auto text = [](const char* key) { return PublicFunction::getLocalStringDataValue(key); };

    post("kNotificationTokenReportFininsh", {{"result", 1}});
    EXPECT_FALSE(settings::remotePushTokenReportFlag.value());
    // A reply without a result is not read as 0, though a missing number would convert to 0; it
    // leaves the token unreported.
    post("kNotificationTokenReportFininsh", {{"reason", "no result"}});
    EXPECT_FALSE(settings::remotePushTokenReportFlag.value());
    post("kNotificationTokenReportFininsh", {{"result", 0}});
    EXPECT_TRUE(settings::remotePushTokenReportFlag.value());

    // The server's flag is accepted as text or as a number: "1" here, 0 in the last of the three
    // replies.
    post("kNotificationUserInfoFinish", {{"result", 0}, {"is_vip", "1"}});
    EXPECT_TRUE(settings::isVip.value());
    post("kNotificationUserInfoFinish", {{"result", 2}, {"is_vip", "0"}});
    EXPECT_TRUE(settings::isVip.value()) << "a failed reply changes nothing";
    post("kNotificationUserInfoFinish", {{"result", 0}, {"is_vip", 0}});
    EXPECT_FALSE(settings::isVip.value());

    // A result of -1 still marks the installation as recorded for account 777, while 9999 takes
    // the mark away, so the installation can be reported again.
    post("kNotificationRecordInstallNumberFinish", {{"result", -1}});
    EXPECT_TRUE(flag("777_IsRecordInstall"));
    post("kNotificationRecordInstallNumberFinish", {{"result", 9999}});
    EXPECT_FALSE(flag("777_IsRecordInstall"));

    post("kNotificationGetSysMessageFinish", {{"result", 0}, {"flag", "f7"}, {"syslist", QVariantList()}});
    EXPECT_EQ(settings::getSysMessageFlag.value(), "f7");
    // The flag of a failed reply is not stored. Keeping "f7" means the next request still asks
    // from the last list that really arrived.
    post("kNotificationGetSysMessageFinish", {{"result", 1}, {"flag", "f8"}});
    EXPECT_EQ(settings::getSysMessageFlag.value(), "f7");

    settings::getGoodsCfgFlag.setValue("old");
    const QVariantMap openFlag{{"checkin_fun_open", "1"}};
    post("kNotificationDefaultConfigFinish",
         {{"result", 0},
          {"defaultconfig",
           QVariantMap{{"bootini", QVariantMap{{"checkin_config", QVariantMap{{"checin_openFlag", openFlag}}}}}}}});
    EXPECT_EQ(settings::getGoodsCfgFlag.value(), "") << "the next goods request asks for the whole list";
    EXPECT_EQ(text("kSignOpenTotalFlag"), "1");
    // The configuration names the check-in switch but says nothing of the dial switch, and the
    // absent one is stored as "0" rather than left unset.
    EXPECT_EQ(text("kSignDialOpenFlag"), "0");
}

TEST(ServerVoice, ANewPushTokenIsReportedAndAKnownOneOnlyWhenTheAlertsChanged)
{
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    s.clearRequests();
    // Sixteen bytes, sent as 32 lowercase hex digits with the leading zero of the first byte kept.
    const QByteArray first = QByteArray::fromHex("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    d.push().didRegisterForRemoteNotificationsWithDeviceToken(first, true);
    ASSERT_EQ(s.requests, QList<int>{33});
    EXPECT_EQ(dataOf(s, 33), "token=0a1b2c3d4e5f60718293a4b5c6d7e8f9&mac=" + PublicFunction::getDeviceID() + "&flag=1");
    // The accepted report sets remotePushTokenReportFlag, the state in which a repeated token
    // needs no new request.
    post("kNotificationTokenReportFininsh", {{"result", 0}});

    // The same token again: nothing to tell; alerts turned off: told.
    d.push().didRegisterForRemoteNotificationsWithDeviceToken(first, true);
    EXPECT_EQ(s.requests.size(), 1);
    d.push().didRegisterForRemoteNotificationsWithDeviceToken(first, false);
    EXPECT_EQ(s.requests.size(), 2);
    EXPECT_TRUE(dataOf(s, 33).endsWith("&flag=0"));

    // Another token (the platform handed out a new one): the account's pushes must go there.
    d.push().didRegisterForRemoteNotificationsWithDeviceToken(QByteArray::fromHex("ffeeddccbbaa99887766554433221100"), false);
    ASSERT_EQ(s.requests.size(), 3);
    EXPECT_TRUE(dataOf(s, 33).startsWith("token=ffeeddccbbaa99887766554433221100&"));
}

TEST(ServerVoice, AForegroundPushDuringACallShowsNothingAndIsNotReported)
{
    Startup s;
    bool calling = true;
    // Set before the launch, which hands the services to the delegate. The lambda refers to the
    // local variable, so the call can be ended later without a new launch.
    s.services.isCalling = [&] { return calling; };
    s.logIn();
    PavoClientDelegate& d = s.launch();
    PavoApplication::shared().becomeActive();
    s.clearRequests();
    const QVariantMap push{{"aps", QVariantMap{{"alert", QStringLiteral("余额不足")}}},
                           {"redirect", QVariantMap{{"id", "9"}, {"type", "ui"}, {"target", "504"}}}};
    d.push().deliverRemoteNotification(push);
    EXPECT_EQ(Startup::alertCount(PushMessages::kPushAlertTag), 0);
    EXPECT_TRUE(s.requests.isEmpty());

    calling = false;
    d.push().deliverRemoteNotification(push);
    EXPECT_EQ(Startup::alertCount(PushMessages::kPushAlertTag), 1);
    // One report after two deliveries: the push that came during the call was dropped, not kept
    // for later.
    EXPECT_EQ(s.requests, QList<int>{18});
    // The client must end here, because `calling` is declared after the fixture and is gone before
    // the fixture's destructor runs, while the client's services still refer to it.
    s.end();
}

// Two pushes leave one alert. Were the second stacked on the first, or its text shown with the
// first one's target, the button would open an address that does not belong to the message on the
// screen.
TEST(ServerVoice, ANewerPushTakesTheAlertsPlaceSoThatLookFollowsWhatItShows)
{
    Startup s;
    s.logIn();
    PavoClientDelegate& d = s.launch();
    PavoApplication::shared().becomeActive();
    auto push = [](const char* alert, const char* target) {
        return QVariantMap{{"aps", QVariantMap{{"alert", QString::fromUtf8(alert)}}},
                           {"redirect", QVariantMap{{"type", "url"}, {"target", target}}}};
    };
    d.push().deliverRemoteNotification(push("第一条", "https://pavo.example/one"));
    d.push().deliverRemoteNotification(push("第二条", "https://pavo.example/two"));
    ASSERT_EQ(Startup::alertCount(PushMessages::kPushAlertTag), 1);
    ui::AlertView* alert = Startup::alert(PushMessages::kPushAlertTag);
    EXPECT_EQ(alert->message(), QString::fromUtf8("第二条"));
    // Button 1 is the one that follows the push; the address opened must be the second push's, and
    // the first must not be opened as well.
    alert->clickButtonAtIndex(1);
    s.h.settle();
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl("https://pavo.example/two")});
    s.end();
}
