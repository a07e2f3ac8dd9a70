// The store purchase against the demo operator on loopback: its application store (products,
// payments, signed receipts, unfinished transactions) through the store-purchase layer, and
// its API server confirming each receipt with the store before crediting, once per store
// transaction. The receipt store is a real file; the sheet is answered by the test.
#include "core_api/ApiTestSupport.h"

#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/DemoStore.h"
#include "localplatform/demo/PackagedKeys.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/StorePurchase.h"
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"
#include "screens/recharge/store/IAPHelper.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

using namespace pavo::test;
using localplatform::DemoOperator;
using localplatform::DemoStore;

namespace {

class AnswerSheet final : public StorePurchaseSheet {
public:
    void confirm(const StorePayment& payment, const StoreProduct& product, std::function<void(bool)> answer) override
    {
        ++shown;
        lastTitle = product.localizedTitle;
        lastProduct = payment.productIdentifier;
        answer(buy);
    }
    bool buy = true;
    int shown = 0;
    QString lastTitle, lastProduct;
};

class ProductsHeard final : public IAPHelperProtocal {
public:
    void getProductsWithResultSuccess(bool success, const StoreError& error) override
    {
        answers << success;
        lastError = error;
    }
    QList<bool> answers;
    StoreError lastError;
};

std::shared_ptr<RechargeCellNode> storeGoods(int id, const QString& price, const QString& appleId)
{
    auto g = std::make_shared<RechargeCellNode>();
    g->goodsID = id;
    g->priceNumStr = price;
    g->appleIdStr = appleId;
    g->goodsTypeStr = "apple";
    g->nameStr = price + QString::fromUtf8("元话费");
    return g;
}

class StorePurchase : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        demo = packagedDemo();
        const std::string why = demo->start(withoutSip());
        ASSERT_TRUE(why.empty()) << why;
        pointClientAtDemo(*demo, {.device = true, .signedIn = true});
        settings::paySource.setValue(QStringLiteral("appstore"));
        settings::showHiddenFunction.setValue(true);
        settings::rechargeListNodeArray.setValue(
            ArchivedList::archiveAll<RechargeCellNode>({storeGoods(50001, "6", "com.pavo.client.recharge6"),
                                                        storeGoods(50002, "12", "com.pavo.client.recharge12")}));
        StorePaymentQueue::setStoreURL(QUrl(QString::fromStdString(demo->store()->baseUrl())));
        StorePaymentQueue::setStoreAccount("test-buyer");
        queue = std::make_shared<StorePaymentQueue>();
        queue->setSheet(sheet);
        receipts = std::make_unique<DB_UnComfirmIAPOrderForm>(dir.filePath(DB_UnComfirmIAPOrderForm::kFileName));
        startHelper();
    }
    void TearDown() override
    {
        helper.reset();
        demo->stop();
        StorePaymentQueue::setStoreURL(QUrl());
        StorePaymentQueue::setStoreAccount(QString());
        pavo::test::dropSettings();
    }
    void startHelper()
    {
        helper = std::make_unique<IAPHelper>(*receipts, *queue);
        helper->setIapDelegate(&heard);
    }
    // Fetches the store's products through the service.
    void fetchProducts()
    {
        helper->requestProducts();
        ASSERT_TRUE(pumpUntil([&] { return !heard.answers.isEmpty(); }));
        ASSERT_TRUE(heard.answers.last());
    }
    StoreProduct product(const QString& id) const
    {
        for (const StoreProduct& p : helper->products())
            if (p.productIdentifier == id)
                return p;
        ADD_FAILURE() << "no product " << id.toStdString();
        return {};
    }
    long long credited() const
    {
        long long n = 0;
        for (const auto& [id, times] : demo->storeRecharge()->credits())
            n += times > 0;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<DemoOperator> demo;
    std::shared_ptr<AnswerSheet> sheet = std::make_shared<AnswerSheet>();
    std::shared_ptr<StorePaymentQueue> queue;
    std::unique_ptr<DB_UnComfirmIAPOrderForm> receipts;
    ProductsHeard heard;
    std::unique_ptr<IAPHelper> helper;
};

