// Configuration replies (default configuration, template, goods list) through the
// facade into the settings store, with their unchanged-flags.
#include "ApiTestSupport.h"

#include "core/AccountCheckNode.h"
#include "core/ArchivedList.h"
#include "core/DialExplainObj.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/NetPhoneServerController.h"
#include "core/PayTypeNode.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"

#include <QFile>

using namespace pavo::test;

namespace {

// Drives configuration replies into the settings store in two ways: over the test server with
// request(), which covers the flag sent, the reply and the notification, or by handing a map
// straight to the controller's save methods. The results are read back through typed keys, raw key
// names and unarchived node lists. The controller is shared by the tests while settings and log
// are fresh, so what one case stores is still there for the next case of the same test. Several
// tests rely on that to tell a value that was kept from one that was cleared.
const char* kDefaultConfig = R"({
  "result": 0, "reason": "ok", "flag": "cfg-7",
  "defaultconfig": {
    "bootini": {
      "url_help": "http://h/help", "url_tariff": "http://h/tariff", "url_tips": "", "url_fee": "http://h/fee",
      "url_vip": "http://h/vip", "url_account_details": "http://h/acct?u=%@&p=%@", "url_call_log": "http://h/log",
      "driect_call": {"sip_addr": ["10.0.0.1", "10.0.0.2"], "sip_port": [5060, "5070"]},
      "hidefunction": "appear", "cer_expiration_date": "2027-01-01", "version_update_url": "http://h/up",
      "unionpay_gateway": "http://h/union",
      "paytypes": [{"desc": "支付宝", "paytype": "4", "paykind": "704"}, {"desc": "其他", "paytype": "9", "paykind": 706}],
      "recommend_award": {"content": {"headline": "来打电话", "detail": ""}},
      "bind_reward_info": {"tips": "绑定送分钟"},
      "more_page_tips": {"bind_phone_tip": "绑定手机", "charge_top_tip": "充值送", "charge_top_tip_time": "8",
                         "invite_title": "邀请", "parise_num": "3"},
      "function_control": {"appstore_recharge": "appear", "makeTelephone": "", "sendToFriends": "show"},
      "appstore_goods": [{"name": "30元", "goods_id": 11, "price": 3000, "goods_type": "apple", "apple_id": "com.x.30"}],
      "fastMakeCallConfig": {"makeTelephone_list": [{"name": "a", "title": "t", "time": "1"}], "valid_time": "30"},
      "points_award_control": {"valid_time": "60", "backCall_cost": "0.1",
                               "makeTelephone_list": [{"name": "shown", "titile": "T", "sub_title": "S", "recommend_flag": "y", "isShow": "y"},
                                                      {"name": "hidden", "isShow": "n"}]},
      "service_phone": "4001234567", "service_qq": "", "call_default_type": "2"
    },
    "upgradeinfo": {"mandatory": "force", "new_version": "3.0", "update_addr": "http://h/app", "update_info": "新版本"}
  }
})";

// The log listens from construction, before SetUp runs, and its counts add up over a test.
// Expected counts are therefore running totals.
class ConfigurationStoreTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The recharge ad's picture is kept in the process's data folder: none yet.
        QFile::remove(WebServerController::adImageFilePath());
    }

    WebServerController& api = WebServerController::sharedInstance();
    NotificationLog log{{"kNotificationDefaultConfigFinish", "kNotificationTempateConfigFinish",
                         "kNotificationGetGoodsCGFFininsh", "kNotificationUpdateVPSArray", "kNotificationUpdateVersion",
                         "kNotificationUpdateLoginView"}};

    // Sends one configuration request with the flag stored for its type and waits for the outcome.
    // With a note it waits until the log holds `expected` of them in total; with an empty note it
    // waits for the request to end and ignores `expected`. The empty form is for replies that
    // announce nothing.
    void request(int type, const QString& note, int expected)
    {
        api.requestHttpServer(0, type, {{"data", WebServerController::configurationFlagData(type)}});
        if (note.isEmpty()) {
            ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(type); }));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return log.count(note) == expected; }));
        }
    }
    // Reads by raw name, for keys with and without a typed constant. A missing key reads as "", so
    // a test that must tell missing from empty also asks the store with contains().
    static QString text(const char* key) { return PublicFunction::getLocalStringDataValue(key); }
};

} // namespace

