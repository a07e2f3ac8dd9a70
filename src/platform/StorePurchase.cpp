/*
 * Sells products through a store reached over HTTP with JSON answers. A products request fills the
 * catalogue in config(), from which the queue later takes the title and price for its confirmation
 * sheet. A payment is announced to the observers, confirmed on the sheet and posted by pay(); paid
 * transactions left unfinished are fetched once an observer is registered. Outcomes reach the
 * observers through update() and stay in open_ until finishTransaction() removes them. Callbacks
 * of the request and the queue can outlive their object, so they test a weak copy of alive_ before
 * touching it.
 */
#include "platform/StorePurchase.h"

#include "platform/AlertPresenter.h"
#include "platform/DeviceInfo.h"
#include "platform/HttpClient.h"
#include "platform/Installed.h"
#include "platform/Scheduler.h"
#include "platform/UrlPath.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcStore, "pavo.store")

namespace {

constexpr qint64 kMaxReplyBytes = 1024 * 1024;
const char* const kCannotConnect = "无法连接到商店";

// Shared by all requests and queues of the process, so replacing the queue keeps the address, the
// account and the catalogue.
struct StoreConfig {
    QUrl url;
    QString account;
    QHash<QString, StoreProduct> products;
};

StoreConfig& config()
{
    // Built on first use, so it does not depend on the order in which other files' statics are set
    // up.
    static StoreConfig c;
    return c;
}

Installed<StorePaymentQueue>& installedQueue()
{
    static Installed<StorePaymentQueue> queue([] { return std::make_shared<StorePaymentQueue>(); });
    return queue;
}

// One exchange with the store through the client's HTTP layer, its answer held to
// kMaxReplyBytes: `done` hears the JSON object, or an error text, once, on the main thread,
// within the time-out. Cancelled exchanges are never heard.
using Done = std::function<void(const QJsonObject& answer, const QString& error)>;

void cancelExchange(quint64 id) { HttpClient::shared().cancel(id); }

// A null `body` makes this a GET, otherwise the object is posted. The body is serialised before
// this returns, so a caller may pass the address of a local. The returned number is what
// cancelExchange() takes.
quint64 startExchange(const QUrl& url, const QJsonObject* body, qint64 timeoutMs, Done done)
{
    auto end = [done = std::move(done)](const HttpResponse& r) {
        QString error = r.error;
        QJsonObject answer;
        // The body is parsed only when the exchange itself succeeded. Valid JSON that is not an
        // object, such as an array, counts as an error too, so `done` sees a filled answer only
        // with an empty error.
        if (!r.failed()) {
            const QJsonDocument doc = QJsonDocument::fromJson(r.body);
            if (doc.isObject())
                answer = doc.object();
            else
                error = QStringLiteral("the store's answer is not JSON");
        }
        if (!error.isEmpty())
            qCWarning(lcStore) << "store exchange failed:" << error;
        if (done)
            done(answer, error);
    };
    if (!body)
        return HttpClient::shared().get(url, int(timeoutMs), true, std::move(end), HttpClient::Redirects::WithinOrigin,
                                        kMaxReplyBytes);
    return HttpClient::shared().post(url, QJsonDocument(*body).toJson(QJsonDocument::Compact),
                                     {{"Content-Type", "application/json; charset=utf-8"}}, int(timeoutMs),
                                     std::move(end), kMaxReplyBytes);
}

StoreProduct productOf(const QJsonObject& o)
{
    StoreProduct p;
    p.productIdentifier = o.value(QStringLiteral("id")).toString();
    p.localizedTitle = o.value(QStringLiteral("title")).toString();
    p.localizedDescription = o.value(QStringLiteral("description")).toString();
    // Going through a variant accepts the price as a JSON string or number; QJsonValue::toString()
    // alone would turn a number into an empty string.
    p.price = o.value(QStringLiteral("price")).toVariant().toString();
    return p;
}

// A paid transaction as the store describes it; null when it is not one.
std::shared_ptr<StoreTransaction> paidTransactionOf(const QJsonObject& o)
{
    const QString id = o.value(QStringLiteral("id")).toVariant().toString();
    const QString product = o.value(QStringLiteral("product")).toString();
    const QByteArray receipt = QByteArray::fromBase64(o.value(QStringLiteral("receipt")).toString().toLatin1());
    // All three are required, so a transaction without a decodable receipt never counts as paid.
    // fetchUnfinished() skips a null result and pay() reports it as a failure.
    if (id.isEmpty() || product.isEmpty() || receipt.isEmpty())
        return nullptr;
    auto t = std::make_shared<StoreTransaction>();
    t->transactionState = StoreTransactionState::Purchased;
    t->transactionIdentifier = id;
    t->transactionReceipt = receipt;
    // A missing quantity reads as 1, and 0 or a negative one is raised to 1.
    t->payment = {product, qMax(1, o.value(QStringLiteral("quantity")).toInt(1))};
    return t;
}

// Turns the alert's button index into a yes or no for the purchase sheet. It is created with new
// and deletes itself after the click, so nobody else may delete it.
class SheetAnswer final : public AlertDelegate {
public:
    explicit SheetAnswer(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
    void alertClickedButtonAtIndex(int, int buttonIndex) override
    {
        // Moved into a local so that calling it below needs nothing of this object, whose deletion
        // is scheduled first.
        auto answer = std::move(answer_);
        answer_ = nullptr;
        // The box is done with its delegate once this returns.
        Scheduler::shared().runOnMain([self = this] { delete self; });
        if (answer)
            answer(buttonIndex == 1);
    }

private:
    std::function<void(bool)> answer_;
};

} // namespace

// --- products ---------------------------------------------------------------------------

StoreProductsRequest::StoreProductsRequest(QStringList productIdentifiers) : ids_(std::move(productIdentifiers)) {}

StoreProductsRequest::~StoreProductsRequest()
{
    *alive_ = false;
    cancel();
}

void StoreProductsRequest::cancel()
{
    if (exchange_)
        cancelExchange(exchange_);
    // Zero means no exchange is under way, which makes a repeated cancel() harmless.
    exchange_ = 0;
}

void StoreProductsRequest::start()
{
    // A restart drops the exchange still under way, so the delegate does not hear the answers of
    // both.
    cancel();
    std::weak_ptr<bool> alive = alive_;
    auto fail = [this, alive](const QString& why) {
        if (!alive.lock())
            return;
        exchange_ = 0;
        if (delegate_)
            delegate_->requestDidFailWithError(*this, {StoreErrorCode::kUnknown, why});
        // The delegate may have deleted this request during the call above, so the weak pointer is
        // tested first and `delegate_` is read only if it still holds.
        if (alive.lock() && delegate_)
            delegate_->requestDidFinish(*this);
    };
    const QUrl store = StorePaymentQueue::storeURL();
    if (!HttpClient::isAllowedScheme(store)) {
        Scheduler::shared().runOnMain([fail] { fail(QString::fromUtf8(kCannotConnect)); });
        return;
    }
    QUrl url = urlBelow(store, QStringLiteral("products"));
    QUrlQuery q;
    // Escaped here because QUrlQuery would leave a "+" as it is, which servers commonly read as a
    // space. The ids "a+b" and "c" are sent as "a%2Bb%2Cc".
    q.addQueryItem(QStringLiteral("ids"), QString::fromLatin1(QUrl::toPercentEncoding(ids_.join(QLatin1Char(',')))));
    url.setQuery(q);
    exchange_ = startExchange(url, nullptr, kTimeoutMs, [this, alive, fail](const QJsonObject& answer, const QString& error) {
        if (!alive.lock())
            return;
        // An answer without a products array is a failure, while an empty array is a valid reply
        // with no products. The delegate hears the general text; the exchange's own error is only
        // logged.
        if (!error.isEmpty() || !answer.value(QStringLiteral("products")).isArray()) {
            fail(QString::fromUtf8(kCannotConnect));
            return;
        }
        exchange_ = 0;
        QList<StoreProduct> products;
        for (const QJsonValue& v : answer.value(QStringLiteral("products")).toArray()) {
            const StoreProduct p = productOf(v.toObject());
            // An entry that is not an object ends here as well, since it reads as an empty object
            // without an id.
            if (p.productIdentifier.isEmpty())
                continue;
            // Remembered for knownProduct(), so that a later purchase can show the title and
            // price. A newer answer replaces the older entry.
            config().products.insert(p.productIdentifier, p);
            products << p;
        }
        QStringList invalid;
        for (const QJsonValue& v : answer.value(QStringLiteral("invalid")).toArray())
            invalid << v.toString();
        if (delegate_)
            delegate_->productsRequestDidReceiveResponse(*this, products, invalid);
        // The response handler may have deleted this request, hence the second test.
        if (alive.lock() && delegate_)
            delegate_->requestDidFinish(*this);
    });
}

// --- the sheet ----------------------------------------------------------------------------

void AlertStorePurchaseSheet::confirm(const StorePayment& payment, const StoreProduct& product,
                                      std::function<void(bool)> answer)
{
    // A product that was never looked up has neither title nor price: the sheet then shows its
    // identifier and asks without naming a price. With the price "6" it shows "¥6".
    const QString title = product.localizedTitle.isEmpty() ? payment.productIdentifier : product.localizedTitle;
    const QString price = product.price.isEmpty() ? QString() : QStringLiteral("¥%1").arg(product.price);
    const QString text = price.isEmpty() ? QStringLiteral("您要购买一个“%1”吗？").arg(title)
                                         : QStringLiteral("您要以%1的价格购买一个“%2”吗？").arg(price, title);
    AlertPresenter::shared().showMessageBox(kTag, QStringLiteral("确认您的购买"), text, QStringLiteral("取消"),
                                            QStringLiteral("购买"), new SheetAnswer(std::move(answer)));
}

// --- the queue ----------------------------------------------------------------------------

StorePaymentQueue::StorePaymentQueue() : sheet_(std::make_shared<AlertStorePurchaseSheet>()) {}

StorePaymentQueue::~StorePaymentQueue() { *alive_ = false; }

StorePaymentQueue& StorePaymentQueue::defaultQueue() { return installedQueue().get(); }

void StorePaymentQueue::install(std::shared_ptr<StorePaymentQueue> queue)
{
    // A null queue is replaced here by a fresh default one, so the holder is never handed null.
    installedQueue().install(queue ? std::move(queue) : std::make_shared<StorePaymentQueue>());
}

void StorePaymentQueue::setStoreURL(const QUrl& url) { config().url = url; }
QUrl StorePaymentQueue::storeURL() { return config().url; }
void StorePaymentQueue::setStoreAccount(const QString& account) { config().account = account; }

QString StorePaymentQueue::storeAccount()
{
    // Without an account set, purchases are booked under the device id. Paying, fetching and
    // finishing all use this value, so changing the account in between makes the store look under
    // another name.
    return config().account.isEmpty() ? DeviceInfo::shared().deviceId() : config().account;
}

// Judges the configured address alone; the store is not contacted.
bool StorePaymentQueue::canMakePayments() { return HttpClient::isAllowedScheme(config().url); }

StoreProduct StorePaymentQueue::knownProduct(const QString& productIdentifier)
{
    // An unknown identifier gives a product with only that identifier filled in, so callers need
    // no separate case for it.
    return config().products.value(productIdentifier, StoreProduct{productIdentifier, {}, {}, {}});
}

void StorePaymentQueue::addTransactionObserver(StoreTransactionObserver* observer)
{
    // Null and repeated registrations are ignored, so an observer hears each update once.
    if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
        return;
    observers_.push_back(observer);
    lookForUnfinishedTransactions();
}

void StorePaymentQueue::lookForUnfinishedTransactions()
{
    // Without an observer nothing is fetched, since nobody would be there to receive the
    // transactions. `fetched_` keeps later registrations from asking again.
    if (!fetched_ && !observers_.empty())
        fetchUnfinished();
}

void StorePaymentQueue::removeTransactionObserver(StoreTransactionObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void StorePaymentQueue::update(const StoreTransactionPtr& transaction)
{
    // Only ended transactions wait in open_; the announcement of a starting payment does not. The
    // entry is made before the observers are called because one may call finishTransaction() at
    // once, which has to find it there.
    if (transaction->transactionState == StoreTransactionState::Purchased ||
        transaction->transactionState == StoreTransactionState::Restored || 
        transaction->transactionState == StoreTransactionState::Failed)
        open_ << transaction;
    // Observers may register or leave during the calls, so the loop runs over a copy. One removed
    // meanwhile is skipped by the lookup, and one added meanwhile does not hear this update.
    const auto observers = observers_;
    for (StoreTransactionObserver* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->paymentQueueUpdatedTransactions(*this, {transaction});
}

void StorePaymentQueue::fetchUnfinished()
{
    const QUrl store = storeURL();
    if (!HttpClient::isAllowedScheme(store))
        return;
    // Set before the answer arrives, so a second observer registering meanwhile starts no second
    // fetch. The return above leaves it false, so a usable address set later can still be tried.
    fetched_ = true;
    QUrl url = urlBelow(store, QStringLiteral("transactions"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("account"), QString::fromLatin1(QUrl::toPercentEncoding(storeAccount())));
    url.setQuery(q);
    std::weak_ptr<bool> alive = alive_;
    // Counts the exchanges under way; each callback lowers it before it handles the answer.
    ++busy_;
    startExchange(url, nullptr, kTimeoutMs, [this, alive](const QJsonObject& answer, const QString& error) {
        if (!alive.lock())
            return;
        --busy_;
        if (!error.isEmpty()) {
            fetched_ = false;  // asked again when an observer next registers
            return;
        }
        for (const QJsonValue& v : answer.value(QStringLiteral("transactions")).toArray()) {
            auto t = paidTransactionOf(v.toObject());
            if (!t)
                continue;
            // A payment can complete while this fetch is running, and its transaction is then in
            // open_ already; announcing it again would deliver it twice. Failed payments carry no
            // identifier and so cannot match.
            const bool known = std::any_of(open_.begin(), open_.end(), [&](const StoreTransactionPtr& o) {
                return o->transactionIdentifier == t->transactionIdentifier;
            });
            if (known)
                continue;
            // A fetched transaction belongs to no addPayment() call here, so it gets a serial of
            // its own.
            t->serial = nextSerial_++;
            update(t);
        }
    });
}

void StorePaymentQueue::addPayment(const StorePayment& payment)
{
    // The announcement and the final outcome are separate transaction objects; the serial they
    // share ties them together.
    const quint64 serial = nextSerial_++;
    auto purchasing = std::make_shared<StoreTransaction>();
    purchasing->payment = payment;
    purchasing->serial = serial;
    std::weak_ptr<bool> alive = alive_;
    Scheduler::shared().runOnMain([this, alive, purchasing, payment, serial] {
        if (!alive.lock())
            return;
        update(purchasing);
        if (!alive.lock())
            return;
        auto fail = [this, alive, payment, serial](int code, const QString& why) {
            if (!alive.lock())
                return;
            auto failed = std::make_shared<StoreTransaction>();
            failed->transactionState = StoreTransactionState::Failed;
            failed->payment = payment;
            failed->serial = serial;
            failed->error = {code, why};
            update(failed);
        };
        // Tested after the announcement, so observers see a refused payment begin and then fail,
        // like one that fails later.
        if (!canMakePayments()) {
            fail(StoreErrorCode::kPaymentNotAllowed, QString::fromUtf8(kCannotConnect));
            return;
        }
        // The answer may come long after this function has returned, so the payment and the serial
        // are captured by value.
        sheet_->confirm(payment, knownProduct(payment.productIdentifier), [this, alive, payment, serial, fail](bool buy) {
            if (!alive.lock())
                return;
            if (!buy) {
                // A refusal travels as a failed transaction too; its code is what tells it from a
                // failure at the store.
                fail(StoreErrorCode::kPaymentCancelled, QStringLiteral("已取消"));
                return;
            }
            pay(serial, payment);
        });
    });
}

// Posts a confirmed payment and reports one outcome. It is Purchased only if the store says so and
// sends a complete transaction; everything else becomes Failed.
void StorePaymentQueue::pay(quint64 serial, const StorePayment& payment)
{
    const QJsonObject body{{QStringLiteral("account"), storeAccount()},
                           {QStringLiteral("product"), payment.productIdentifier},
                           {QStringLiteral("quantity"), payment.quantity}};
    std::weak_ptr<bool> alive = alive_;
    ++busy_;
    startExchange(urlBelow(storeURL(), QStringLiteral("pay")), &body, kTimeoutMs,
                  [this, alive, payment, serial](const QJsonObject& answer, const QString& error) {
                      if (!alive.lock())
                          return;
                      --busy_;
                      std::shared_ptr<StoreTransaction> t;
                      if (error.isEmpty() && answer.value(QStringLiteral("status")).toString() == QLatin1String("purchased"))
                          t = paidTransactionOf(answer.value(QStringLiteral("transaction")).toObject());
                      // Reached also when the status is "purchased" but the id, product or receipt
                      // is missing; that case ends with the general connection text.
                      if (!t) {
                          t = std::make_shared<StoreTransaction>();
                          t->transactionState = StoreTransactionState::Failed;
                          t->payment = payment;
                          // Only an explicit "failed" passes on the store's own code and message;
                          // without a code it becomes kUnknown.
                          if (error.isEmpty() && answer.value(QStringLiteral("status")).toString() == QLatin1String("failed"))
                              t->error = {answer.value(QStringLiteral("code")).toInt(StoreErrorCode::kUnknown),
                                          answer.value(QStringLiteral("message")).toString()};
                          else
                              t->error = {StoreErrorCode::kUnknown, QString::fromUtf8(kCannotConnect)};
                      }
                      // paidTransactionOf() knows nothing of serials, so the one from addPayment()
                      // is set here for both outcomes.
                      t->serial = serial;
                      update(t);
                  });
}

void StorePaymentQueue::finishTransaction(const StoreTransactionPtr& transaction)
{
    if (!transaction)
        return;
    // Compares pointers, not identifiers: the caller has to hand back the object it received from
    // update(), as a copy would stay in open_.
    open_.removeIf([&](const StoreTransactionPtr& t) { return t == transaction; });
    // Failed transactions have no identifier, so finishing one ends here without telling the
    // store.
    if (transaction->transactionIdentifier.isEmpty() || !HttpClient::isAllowedScheme(storeURL()))
        return;
    const QJsonObject body{{QStringLiteral("account"), storeAccount()},
                           {QStringLiteral("transaction"), transaction->transactionIdentifier}};
    // A finish that does not reach the store brings the transaction back at the next start;
    // its receipt is known by then, so nothing is paid or stored twice.
    std::weak_ptr<bool> alive = alive_;
    ++busy_;
    // The answer is not examined; the callback only keeps the count right, and a failure is logged
    // by startExchange().
    startExchange(urlBelow(storeURL(), QStringLiteral("finish")), &body, kTimeoutMs, [this, alive](const QJsonObject&, const QString&) {
        if (alive.lock())
            --busy_;
    });
}