TEST_F(StorePurchase, ABoughtGoodsIsStoredConfirmedAndCreditedOnce)
{
    NotificationLog log{{IAPHelper::kProductPurchased, IAPHelper::kSucceedRecharge, IAPHelper::kFailedRecharge}};
    fetchProducts();
    ASSERT_EQ(helper->products().size(), 2);
    const long long before = demo->payments().balanceCents();

    helper->buyProduct(product("com.pavo.client.recharge12"));
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 1; }));
    EXPECT_EQ(sheet->shown, 1);
    EXPECT_EQ(sheet->lastTitle, QString::fromUtf8("12元话费"));
    EXPECT_EQ(log.count(IAPHelper::kProductPurchased), 1);
    EXPECT_EQ(log.last(IAPHelper::kProductPurchased).value("productID").toString(), "com.pavo.client.recharge12");
    EXPECT_EQ(log.count(IAPHelper::kFailedRecharge), 0);
    EXPECT_EQ(demo->payments().balanceCents(), before + 1200);
    EXPECT_EQ(receipts->countRecords(), 0);
    EXPECT_TRUE(pumpUntil([&] { return demo->store()->unfinished() == 0; }));
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("com.pavo.client.recharge12"));

    // The request: the goods of the product, the pay type, the receipt escaped.
    const auto sent = demo->api().requests();
    const auto it = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.path == "order/iphone_pay"; });
    ASSERT_NE(it, sent.end());
    const auto data = localplatform::ApiServer::formFields(it->form.at("data"));
    EXPECT_EQ(data.at("account"), localplatform::demo_account().uid);
    EXPECT_EQ(data.at("paytype"), "217");
    EXPECT_EQ(data.at("goodsid"), "50002");
    EXPECT_EQ(data.at("src"), "appstore");
    EXPECT_EQ(data.at("transacton_id"), "1");
    EXPECT_TRUE(demo->store()->verify(DemoStore::fromBase64(data.at("receipt"))).has_value());

    // The same receipt sent again (its answer was lost) credits nothing more.
    receipts->insertReceip(QByteArray::fromStdString(data.at("receipt")), "pavo", "com.pavo.client.recharge12", 1,
                           QString::fromStdString(demo->store()->sales().at(0).transactionId), "50002");
    helper->timerSubmitMethod();
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 2; }));
    EXPECT_EQ(demo->payments().balanceCents(), before + 1200);
    EXPECT_EQ(demo->storeRecharge()->credits().begin()->second, 2);
    EXPECT_EQ(receipts->countRecords(), 0);
}

TEST_F(StorePurchase, AProductReplyWithNoProductsStillReportsSuccess)
{
    settings::rechargeListNodeArray.setValue(ArchivedList::archiveAll<RechargeCellNode>({storeGoods(9, "8", "com.pavo.unknown")}));
    helper->requestProducts();
    ASSERT_TRUE(pumpUntil([&] { return !heard.answers.isEmpty(); }));
    EXPECT_EQ(heard.answers, QList<bool>{true});
    EXPECT_TRUE(helper->products().isEmpty());
    EXPECT_FALSE(helper->isGettingProducts());
    EXPECT_EQ(demo->store()->productRequests(), 1);

    // No store: the request fails with the store's text.
    StorePaymentQueue::setStoreURL(QUrl());
    helper->requestProducts();
    ASSERT_TRUE(pumpUntil([&] { return heard.answers.size() == 2; }));
    EXPECT_FALSE(heard.answers.last());
    EXPECT_FALSE(heard.lastError.localizedDescription.isEmpty());
}

TEST_F(StorePurchase, TheProductsOfAnotherStoreAreAskedAnew)
{
    fetchProducts();
    ASSERT_EQ(helper->products().size(), 2);
    // The configuration names another store: what the first one sold is not its to sell.
    localplatform::DemoStore other;
    ASSERT_TRUE(other.start());
    StorePaymentQueue::setStoreURL(QUrl(QString::fromStdString(other.baseUrl())));
    EXPECT_TRUE(helper->products().isEmpty());
    helper->requestProducts();
    ASSERT_TRUE(pumpUntil([&] { return heard.answers.size() == 2; }));
    EXPECT_TRUE(heard.answers.last());
    EXPECT_EQ(other.productRequests(), 1);
    EXPECT_EQ(helper->products().size(), 2);
    EXPECT_EQ(demo->store()->productRequests(), 1);
    helper.reset();
    other.stop();
}