TEST_F(ConfigurationStoreTest, DefaultConfigurationLandsInTheSettingsWithItsTypes)
{
    // Two values are stored beforehand to show both outcomes: the reply's "url_tariff" replaces
    // "old", while its empty "service_qq" leaves "kept" alone.
    settings::tariffWebUrl.setValue("old");
    settings::customerQQ.setValue("kept");
    server->setReply("config/app", kDefaultConfig);
    request(23, "kNotificationDefaultConfigFinish", 1);

    // An expected "" covers both a member sent empty, such as "url_tips", and one the reply does
    // not hold. The valid time is the "60" of "points_award_control", not the "30" of
    // "fastMakeCallConfig". The "%@" marks in the account address must be stored untouched.
    const struct {
        const char* key;
        const char* value;
    } texts[] = {
        {settings::defaultSameFlag.name(), "cfg-7"},
        {settings::helpWebUrl.name(), "http://h/help"},
        {settings::tariffWebUrl.name(), "http://h/tariff"},
        {settings::favorableTipUrl.name(), ""},
        {"kAccountDetailWebURL", "http://h/acct?u=%@&p=%@"},
        {settings::cerExpirationDate.name(), "2027-01-01"},
        {"kUnionPayGateway", "http://h/union"},
        {settings::smsHeadTitle.name(), "来打电话"},
        {settings::smsDetailText.name(), ""},
        {"kBindRewardTips", "绑定送分钟"},
        {settings::bindPhoneTip.name(), "绑定手机"},
        {settings::bindSocialWebTip.name(), ""},
        {settings::rechargeTipShowTime.name(), "8"},
        {"kAwardPariseNum", "3"},
        {settings::appstoreRechargeShow.name(), "appear"},
        {"kShowMakeTelephone", ""},
        {settings::sendToFriendsHide.name(), "show"},
        {settings::updateMandatory.name(), "force"},
        {settings::updateVersion.name(), "3.0"},
        {settings::validTime.name(), "60"},
        {settings::callBackTariff.name(), "0.1"},
        {settings::customerPhone.name(), "4001234567"},
        {settings::customerQQ.name(), "kept"},
        {settings::defaultDialMode.name(), "2"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(text(t.key), QString::fromUtf8(t.value)) << t.key;

    // The word "appear" is stored as a real bool, not as text; the accessor alone would not show
    // the difference.
    EXPECT_EQ(SettingsStore::standard().value(settings::showHiddenFunction.key()).typeId(), QMetaType::Bool);
    EXPECT_TRUE(settings::showHiddenFunction.value());
    EXPECT_EQ(settings::vpsHostArray.value().toList(), (QVariantList{"10.0.0.1", "10.0.0.2"}));
    // The ports come as the number 5060 and the text "5070"; neither form is dropped.
    EXPECT_EQ(settings::vpsPortArray.value().toList().size(), 2);

    // Type "4" has an icon and the unknown type "9" is still stored, with an empty icon name. The
    // kind may be text or a number: 706 is read as "706".
    const auto pays = ArchivedList::unarchiveAll<PayTypeNode>(settings::rechargePayTypes.value());
    ASSERT_EQ(pays.size(), 2);
    EXPECT_EQ(pays[0]->leftIconImageName, "zfb.png");
    EXPECT_TRUE(pays[1]->leftIconImageName.isEmpty());
    EXPECT_EQ(pays[1]->payKindStr, "706");

    const auto goods =
        ArchivedList::unarchiveAll<RechargeCellNode>(settings::appstoreRechargeList.value());
    ASSERT_EQ(goods.size(), 1);
    // Prices arrive in hundredths: 3000 is stored as the text "30".
    EXPECT_EQ(goods[0]->priceNumStr, "30");
    EXPECT_EQ(goods[0]->goodsID, 11);
    EXPECT_EQ(goods[0]->appleIdStr, "com.x.30");

    const auto earn =
        ArchivedList::unarchiveAll<MakeTelePhoneCellDataNode>(settings::makeTelephoneList.value());
    ASSERT_EQ(earn.size(), 1);  // the entry with isShow "n" is not stored
    EXPECT_EQ(earn[0]->name, "shown");
    // The title is taken from the member spelled "titile" in the reply. Correcting that spelling
    // on the reading side would lose it.
    EXPECT_EQ(earn[0]->title, "T");
    EXPECT_EQ(PublicFunction::getLocalIdDataValue("kFastMakeCallList").toList().size(), 1);
    EXPECT_EQ(PublicFunction::getLocalIdDataValue("kHappyListArray").toList().size(), 0);

    // One default configuration posts all four, the goods notification among them, because it
    // carries goods of its own.
    for (const char* n : {"kNotificationUpdateVPSArray", "kNotificationUpdateVersion", "kNotificationUpdateLoginView",
                          "kNotificationGetGoodsCGFFininsh"})
        EXPECT_EQ(log.count(n), 1) << n;
}

TEST_F(ConfigurationStoreTest, UnchangedFlagIsSentBackKeptOn101AndClearedOnFailure)
{
    // The goods case has an empty note, so its waits go by the end of the request and its
    // notification is not counted.
    const struct {
        int type;
        const char* path;
        const char* flagKey;
        const char* note;
    } cases[] = {
        {23, "config/app", settings::defaultSameFlag.name(), "kNotificationDefaultConfigFinish"},
        {25, "config/tpl", settings::templateConfigSameFlag.name(), "kNotificationTempateConfigFinish"},
        {28, "config/goods", settings::getGoodsCfgFlag.name(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The reply holds a flag and no configuration, which is enough for the flag to be stored.
        server->setReply(c.path, R"({"result":0,"flag":"F1"})");
        const QString note = QString::fromLatin1(c.note);
        request(c.type, note, 1);
        EXPECT_EQ(text(c.flagKey), "F1");

        // Result 101 means unchanged. It comes with another flag, "F2", to show that the stored
        // "F1" is not replaced by it.
        server->setReply(c.path, R"({"result":101,"flag":"F2"})");
        request(c.type, QString(), 0);
        // The form sent with the second request carries the flag saved from the first, which
        // proves the round trip through the store.
        EXPECT_EQ(server->requests().back().form.at("data"), "flag=F1");
        EXPECT_EQ(text(c.flagKey), "F1");
        if (!note.isEmpty()) {
            EXPECT_EQ(log.count(note), 1);  // 101 posts nothing
        }

        server->setMode(c.path, TestApiServer::Mode::Drop);
        // Unlike 101, a dropped connection does post the notification: one from the first reply
        // and one from the failure make 2. With the flag gone, the next request can no longer
        // claim to hold the current configuration.
        request(c.type, note, note.isEmpty() ? 0 : 2);
        EXPECT_EQ(text(c.flagKey), "");
        // The key itself must be gone; the check above would also pass for a stored empty text.
        EXPECT_FALSE(SettingsStore::standard().contains(c.flagKey));
        server->setMode(c.path, TestApiServer::Mode::Normal);
    }
}

TEST_F(ConfigurationStoreTest, FeatureSwitchFollowsHideFunction)
{
    // "appear" turns the switch on, and "hide", an empty text or a missing member turn it off. An
    // unknown word keeps the earlier state, so "maybe" is tried from both. The login view is told
    // whenever the switch ends up on, even if it was on before, and not when it ends up off.
    const struct {
        const char* value;  // nullptr: member missing
        bool before;
        bool after;
        int loginViewPosts;
    } cases[] = {
        {"appear", false, true, 1}, {"hide", true, false, 0}, {"maybe", true, true, 1},
        {"maybe", false, false, 0}, {"", true, false, 0}, {nullptr, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        settings::showHiddenFunction.setValue(c.before);
        // "url_help" keeps the map from being empty, so the last case tests a missing member and
        // not a missing "bootini".
        QVariantMap bootini{{"url_help", "x"}};
        if (c.value)
            bootini.insert("hidefunction", c.value);
        // The log keeps counting across the cases, so each one is measured by the difference.
        const int before = log.count("kNotificationUpdateLoginView");
        api.saveDefaultConfig({{"result", 0}, {"defaultconfig", QVariantMap{{"bootini", bootini}}}});
        EXPECT_EQ(settings::showHiddenFunction.value(), c.after);
        EXPECT_EQ(log.count("kNotificationUpdateLoginView") - before, c.loginViewPosts);
    }
}

TEST_F(ConfigurationStoreTest, VoiceProxiesChangeOnlyWithTheirHosts)
{
    // Goes straight to the save method, since the rule under test is the comparison with the
    // stored hosts and not the transport.
    auto save = [&](QVariantList hosts, QVariantList ports) {
        api.saveDirectCallInfo({{"sip_addr", hosts}, {"sip_port", ports}});
    };
    save({"a", "b"}, {1, 2});
    EXPECT_EQ(log.count("kNotificationUpdateVPSArray"), 1);
    // Hosts are compared without regard to their order, so a reshuffled list counts as the same
    // one.
    save({"b", "a"}, {2, 1});  // same hosts, other order
    save({"a", "b"}, {7, 8});  // ports alone
    EXPECT_EQ(log.count("kNotificationUpdateVPSArray"), 1);
    // The ports of the first save stand: {2, 1} and {7, 8} came with known hosts and were ignored.
    // Storing ports alone would break their pairing by position after a reordering.
    EXPECT_EQ(settings::vpsPortArray.value().toList(), (QVariantList{1, 2}));
    save({"a", "c"}, {1, 3});
    EXPECT_EQ(log.count("kNotificationUpdateVPSArray"), 2);
    // A reply without hosts posts nothing.
    api.saveDirectCallInfo({});
    EXPECT_EQ(log.count("kNotificationUpdateVPSArray"), 2);
}

TEST(GoodsPrice, CentsBecomeShortUnits)
{
    // Zeros are trimmed from the end of the fraction only: 1250 gives "12.5", 1205 keeps its inner
    // zero as "12.05", and 10000 gives "100". Amounts below one unit get a leading zero, so 5
    // gives "0.05". Text holding digits is accepted; an empty value, a list or other text gives
    // "0".
    const struct {
        QVariant cents;
        const char* text;
    } cases[] = {{1200, "12"}, {1250, "12.5"}, {1205, "12.05"}, {1000, "10"}, {990, "9.9"},
                 {5, "0.05"},  {0, "0"},       {QString("3000"), "30"}, {QVariant(), "0"}, {10000, "100"},
                 {QVariantList{1}, "0"}, {QString("abc"), "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(WebServerController::priceTextOfCents(c.cents), c.text) << c.cents.toString().toStdString();
}

TEST_F(ConfigurationStoreTest, GoodsListStoresEntriesAndTheReloadFlag)
{
    const std::string two =
        R"({"result":0,"goods_list":[{"name":"a","goods_id":1,"price":990,"des":null},{"name":"b","goods_id":2,"price":5}],
            "adver_list":[{"url":"http://h/ad","jump_flag":"y","image":"http://127.0.0.1:1/never"}]})";
    device->network_ = NetworkKind::Cellular;  // the ad image downloads on Wi-Fi only
    server->setReply("config/goods", two);
    settings::needReloadRechargeData.setValue(true);
    request(28, "kNotificationGetGoodsCGFFininsh", 1);
    const auto goods =
        ArchivedList::unarchiveAll<RechargeCellNode>(settings::goodsRechargeList.value());
    ASSERT_EQ(goods.size(), 2);
    EXPECT_EQ(goods[0]->priceNumStr, "9.9");
    // A JSON null for "des" is stored as an empty text.
    EXPECT_EQ(goods[0]->desStr, "");
    EXPECT_EQ(goods[1]->priceNumStr, "0.05");
    // The advert is archived as one node in a byte array, not as a list like the goods, so it is
    // read with unarchive.
    const auto ad = ArchivedList::unarchive<RechargeCellNode>(
        settings::rechargeAdViewInfo.value().toByteArray());
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->jumpURL, "http://h/ad");
    EXPECT_EQ(ad->jumpFlag, "y");
    // A failed download would leave an empty file behind, so the absence of a file shows that no
    // download was tried on the cellular network.
    EXPECT_FALSE(QFile::exists(WebServerController::adImageFilePath()));

    // The same list again: no reload needed.
    settings::needReloadRechargeData.setValue(false);
    // The total expected is 2 because an identical list is announced again; just the reload flag
    // stays as it was.
    request(28, "kNotificationGetGoodsCGFFininsh", 2);
    EXPECT_FALSE(settings::needReloadRechargeData.value());

    // One entry more: reload.
    server->setReply("config/goods",
                     R"({"result":0,"goods_list":[{"name":"a","goods_id":1,"price":990},{"name":"b","goods_id":2,"price":5},{"name":"c"}]})");
    request(28, "kNotificationGetGoodsCGFFininsh", 3);
    // The added entry has a name and neither id nor price, and still makes the list count as
    // changed.
    EXPECT_TRUE(settings::needReloadRechargeData.value());
}

TEST_F(ConfigurationStoreTest, RechargeAdImageDownloadsOnWifi)
{
    server->serveFile("/img/ad.png", "PNGBYTES");
    server->setReply("config/goods", R"({"result":0,"adver_list":[{"image":")" + server->baseUrl() +
                                         R"(/img/ad.png"}]})");
    request(28, "kNotificationGetGoodsCGFFininsh", 1);
    // The notification does not wait for the picture, which is fetched separately, so the file may
    // be read only after this wait.
    api.waitForAdImageDownload();
    EXPECT_EQ(api.getImageFromDocumentFile(), QByteArray("PNGBYTES"));

    // A failed download leaves an empty file, which reads as no image.
    server->setReply("config/goods", R"({"result":0,"adver_list":[{"image":")" + server->baseUrl() +
                                         R"(/img/missing.png"}]})");
    request(28, "kNotificationGetGoodsCGFFininsh", 2);
    api.waitForAdImageDownload();
    EXPECT_TRUE(QFile::exists(WebServerController::adImageFilePath()));
    // The picture from the first reply must not be served after the failure: the file is there,
    // but "PNGBYTES" is gone from it.
    EXPECT_TRUE(api.getImageFromDocumentFile().isNull());
}

