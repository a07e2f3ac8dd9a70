/*
 * Turns a paid store transaction into a stored receipt and sends the receipts to the platform one
 * at a time. Transactions enter through paymentQueueUpdatedTransactions; completeTransaction makes
 * sure the receipt has a row before it finishes the transaction, then calls submitNext. That takes
 * one due row and sends it to one of two endpoints, whose callbacks both end in answered, which
 * deletes, defers or releases the row. sending_ marks the receipt under way and ties the two
 * together. Products are fetched separately and kept for the store address they came from.
 */
#include "screens/recharge/store/IAPHelper.h"

#include "core/AccountRecord.h"
#include "platform/HttpClient.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "screens/recharge/list/RechargeListFlow.h"
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

#include <atomic>

Q_LOGGING_CATEGORY(lcIap, "pavo.iap")

namespace {

std::function<void(const char*)>& stepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

void step(const char* name)
{
    if (stepHook())
        stepHook()(name);
}

QString escaped(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The first refusal waits kResubmitIntervalMs and each further one doubles it: refusal 3 waits
// four intervals, if that is below the limit. The loop stops at the limit, so a large count cannot
// overflow, and qMin cuts the last doubling back to it.
qint64 backOffMs(int refusals)
{
    qint64 wait = IAPHelper::kResubmitIntervalMs;
    for (int i = 1; i < refusals && wait < IAPHelper::kLongestBackOffMs; ++i)
        wait *= 2;
    return qMin(wait, IAPHelper::kLongestBackOffMs);
}

} // namespace

namespace {
std::atomic<IAPHelper*> made{nullptr};
}

IAPHelper& IAPHelper::sharedInstance()
{
    static IAPHelper helper(DB_UnComfirmIAPOrderForm::shareInstance(), StorePaymentQueue::defaultQueue());
    // Set when the constructor has returned, so sharedIfMade gives null until the helper is
    // complete.
    made = &helper;
    return helper;
}

IAPHelper* IAPHelper::sharedIfMade() { return made.load(); }

IAPHelper::IAPHelper(DB_UnComfirmIAPOrderForm& store, StorePaymentQueue& queue) : store_(store), queue_(queue)
{
    // A store that cannot be read is replaced before anything is bought or handed over:
    // the store's unfinished transactions then find a place for their receipts.
    store_.openOrSetAside();
    // Receipts taken for sending by a process that ended wait again.
    if (const int n = store_.resetTakenRecords(); n > 0)
        qCInfo(lcIap) << n << "receipt(s) of an earlier run wait to be sent again";
    configureStore();
    queue_.addTransactionObserver(this);
    timer_ = Scheduler::shared().every(kResubmitIntervalMs, [this] { timerSubmitMethod(); });
    // The weak pointer expires with the helper, so a turn that runs after its end does nothing.
    // The other posted turns and both replies in submitNext use the same test.
    std::weak_ptr<bool> alive = alive_;
    Scheduler::shared().runOnMain([this, alive] {
        if (alive.lock())
            submitNext();
    });
}

IAPHelper::~IAPHelper()
{
    IAPHelper* self = this;
    made.compare_exchange_strong(self, nullptr);
    *alive_ = false;
    Scheduler::shared().cancel(timer_);
    queue_.removeTransactionObserver(this);
    // The row of a cancelled exchange stays taken; resetTakenRecords in the next constructor over
    // the same store makes it pending again.
    if (orderExchange_)
        HttpClient::shared().cancel(orderExchange_);
}

// Runs again before each purchase and product request, so a store address that arrives after start
// is still picked up. An empty setting leaves the present address.
void IAPHelper::configureStore()
{
    // The store the server's configuration names (a test or tool may have set one itself).
    const QString url = settings::appStoreUrl.value();
    if (!url.isEmpty() && QUrl(url) != StorePaymentQueue::storeURL())
        StorePaymentQueue::setStoreURL(QUrl(url));
    queue_.lookForUnfinishedTransactions();
}

void IAPHelper::setStepHook(std::function<void(const char*)> hook) { stepHook() = std::move(hook); }

QList<StoreProduct> IAPHelper::products() const
{
    // The list counts just for the store it came from. After a change of address it reads as
    // empty, which makes requestProducts ask the new store.
    return productsStore_ == StorePaymentQueue::storeURL() ? products_ : QList<StoreProduct>{};
}

bool IAPHelper::isGettingProducts()
{
    std::lock_guard g(lock_);
    return bGettingProducts_;
}

QStringList IAPHelper::storeProductIDs()
{
    QStringList ids = RechargeListFlow::productIdsByPrice(RechargeListFlow::storedGoods()).values();
    ids.removeDuplicates();
    return ids;
}

QString IAPHelper::goodsIDOfProduct(const QString& productID)
{
    if (productID.isEmpty())
        return QString();
    for (const auto& goods : RechargeListFlow::storedGoods())
        if (goods->appleIdStr.compare(productID, Qt::CaseInsensitive) == 0)
            return QString::number(goods->goodsID);
    return QString();
}

void IAPHelper::requestProducts()
{
    bool start = false;
    {
        std::lock_guard g(lock_);
        // No answer is given here: the request under way calls the delegate when it ends. Testing
        // and setting the flag under one lock keeps two callers from both starting a request.
        if (bGettingProducts_)
            return;
        start = bGettingProducts_ = products().isEmpty();
    }
    if (!start) {
        if (iapDelegate_)
            iapDelegate_->getProductsWithResultSuccess(true, StoreError{});
        return;
    }
    configureStore();
    {
        std::lock_guard g(lock_);
        // configureStore may just have changed the address, so products of the former store are
        // dropped before new ones are appended.
        if (productsStore_ != StorePaymentQueue::storeURL()) {
            products_.clear();
            productsStore_ = StorePaymentQueue::storeURL();
        }
    }
    request_ = std::make_unique<StoreProductsRequest>(storeProductIDs());
    request_->setDelegate(this);
    request_->start();
}

void IAPHelper::productsRequestDidReceiveResponse(StoreProductsRequest&, const QList<StoreProduct>& products,
                                                  const QStringList& invalid)
{
    if (!invalid.isEmpty())
        qCInfo(lcIap) << "the store does not know" << invalid;
    products_ += products;
    {
        // Cleared before the delegate is called, because a repeated requestProducts from there
        // would otherwise return at once without an answer.
        std::lock_guard g(lock_);
        bGettingProducts_ = false;
    }
    // Even with no products: the caller asks again, at most twice a purchase.
    if (iapDelegate_)
        iapDelegate_->getProductsWithResultSuccess(true, StoreError{});
}

void IAPHelper::requestDidFailWithError(StoreProductsRequest&, const StoreError& error)
{
    {
        std::lock_guard g(lock_);
        bGettingProducts_ = false;
    }
    if (iapDelegate_)
        iapDelegate_->getProductsWithResultSuccess(false, error);
}

void IAPHelper::requestDidFinish(StoreProductsRequest&)
{
    std::lock_guard g(lock_);
    bGettingProducts_ = false;
    // The request is dropped at the next turn: it is still answering now.
    std::weak_ptr<bool> alive = alive_;
    Scheduler::shared().runOnMain([this, alive] {
        if (alive.lock() && request_ && !bGettingProducts_)
            request_.reset();
    });
}

void IAPHelper::buyProduct(const StoreProduct& product)
{
    configureStore();
    // Nothing is paid for that could not be credited: without a place for its receipt the
    // purchase is not offered at all.
    if (!store_.canStore()) {
        qCWarning(lcIap) << "no purchase: the receipt store cannot keep a receipt";
        std::weak_ptr<bool> alive = alive_;
        // Copied because product is a reference and may be gone when the posted turn runs.
        const QString productID = product.productIdentifier;
        Scheduler::shared().runOnMain([this, alive, productID] {
            if (alive.lock())
                post(kProductPurchaseFailed, {{"productID", productID},
                                              {"code", StoreErrorCode::kUnknown},
                                              {"localizedDescription", QString::fromUtf8(kCannotStoreText)}});
        });
        return;
    }
    queue_.addPayment(StorePayment::paymentWithProduct(product));
}

void IAPHelper::paymentQueueUpdatedTransactions(StorePaymentQueue&, const QList<StoreTransactionPtr>& transactions)
{
    for (const StoreTransactionPtr& t : transactions) {
        switch (t->transactionState) {
        case StoreTransactionState::Purchased: completeTransaction(t); break;
        case StoreTransactionState::Failed: failedTransaction(t); break;
        case StoreTransactionState::Restored: restoreTransaction(t); break;
        case StoreTransactionState::Purchasing: break;
        }
    }
}

// The order here keeps a paid purchase from being lost: the receipt is written to store_ before
// finishTransaction, and content and sending follow. If the process ends between the two, a
// transaction handed over again is looked up by its identifier, and its row, if still there, is
// used instead of a second one.
void IAPHelper::completeTransaction(const StoreTransactionPtr& t)
{
    step("paid");
    const QString productID = t->payment.productIdentifier;
    // A transaction the store hands over again (its finish did not reach the store) is
    // stored once.
    qint64 recordID = store_.recordIdOfTransaction(t->transactionIdentifier);
    if (recordID < 0) {
        QString goodsID = goodsIDOfProduct(productID);
        if (goodsID.isEmpty())
            goodsID = selectedGoodsID_;
        recordID = store_.insertReceip(t->transactionReceipt.toBase64(), settings::brandId.value(), productID,
                                       t->payment.quantity, t->transactionIdentifier, goodsID);
        if (recordID < 0) {
            // Not finished: the store hands it over again at the next start.
            qCWarning(lcIap) << "a paid transaction's receipt could not be stored; it stays with the store";
            post(kProductPurchaseFailed, {{"productID", productID},
                                          {"code", StoreErrorCode::kUnknown},
                                          {"localizedDescription", QString::fromUtf8(kNotStoredText)}});
            return;
        }
    }
    step("stored");
    queue_.finishTransaction(t);
    provideContent(productID);
    submitNext();
}

void IAPHelper::failedTransaction(const StoreTransactionPtr& t)
{
    queue_.finishTransaction(t);
    post(kProductPurchaseFailed, {{"productID", t->payment.productIdentifier},
                                  {"code", t->error.code},
                                  {"localizedDescription", t->error.localizedDescription}});
}

void IAPHelper::restoreTransaction(const StoreTransactionPtr& t) { queue_.finishTransaction(t); }

// Marks the product as bought locally and tells listeners at once. This is not the credit:
// kSucceedRecharge follows when the platform accepts the receipt. An empty id sets no flag but is
// still posted.
void IAPHelper::provideContent(const QString& productID)
{
    if (!productID.isEmpty())
        PublicFunction::setLocalDataBoolen(true, productID);
    post(kProductPurchased, {{"productID", productID}});
}

void IAPHelper::timerSubmitMethod() { submitNext(); }

QString IAPHelper::rechargeData(const QString& account, const QString& goodsID, const QString& paySource,
                                const QByteArray& receipt, qint64 recordID)
{
    // All six values go to one arg() call, which replaces the markers in a single pass. Escaped
    // text contains sequences such as "%2B" for "+", and with chained calls the "%2" in it would
    // be taken for a marker. transacton_id carries the row's record id, not the store's
    // transaction id.
    return QStringLiteral("account=%1&paytype=%2&goodsid=%3&src=%4&receipt=%5&transacton_id=%6")
        .arg(escaped(account), QLatin1String(kPayType), escaped(goodsID), escaped(paySource),
             escaped(QString::fromLatin1(receipt)), QString::number(recordID));
}

// Here goodsid takes the product id, where rechargeData sends the goods id.
QByteArray IAPHelper::orderBody(const QString& account, const QString& productID, const QString& paySource,
                                const QByteArray& receipt, int buyNumber, qint64 recordID, const QString& brandID,
                                const QString& version)
{
    // The endpoint reads its fields as they come: nothing is percent-escaped, and a base64
    // receipt keeps its "+" and "/" (the endpoint takes a "+" its form decoder turned into
    // a space back).
    return QStringLiteral("txtuid=%1&paytype=%2&goodsid=%3&src=%4&receipt=%5&buynum=%6&transacton_id=%7&brandid=%8&version=%9")
        .arg(account, QLatin1String(kPayType), productID, paySource, QString::fromLatin1(receipt),
             QString::number(buyNumber), QString::number(recordID), brandID, version)
        .toUtf8();
}

QString IAPHelper::orderURL(const QString& host)
{
    if (host.isEmpty())
        return QString();
    // With the scheme in front, QUrl reads "host:8080" as host and port. That port is kept, a
    // missing one becomes kOrderPort, and any path in the setting gives way to kOrderPath.
    const QUrl parsed(QStringLiteral("http://") + host);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QString();
    return QStringLiteral("http://%1:%2%3").arg(parsed.host()).arg(parsed.port(kOrderPort)).arg(QLatin1String(kOrderPath));
}

// Sends at most one receipt at a time, so the constructor's turn, the timer, a purchase and a
// success can all call it. Without an account id no row is taken and the receipts wait.
void IAPHelper::submitNext()
{
    if (sending_ || settings::accountId.value().isEmpty())
        return;
    QVariantMap record;
    // getRecord marks the row taken. From here on answered() must be reached with its id, or
    // sending_ stays set and nothing else is sent.
    if (!store_.getRecord(record))
        return;
    const qint64 recordID = record.value("record_id").toLongLong();
    sending_ = Sending{recordID, record.value("attempts").toInt()};
    const QByteArray receipt = record.value("receip").toByteArray();
    QString goodsID = record.value("goodsID").toString();
    // A row may have no goods id, such as one from before the column was added, so it is looked up
    // again from the product.
    if (goodsID.isEmpty())
        goodsID = goodsIDOfProduct(record.value("productID").toString());
    if (goodsID.isEmpty())
        goodsID = selectedGoodsID_;
    std::weak_ptr<bool> alive = alive_;
    // The setting picks the endpoint. The first reports 0 for accepted and the second 1, and each
    // callback converts its reply to what answered() expects: 0 for accepted, another number for
    // refused, no value for no answer.
    if (settings::showHiddenFunction.value()) {
        const QString data = rechargeData(settings::accountId.value(), goodsID,
                                          settings::paySource.value(), receipt, recordID);
        WebServerController::sharedInstance().requestHttpServer(
            0, kRechargeType, {{"data", data}}, [this, alive, recordID](const std::optional<QVariantMap>& reply) {
                if (!alive.lock())
                    return;
                step("answered");
                if (!reply) {
                    answered(recordID, std::nullopt, QString());  // stopped or replaced
                    return;
                }
                const QVariant result = reply->value("result");
                // 9999 or a missing result counts as no answer, so the row becomes pending again
                // and no refusal is counted.
                const bool transport = ReplyValue::integerValue(result) == 9999;
                std::optional<int> r;
                if (!transport && result.isValid())
                    r = int(ReplyValue::integerValue(result));
                answered(recordID, r, reply->value("reason").toString());
            });
    } else {
        const QString url = orderURL(settings::iphoneOrderHost.value());
        const QByteArray body = orderBody(settings::accountId.value(), record.value("productID").toString(),
                                          settings::paySource.value(), receipt,
                                          record.value("quantity").toInt(), recordID, settings::brandId.value(),
                                          settings::version.value());
        orderExchange_ = HttpClient::shared().post(
            QUrl(url), body, {{"content-type", "application/x-www-form-urlencoded"}}, kOrderTimeoutMs,
            [this, alive, recordID](const HttpResponse& response) {
                if (!alive.lock())
                    return;
                orderExchange_ = 0;
                step("answered");
                // A body that is not a JSON object gives an empty object, which has no result and
                // so counts as no answer.
                const QJsonObject o = QJsonDocument::fromJson(response.body).object();
                if (response.failed() || !o.contains(QStringLiteral("result"))) {
                    answered(recordID, std::nullopt, QString());
                    return;
                }
                // This endpoint says 1 for accepted.
                const int result = o.value(QStringLiteral("result")).toVariant().toInt();
                // 1 becomes 0, 0 becomes -1 so that it is not taken for accepted, and others such
                // as 5 pass unchanged. Text that is no number reads as 0 and so becomes -1.
                answered(recordID, result == 1 ? 0 : result == 0 ? -1 : result, QString());
            });
    }
    step("sent");
}

void IAPHelper::answered(qint64 recordID, std::optional<int> result, const QString& reason)
{
    // Drops an answer that comes twice or belongs to a receipt no longer under way.
    if (!sending_ || sending_->recordID != recordID)
        return;
    // The stored count is from before this answer: with attempts at 2 a refusal now is the third,
    // and the wait is four intervals, up to the limit.
    const int refusals = sending_->attempts + 1;
    // Cleared before submitNext below, which returns at once while it is set.
    sending_.reset();
    if (result && *result == 0) {
        if (!store_.deleteReceipWithID(recordID))
            qCWarning(lcIap) << "a confirmed receipt could not be deleted";
        AccountRecord::markRecharged();
        post(kSucceedRecharge, {{"record_id", recordID}});
        submitNext();  // the next waiting receipt goes now
        return;
    }
    if (result) {
        // Refused: it waits, longer at each refusal, and newer receipts go first.
        store_.deferRecord(recordID, DB_UnComfirmIAPOrderForm::nowMs() + backOffMs(refusals));
    } else {
        // Not answered: it waits for the next tick.
        store_.updateRecharge_resultWithRecordID(recordID, DB_UnComfirmIAPOrderForm::kPending);
    }
    // Listeners get 9999 when there was no answer. submitNext is not called here, so the next
    // receipt waits for the timer or a new purchase.
    post(kFailedRecharge, {{"record_id", recordID}, {"result", result ? QVariant(*result) : QVariant(9999)}, {"reason", reason}});
}

void IAPHelper::post(const char* name, const QVariantMap& info)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, info);
}