TEST_F(StorePurchase, FailedPaymentsCarryTheirCodes)
{
    NotificationLog log{{IAPHelper::kProductPurchaseFailed, IAPHelper::kProductPurchased}};
    fetchProducts();
    struct Case {
        bool sheetBuys;
        DemoStore::Answer store;
        int code;
    } cases[] = {
        {false, DemoStore::Answer::Purchase, StoreErrorCode::kPaymentCancelled},
        {true, DemoStore::Answer::Cancel, StoreErrorCode::kPaymentCancelled},
        {true, DemoStore::Answer::NotAllowed, StoreErrorCode::kPaymentNotAllowed},
        {true, DemoStore::Answer::Fail, StoreErrorCode::kUnknown},
    };
    int n = 0;
    for (const Case& c : cases) {
        sheet->buy = c.sheetBuys;
        demo->store()->setAnswer(c.store);
        helper->buyProduct(product("com.pavo.client.recharge6"));
        ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kProductPurchaseFailed) == n + 1; }));
        ++n;
        EXPECT_EQ(log.last(IAPHelper::kProductPurchaseFailed).value("code").toInt(), c.code);
    }
    EXPECT_EQ(log.count(IAPHelper::kProductPurchased), 0);
    EXPECT_EQ(demo->store()->paid(), 0);
    EXPECT_EQ(receipts->countRecords(), 0);
    EXPECT_TRUE(queue->transactions().isEmpty());
}

TEST_F(StorePurchase, ARestoredTransactionStoresNothing)
{
    NotificationLog log{{IAPHelper::kProductPurchased, IAPHelper::kProductPurchaseFailed}};
    auto restored = std::make_shared<StoreTransaction>();
    restored->transactionState = StoreTransactionState::Restored;
    restored->transactionIdentifier = "77";
    restored->transactionReceipt = "old";
    restored->payment = {"com.pavo.client.recharge6", 1};
    helper->paymentQueueUpdatedTransactions(*queue, {restored});
    pumpFor(50);
    EXPECT_EQ(receipts->countRecords(), 0);
    EXPECT_TRUE(log.all().empty());
}

TEST_F(StorePurchase, APaidTransactionNotFinishedComesBackAndIsStoredOnce)
{
    fetchProducts();
    // A purchase whose client ended after the payment, before anything was stored: a queue
    // that nobody observes pays and hands the transaction to no one.
    helper.reset();
    auto lonely = std::make_shared<StorePaymentQueue>();
    lonely->setSheet(sheet);
    lonely->addPayment({"com.pavo.client.recharge6", 1});
    ASSERT_TRUE(pumpUntil([&] { return demo->store()->paid() == 1; }));
    ASSERT_EQ(demo->store()->unfinished(), 1);
    EXPECT_EQ(receipts->countRecords(), 0);

    // The next run's queue gets it from the store.
    NotificationLog log{{IAPHelper::kSucceedRecharge}};
    helper.reset();
    queue = std::make_shared<StorePaymentQueue>();
    queue->setSheet(sheet);
    startHelper();
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 1; }));
    EXPECT_EQ(credited(), 1);
    EXPECT_TRUE(pumpUntil([&] { return demo->store()->unfinished() == 0; }));
    EXPECT_EQ(receipts->countRecords(), 0);
}