TEST_F(ConfigurationStoreTest, TemplateConfigurationStoresShareTextsAndTheCheckList)
{
    server->setReply("config/tpl", R"({"result":0,"flag":"T","recommend_url":{"share_sms":"来用吧","sms":"短信","qq":""},
        "wap_target_url":{"wap_call_log":{"url":"http://h/cl","onshow":"yes","info":"通话记录"},
                          "wap_pay_log":{"url":"http://h/pl","onshow":"no","info":"x"},
                          "wap_vip_center":{"url":"http://h/vip","onshow":"yes","info":"VIP"}}})");
    request(25, "kNotificationTempateConfigFinish", 1);
    EXPECT_EQ(text("kShareMessageContent"), "来用吧");
    EXPECT_EQ(settings::shareTextSms.value(), "短信");
    // An empty share text is not written at all, so its key stays missing.
    EXPECT_FALSE(SettingsStore::standard().contains("share_text_qq"));
    EXPECT_EQ(text("kVIPWebURL"), "http://h/vip");
    EXPECT_EQ(text("kAccountPayListWebURL"), "http://h/cl");
    const auto checks =
        ArchivedList::unarchiveAll<AccountCheckNode>(PublicFunction::getLocalIdDataValue("kAccountCheckList"));
    // Three pages are sent and two stored: "wap_pay_log" has "onshow" set to "no" and is left out
    // of the check list.
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0]->descriptstr, "通话记录");
    EXPECT_EQ(checks[1]->linkURLstr, "http://h/vip");
}

