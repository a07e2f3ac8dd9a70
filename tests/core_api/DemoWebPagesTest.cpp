// The demo operator's own web pages, at the addresses its configuration reply names: its
// website, the tariff, the account's details and call costs (only for the account with its
// own password in the address), all in Chinese with real content; the balance follows a new
// bound phone; the packaged fees are the tariff's rates.
#include "ApiTestSupport.h"

#include "core/PavoCommonFun.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "platform/Resources.h"
#include "screens/account/other/OtherLoginFlow.h"
#include "screens/recharge/assistant/AssistantFlow.h"
#include "support/DemoApi.h"

#include <httplib.h>

#include <QRegularExpression>
#include <QUrl>

using namespace pavo::test;
using localplatform::DemoOperator;
using localplatform::DemoWebPages;

namespace {

// Runs the demo operator on loopback with the client signed in to it, then fetches over plain HTTP
// the page addresses the client ends up holding. SetUp must have both configuration replies in
// before a test reads an address. ask() drives the client's own API requests and get() plays the
// browser, so a test can change the account through one and look for the effect through the other.
class DemoWebPagesTest : public ::testing::Test {
protected:
    // gtest runs TearDown even when an assertion here fails, and TearDown dereferences demo, so
    // demo is assigned before the first assertion.
    void SetUp() override
    {
        useSettingsIn(dir.path());
        demo = packagedDemo(true);
        DemoOperator::Options options = withoutSip();
        options.pageKey = localplatform::packaged_client_ids().pageKey;
        ASSERT_FALSE(options.pageKey.empty());
        const std::string why = demo->start(options);
        ASSERT_TRUE(why.empty()) << why;
        // Comes after start(), so the client is pointed at an operator that is already running,
        // and before the configuration requests, which have to reach it.
        pointClientAtDemo(*demo, {.signedIn = true});
        // The configuration as the client takes it from the platform.
        ask(23, QString(), "kNotificationDefaultConfigFinish");
        ask(25, QString(), "kNotificationTempateConfigFinish");
    }
    void TearDown() override
    {
        demo->stop();
        dropSettings();
    }
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        // The log listens before the request goes out, so a quick answer cannot be missed. The
        // wait is for exactly one notification: two of them arriving together would time out and
        // fail.
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    // GET of an address of the demo's server: status and body.
    std::pair<int, QString> get(const QString& address)
    {
        const QUrl url(address);
        EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1")) << address.toStdString();
        EXPECT_EQ(url.port(), demo->api().port()) << address.toStdString();
        httplib::Client http("127.0.0.1", demo->api().port());
        const auto res = http.Get(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
        // Status 0 stands for no answer at all; it is no HTTP status, so callers' checks for 200
        // or 403 fail on it.
        if (!res)
            return {0, QString()};
        return {res->status, QString::fromStdString(res->body)};
    }

    const localplatform::DemoAccount& account = localplatform::demo_account();
    // Declared before demo: members are destroyed in reverse order, so the directory holding the
    // settings outlives the operator.
    QTemporaryDir dir;
    std::unique_ptr<DemoOperator> demo;
    WebServerController& api = WebServerController::sharedInstance();
};

// Cents become yuan with two decimals, so 5 cents reads 0.05元/分钟. Dividing by 100.0 matters:
// integer division would turn rates under a yuan into 0.
QString rate(const DemoWebPages::Rate& r) { return QStringLiteral("%1元/分钟").arg(r.cents / 100.0, 0, 'f', 2); }

} // namespace

TEST_F(DemoWebPagesTest, TheConfigurationNamesEachPageWhereTheDemoServesItWithContent)
{
    const struct {
        const char* name;
        QString address;
        QStringList shows;
    } pages[] = {
        {"website", PavoCommonFun::getWebSiteUrl(), {"Pavo电话", "产品介绍", "资费标准", rate(DemoWebPages::kCallBack), rate(DemoWebPages::kPackage), "客服电话"}},
        {"tariff", settings::tariffWebUrl.value(),
         {"资费说明", rate(DemoWebPages::kCallBack), rate(DemoWebPages::kDirect), rate(DemoWebPages::kPackage)}},
        {"account details", PavoCommonFun::getAccountDetailUrl(),
         {"账户明细", QString::fromStdString(account.uid), QString::fromStdString(account.mobile), "25.80", "收支记录",
          "支付宝充值"}},
        {"call costs", PavoCommonFun::getCallLogUrl(), {"话费清单", "13912345678", "江苏 常州", "直拨", "回拨", "话费合计"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(p.address.isEmpty());
        const auto [status, body] = get(p.address);
        EXPECT_EQ(status, 200);
        for (const QString& text : p.shows)
            EXPECT_TRUE(body.contains(text)) << text.toStdString() << "\n" << body.toStdString();
    }
}

// Needs no fixture: it compares constants and packaged texts, with no operator running.
TEST(DemoRates, AreTheOnesTheClientsOwnTextsName)
{
    // The other-login tip's direct and call-back rates, and the hub's tariff row: the lowest
    // a minute comes to, the 100-yuan goods' 10,000 minutes.
    const QStringList tip = OtherLoginFlow::tipText(QStringLiteral("Pavo")).split(QLatin1Char('\n'));
    // contains() on a string list matches a whole line, so the tip needs a line with exactly this
    // label and rate, nothing before or after.
    EXPECT_TRUE(tip.contains(QStringLiteral("直拨") + rate(DemoWebPages::kDirect))) << tip.join('|').toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("回拨") + rate(DemoWebPages::kCallBack))) << tip.join('|').toStdString();
    EXPECT_EQ(QString::fromUtf8(AssistantFlow::kTariffValue), QStringLiteral("国内低至") + rate(DemoWebPages::kPackage));
    // The hub says "as low as" the package rate, which holds only while both other rates are
    // strictly higher.
    for (const auto& r : {DemoWebPages::kDirect, DemoWebPages::kCallBack})
        EXPECT_GT(r.cents, DemoWebPages::kPackage.cents);
}

TEST_F(DemoWebPagesTest, TheAccountsPagesOpenOnlyWithItsOwnPassword)
{
    // One wrong password and one empty: a missing password must be refused just like a false one.
    for (const char* password : {"654321", ""}) {
        SCOPED_TRACE(password);
        // Set before the addresses are asked for, because they carry the stored password;
        // addresses taken earlier would still hold the right one.
        settings::accountPassword.setValue(QString::fromLatin1(password));
        for (const QString& address : {PavoCommonFun::getAccountDetailUrl(), PavoCommonFun::getCallLogUrl()}) {
            const auto [status, body] = get(address);
            EXPECT_EQ(status, 403);
            EXPECT_TRUE(body.contains(QStringLiteral("重新登录")));
            // The refusal must not give away the account's number either.
            EXPECT_FALSE(body.contains(QString::fromStdString(account.mobile)));
        }
    }
}

TEST_F(DemoWebPagesTest, TheCallCostsAddUpAtTheTariffsRates)
{
    // Begun minutes are charged whole: 185 seconds is 3 minutes and 5 seconds, so 4 minutes.
    // Exactly 60 seconds stays at 1, and a call of 0 seconds costs nothing.
    EXPECT_EQ(DemoWebPages::costOf(185, DemoWebPages::kDirect), 4 * DemoWebPages::kDirect.cents);
    EXPECT_EQ(DemoWebPages::costOf(60, DemoWebPages::kCallBack), DemoWebPages::kCallBack.cents);
    EXPECT_EQ(DemoWebPages::costOf(0, DemoWebPages::kCallBack), 0);
    const auto [status, body] = get(PavoCommonFun::getCallLogUrl());
    ASSERT_EQ(status, 200);
    // Each row's cost, summed, is the total the page shows.
    QRegularExpression cost(QStringLiteral("<td class=\"n\">(\\d+\\.\\d\\d)</td></tr>"));
    double sum = 0;
    // The pattern takes only an amount in the cell that closes a table row, which is where a
    // call's cost stands.
    for (auto it = cost.globalMatch(body); it.hasNext();)
        sum += it.next().captured(1).toDouble();
    // Guards the next check: if the pattern matched nothing, the sum would be 0 and prove nothing
    // about the rows.
    EXPECT_GT(sum, 0);
    // Two decimals hide the drift of adding doubles: 0.1 + 0.2 is printed as 0.30.
    EXPECT_TRUE(body.contains(QStringLiteral("¥%1").arg(sum, 0, 'f', 2))) << sum;
}

TEST_F(DemoWebPagesTest, ARechargeShowsInTheDetailsAndTheBalanceNamesANewBoundPhone)
{
    const QVariantMap paid =
        ask(30,
            RequestForm::join({{"account", QString::fromStdString(account.uid)}, {"paytype", "5"}, {"goodsid", "40010"},
                               {"cardno", "812345678901234567"}, {"cardpwd", "812345678901234567"}}),
            "kNotificationRechargeFininsh");
    ASSERT_EQ(paid.value("result").toInt(), 0) << paid.value("reason").toString().toStdString();
    const auto [status, body] = get(PavoCommonFun::getAccountDetailUrl());
    ASSERT_EQ(status, 200);
    EXPECT_TRUE(body.contains(QStringLiteral("Pavo充值卡充值")));
    EXPECT_TRUE(body.contains(QStringLiteral("+30.00")));
    // The opening balance of 25.80 plus the card's 30.00.
    EXPECT_TRUE(body.contains(QStringLiteral("55.80")));

    const QString number = QStringLiteral("13911112222");
    // Binding takes two steps in this order: this request, with the password as its MD5, makes the
    // operator send a code to the new number, and the next one returns that code.
    ask(9, RequestForm::join({{"passwd", pavo_md5::shareUtility().md5(QString::fromStdString(account.password))},
                              {"new_phone", number}}),
        "kNotificationChangePhoneFinish");
    // No real text message arrives, so the code is read from the operator's own record, by the
    // number it was sent to.
    const QString code = QString::fromStdString(demo->subscribers().lastCodeSentTo(number.toStdString()));
    ASSERT_EQ(ask(10, RequestForm::join({{"new_phone", number}, {"code", code}}), "kNotificationBindNewPhoneFinish")
                  .value("result")
                  .toInt(),
              0);
    // The two replies name the phone under different keys, "phone" here and "mobile" in the user
    // info, and both must follow the change.
    EXPECT_EQ(ask(11, QString(), "kNotificationSearchBalanceFinish").value("phone").toString(), number);
    EXPECT_EQ(ask(35, QString(), "kNotificationUserInfoFinish").value("mobile").toString(), number);
    // Fetched anew, since the body above dates from before the binding.
    EXPECT_TRUE(get(PavoCommonFun::getAccountDetailUrl()).second.contains(number));
}

TEST_F(DemoWebPagesTest, ThePackagedFeesAreTheTariffsRates)
{
    // The client's own word on its rates (the packaged tariff and the hub's teaser, which
    // tells the lower fee) is what the platform's tariff page tells.
    const QVariantMap info = Resources::propertyList("OEMConfigure").toMap().value("ios_software_info").toMap();
    // A missing level in the property list yields an empty map and then an empty string, so a lost
    // entry fails here instead of passing unnoticed.
    EXPECT_EQ(info.value("ios_software_backcall_fee").toString(), rate(DemoWebPages::kCallBack));
    EXPECT_EQ(info.value("ios_software_directcall_fee").toString(), rate(DemoWebPages::kDirect));
    const auto [status, body] = get(settings::tariffWebUrl.value());
    ASSERT_EQ(status, 200);
    EXPECT_TRUE(body.contains(rate(DemoWebPages::kCallBack)));
    EXPECT_TRUE(body.contains(rate(DemoWebPages::kDirect)));
}