// A receipt store that cannot be read (garbage, another table of its name, a file cut
// short, a folder in its place): at start it is moved aside and a new one made; the payment
// the store still holds unfinished is taken again and credited, and so is a new purchase.
TEST_F(StorePurchase, AnUnreadableReceiptStoreIsMovedAsideAndEveryPaymentIsCredited)
{
    const QString file = dir.filePath(DB_UnComfirmIAPOrderForm::kFileName);
    auto writeFile = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto exec = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"garbage", [&] { writeFile(QByteArray(64 * 1024, '\x5a')); }},
        {"another table of its name", [&] { exec("CREATE TABLE receip(name TEXT, price INTEGER)"); }},
        {"a file cut short",
         [&] {
             {
                 DB_UnComfirmIAPOrderForm full(file);
                 for (int i = 0; i < 300; ++i)
                     full.insertReceip(QByteArray(1000, 'r'), "pavo", "p", 1, QString::number(i), "50001");
             }
             QFile f(file);
             ASSERT_TRUE(f.resize(f.size() / 2 + 100));
         }},
        {"a folder in its place", [&] { ASSERT_TRUE(QDir().mkpath(file + "/inside")); }},
    };
    NotificationLog log{{IAPHelper::kSucceedRecharge}};
    int credits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper.reset();
        receipts.reset();
        // A run that could not keep receipts: the store took the payment and holds it.
        auto lonely = std::make_shared<StorePaymentQueue>();
        lonely->setSheet(sheet);
        lonely->addPayment({"com.pavo.client.recharge6", 1});
        ASSERT_TRUE(pumpUntil([&] { return demo->store()->unfinished() == 1; }));
        lonely.reset();
        ASSERT_TRUE(!QFileInfo::exists(file) || QFile::remove(file));
        c.damage();

        // The next start.
        const QStringList asideBefore = QDir(dir.path()).entryList({QString(DB_UnComfirmIAPOrderForm::kFileName) + ".unreadable-*"});
        receipts = std::make_unique<DB_UnComfirmIAPOrderForm>(file);
        queue = std::make_shared<StorePaymentQueue>();
        queue->setSheet(sheet);
        startHelper();
        ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == credits + 1; }));
        ++credits;
        EXPECT_TRUE(pumpUntil([&] { return demo->store()->unfinished() == 0; }));
        const QStringList aside = QDir(dir.path()).entryList({QString(DB_UnComfirmIAPOrderForm::kFileName) + ".unreadable-*"});
        EXPECT_EQ(aside.size(), asideBefore.size() + 1) << "the unreadable store is kept aside";
        EXPECT_TRUE(QFileInfo(file).isFile());

        heard.answers.clear();
        fetchProducts();
        helper->buyProduct(product("com.pavo.client.recharge12"));
        ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == credits + 1; }));
        ++credits;
        EXPECT_EQ(receipts->countRecords(), 0);
    }
    EXPECT_EQ(credited(), credits) << "every payment credited once";
    EXPECT_EQ(int(demo->store()->sales().size()), credits);
}

// While no receipt can be kept (here the store's folder is a file), nothing is bought: the
// store's sheet never shows and nothing is paid.
TEST_F(StorePurchase, WhileNoReceiptCanBeKeptNothingIsBought)
{
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    helper.reset();
    receipts = std::make_unique<DB_UnComfirmIAPOrderForm>(dir.filePath("blocked/receipts.sqlite3"));
    startHelper();
    fetchProducts();
    NotificationLog log{{IAPHelper::kProductPurchaseFailed, IAPHelper::kProductPurchased}};
    helper->buyProduct(product("com.pavo.client.recharge6"));
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kProductPurchaseFailed) == 1; }));
    EXPECT_EQ(log.last(IAPHelper::kProductPurchaseFailed).value("localizedDescription").toString(),
              QString::fromUtf8(IAPHelper::kCannotStoreText));
    pumpFor(200);
    EXPECT_EQ(log.count(IAPHelper::kProductPurchased), 0);
    EXPECT_EQ(sheet->shown, 0);
    EXPECT_EQ(demo->store()->paid(), 0);
}

TEST_F(StorePurchase, ARefusedReceiptBacksOffAndANewerOneGoesFirst)
{
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    Clock::install(clock);
    NotificationLog log{{IAPHelper::kSucceedRecharge, IAPHelper::kFailedRecharge}};
    // A receipt the store never signed: refused at each send.
    receipts->insertReceip("bm90IGEgcmVjZWlwdA==", "pavo", "com.pavo.client.recharge6", 1, "forged", "50001");
    helper->timerSubmitMethod();
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kFailedRecharge) == 1; }));
    EXPECT_EQ(log.last(IAPHelper::kFailedRecharge).value("result").toInt(), 2);

    fetchProducts();
    helper->buyProduct(product("com.pavo.client.recharge6"));
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 1; }));
    EXPECT_EQ(log.count(IAPHelper::kFailedRecharge), 1);  // the refused one waited
    EXPECT_EQ(receipts->countRecords(), 1);

    clock->advance(IAPHelper::kResubmitIntervalMs);
    helper->timerSubmitMethod();
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kFailedRecharge) == 2; }));
    // Refused twice, it now waits twice as long.
    clock->advance(IAPHelper::kResubmitIntervalMs);
    helper->timerSubmitMethod();
    pumpFor(100);
    EXPECT_EQ(log.count(IAPHelper::kFailedRecharge), 2);
    EXPECT_EQ(demo->storeRecharge()->receiptsRefused(), 2);
    Clock::install(nullptr);
}