TEST_F(ConfigurationStoreTest, DefaultConfigurationWithoutBootiniClearsWhatItAlwaysWrites)
{
    // The values stored first show the two kinds of setting. The certificate date, the phone tip,
    // the switch and the pay types are rewritten on a successful reply and so are cleared when
    // "bootini" is missing; the help address is written only when it is supplied and survives.
    settings::cerExpirationDate.setValue("2026");
    settings::bindPhoneTip.setValue("tip");
    settings::helpWebUrl.setValue("kept");
    settings::showHiddenFunction.setValue(true);
    api.saveDefaultConfig({{"result", 0}, {"defaultconfig", QVariantMap{{"upgradeinfo", QVariantMap{}}}}});
    EXPECT_FALSE(settings::showHiddenFunction.value());
    EXPECT_FALSE(SettingsStore::standard().contains(settings::cerExpirationDate.key()));
    EXPECT_FALSE(SettingsStore::standard().contains(settings::bindPhoneTip.key()));
    // The pay types end as an empty list, so readers can go through them without a special case.
    EXPECT_EQ(settings::rechargePayTypes.value().toList().size(), 0);
    EXPECT_EQ(settings::helpWebUrl.value(), "kept");
}

// The dial tab's notices come with the default configuration, a list for new accounts and one
// for accounts that recharged; a reply without them leaves none.
TEST_F(ConfigurationStoreTest, TheDialNoticesOfTheDefaultConfigurationAreStoredForBothKindsOfAccount)
{
    // An entry counts only if it is an object with a content: the one with just a title and the
    // bare text are skipped. Spaces around the content are trimmed, so "  第二条  " is stored as
    // "第二条". A list of the wrong kind reads as empty and does not disturb the other one.
    const struct {
        const char* name;
        const char* dialTips;  // the member under "bootini", or nothing
        QStringList newUser, recharged;  // the contents stored
    } cases[] = {
        {"both lists",
         R"("dial_tips":{"new_user":[{"key":"n1","title":"新用户","content":"首充送30分钟","time":"今天","url":"515"},
                                     {"title":"没有内容的不算"},
                                     "not an object",
                                     {"content":"  第二条  ","next_title":"去看看","cancel_title":"稍后","left_url":"504"}],
                        "recharged":[{"content":"感谢充值","url":504}]},)",
         {"首充送30分钟", "第二条"}, {"感谢充值"}},
        {"one list, the other of the wrong kind", R"("dial_tips":{"new_user":[{"content":"只有新用户"}],"recharged":"x"},)",
         {"只有新用户"}, {}},
        {"none", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fragments that hold notices end in their own comma, so the text stays valid JSON
        // both with them and with the empty fragment.
        const std::string reply = std::string(R"({"result":0,"defaultconfig":{"bootini":{)") + c.dialTips +
                                  R"("hidefunction":"appear"}}})";
        // Parsing real JSON gives the values the types a server reply would have, such as the
        // number 504 beside the text "515" for "url".
        api.saveDefaultConfig(NetPhoneServerController::parseReply(QByteArray::fromStdString(reply)));
        auto contents = [](const char* key) {
            QStringList out;
            for (const auto& n :
                 ArchivedList::unarchiveAll<DialExplainObj>(PublicFunction::getLocalIdDataValue(QString::fromLatin1(key))))
                out << n->explainContent;
            return out;
        };
        // The cases share one store, so the last one also proves clearing: "只有新用户" from the case
        // before must be gone when the reply has no notices.
        EXPECT_EQ(contents(settings::dialNewUserTipsInfo.name()), c.newUser);
        EXPECT_EQ(contents(settings::dialTipsInfo.name()), c.recharged);
    }
    // The fields of a notice as the server names them.
    api.saveDefaultConfig(NetPhoneServerController::parseReply(R"({"result":0,"defaultconfig":{"bootini":{"dial_tips":{"new_user":[
        {"key":"n1","title":"新用户","content":"首充送30分钟","time":"今天 09:30","url":"515","left_url":"504",
         "next_title":"去看看","cancel_title":"稍后"}]}}}})"));
    const auto stored =
        ArchivedList::unarchiveAll<DialExplainObj>(settings::dialNewUserTipsInfo.value());
    // The two addresses are kept apart: "url" goes to jumpUrlStr and "left_url" to leftUrlStr.
    // Swapped members would pass the content checks above and fail here.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->msgKey, "n1");
    EXPECT_EQ(stored[0]->explainTitle, QString::fromUtf8("新用户"));
    EXPECT_EQ(stored[0]->msgTimeStr, QString::fromUtf8("今天 09:30"));
    EXPECT_EQ(stored[0]->jumpUrlStr, "515");
    EXPECT_EQ(stored[0]->leftUrlStr, "504");
    EXPECT_EQ(stored[0]->explainNextTitle, QString::fromUtf8("去看看"));
    EXPECT_EQ(stored[0]->explainCancelTitle, QString::fromUtf8("稍后"));
}