TEST_F(StorePurchase, AnUnansweredSendGoesBackToWaiting)
{
    NotificationLog log{{IAPHelper::kSucceedRecharge, IAPHelper::kFailedRecharge}};
    fetchProducts();
    demo->api().setMode("order/iphone_pay", localplatform::ApiServer::Mode::Garbage);
    helper->buyProduct(product("com.pavo.client.recharge6"));
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kFailedRecharge) == 1; }));
    EXPECT_EQ(receipts->countRecords(DB_UnComfirmIAPOrderForm::kPending), 1);
    EXPECT_FALSE(helper->isSending());

    demo->api().setMode("order/iphone_pay", localplatform::ApiServer::Mode::Normal);
    helper->timerSubmitMethod();
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 1; }));
    EXPECT_EQ(receipts->countRecords(), 0);
    EXPECT_EQ(credited(), 1);
}

TEST_F(StorePurchase, TheEndpointRouteSendsTheFormAndIsConfirmed)
{
    NotificationLog log{{IAPHelper::kSucceedRecharge, IAPHelper::kFailedRecharge}};
    settings::showHiddenFunction.setValue(false);
    settings::iphoneOrderHost.setValue("127.0.0.1:" + QString::number(demo->store()->port()));
    fetchProducts();
    const long long before = demo->payments().balanceCents();
    helper->buyProduct(product("com.pavo.client.recharge6"));
    ASSERT_TRUE(pumpUntil([&] { return log.count(IAPHelper::kSucceedRecharge) == 1; }));
    EXPECT_EQ(demo->payments().balanceCents(), before + 600);
    EXPECT_EQ(demo->api().countFor("order/iphone_pay"), 0);

    // The store's receipt holds "+" and "/": the body carries them as they are, no escapes.
    const std::string body = demo->storeRecharge()->lastOrderBody();
    const size_t at = body.find("&receipt=");
    ASSERT_NE(at, std::string::npos) << body;
    const std::string receipt = body.substr(at + 9, body.find('&', at + 1) - at - 9);
    EXPECT_EQ(receipt.rfind("+//+", 0), 0u) << body;
    EXPECT_EQ(body.find('%'), std::string::npos) << body;
    EXPECT_TRUE(demo->store()->verify(DemoStore::fromBase64(receipt)).has_value());
    // The endpoint reads the form as a form decoder does: the same receipt sent escaped, or
    // with its "+" read as spaces, is the same sale (credited once, confirmed again).
    std::string escaped = receipt, spaced = receipt;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"+", "%2B"}, {"/", "%2F"}})
        for (size_t i = 0; (i = escaped.find(from, i)) != std::string::npos; i += to.size())
            escaped.replace(i, from.size(), to);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    for (const std::string& form : {escaped, spaced}) {
        const std::string answer = demo->storeRecharge()->ordersEndpoint("txtuid=10001&receipt=" + form + "&transacton_id=7");
        EXPECT_NE(answer.find("\"result\":1"), std::string::npos) << form << " " << answer;
    }
    EXPECT_EQ(demo->payments().balanceCents(), before + 600);
}

TEST(StorePurchaseForms, TheRequestEscapesTheReceiptTheEndpointTakesItAsItIs)
{
    const QByteArray receipt = "ab+cd/ef==";
    const QString data = IAPHelper::rechargeData("10001", "50001", "appstore", receipt, 3);
    EXPECT_EQ(data, "account=10001&paytype=217&goodsid=50001&src=appstore&receipt=ab%2Bcd%2Fef%3D%3D&transacton_id=3");
    EXPECT_EQ(localplatform::ApiServer::formFields(data.toStdString()).at("receipt"), receipt.toStdString());
    // The receipt-order endpoint's body carries no percent escapes: "+" and "/" go as they are.
    const QByteArray body = IAPHelper::orderBody("10001", "com.pavo.x", "appstore", receipt, 1, 4, "pavo", "2.1");
    EXPECT_EQ(body, "txtuid=10001&paytype=217&goodsid=com.pavo.x&src=appstore&receipt=ab+cd/ef==&buynum=1"
                    "&transacton_id=4&brandid=pavo&version=2.1");
    EXPECT_FALSE(body.contains('%'));

    struct Case {
        const char* host;
        const char* url;
    } cases[] = {
        {"10.1.2.3", "http://10.1.2.3:8090/uniontestorders/recharge/pay/iphoneorders.php"},
        {"127.0.0.1:4567", "http://127.0.0.1:4567/uniontestorders/recharge/pay/iphoneorders.php"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IAPHelper::orderURL(c.host), c.url) << c.host;
}

} // namespace
