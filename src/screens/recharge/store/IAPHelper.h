#pragma once

#include "platform/Scheduler.h"
#include "platform/StorePurchase.h"
#include "ui/Weak.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DB_UnComfirmIAPOrderForm;

// What the recharge tab hears of a product request.
class IAPHelperProtocal : public ui::Referent {
public:
    virtual ~IAPHelperProtocal() = default;
    virtual void getProductsWithResultSuccess(bool success, const StoreError& error) = 0;
};

// The client's store purchase: fetches the store products of the store goods, adds payments
// to the store's payment queue and, for every paid transaction, stores its receipt in the
// receipt store, finishes the transaction (only then) and sends the receipt to the platform,
// which credits the account once it has confirmed it with the store. A receipt stays stored
// until the platform confirms it. A receipt store that cannot be read is moved aside at start
// and a new one made; while no receipt can be kept, nothing is bought.
//
// Receipts are sent from one queue, one at a time, oldest due first: the send after a
// purchase and the resubmission every 30 s take their turns and never cancel each other. A
// receipt whose send fails goes back to waiting; one the platform refuses waits longer at
// each refusal, so that newer receipts go first. Rows left taken by a process that ended are
// waiting again when the service starts.
//
// Notifications (object: the service), for the recharge tab:
//   "ProductPurchased"       {"productID"}                  paid, receipt stored
//   "ProductPurchaseFailed"  {"productID","code","localizedDescription"}
//   "SucceedRecharge"        {"record_id"}                  the platform confirmed a receipt
//   "FailedRecharge"         {"record_id","result","reason"} refused, or not answered
// Main thread only.
class IAPHelper : public StoreProductsRequestDelegate, public StoreTransactionObserver {
public:
    static constexpr char kProductPurchased[] = "ProductPurchased";
    static constexpr char kProductPurchaseFailed[] = "ProductPurchaseFailed";
    static constexpr char kSucceedRecharge[] = "SucceedRecharge";
    static constexpr char kFailedRecharge[] = "FailedRecharge";
    static constexpr int kRechargeType = 29;
    static constexpr char kPayType[] = "217";
    static constexpr qint64 kResubmitIntervalMs = 30000;
    // A refused receipt waits 30 s, doubled at each further refusal, at most this long.
    static constexpr qint64 kLongestBackOffMs = 30 * 60 * 1000;
    static constexpr char kOrderPath[] = "/uniontestorders/recharge/pay/iphoneorders.php";
    static constexpr int kOrderPort = 8090;
    static constexpr int kOrderTimeoutMs = 30000;
    // A paid transaction whose receipt the store refused (it stays with the store, handed
    // over again at the next start); a purchase not offered while no receipt can be kept.
    static constexpr char kNotStoredText[] = "购买凭证未能保存";
    static constexpr char kCannotStoreText[] = "购买凭证无法保存，暂时不能购买";

    static IAPHelper& sharedInstance();
    // The shared service when it has been made and not destroyed yet, else null.
    static IAPHelper* sharedIfMade();
    IAPHelper(DB_UnComfirmIAPOrderForm& store, StorePaymentQueue& queue);
    ~IAPHelper() override;
    IAPHelper(const IAPHelper&) = delete;
    IAPHelper& operator=(const IAPHelper&) = delete;

    void setIapDelegate(IAPHelperProtocal* delegate) { iapDelegate_ = delegate; }
    IAPHelperProtocal* iapDelegate() const { return iapDelegate_; }

    // The products fetched so far from the store in use (it only grows); none once another
    // store is in use (the configuration named a new one): its products are asked anew.
    QList<StoreProduct> products() const;
    // Guards the product request under way; the recharge tab holds it around its check of
    // the products and its request.
    std::recursive_mutex& lock() { return lock_; }
    void requestProducts();
    bool isGettingProducts();
    void buyProduct(const StoreProduct& product);

    // The goods id of the current choice, sent for a receipt whose goods are not in the list.
    void setSelectedGoodsID(const QString& goodsID) { selectedGoodsID_ = goodsID; }

    // The resubmission tick: sends the oldest due receipt when none is on its way.
    void timerSubmitMethod();
    // Whether a receipt is on its way to the platform.
    bool isSending() const { return sending_.has_value(); }

    // The body of each route (exposed for their tests).
    static QString rechargeData(const QString& account, const QString& goodsID, const QString& paySource,
                                const QByteArray& receipt, qint64 recordID);
    static QByteArray orderBody(const QString& account, const QString& productID, const QString& paySource,
                                const QByteArray& receipt, int buyNumber, qint64 recordID, const QString& brandID,
                                const QString& version);
    // The endpoint's address from the configured host ("host" or "host:port").
    static QString orderURL(const QString& host);
    // The store product ids of the stored goods, and the goods id of a product.
    static QStringList storeProductIDs();
    static QString goodsIDOfProduct(const QString& productID);

    // A test's and tool's look at each step of a purchase: "paid" (a paid transaction came),
    // "stored" (its receipt is stored, not yet finished), "sent" (a receipt left),
    // "answered" (the platform's answer came, not yet read).
    static void setStepHook(std::function<void(const char* step)> hook);

    // StoreProductsRequestDelegate
    void productsRequestDidReceiveResponse(StoreProductsRequest& request, const QList<StoreProduct>& products,
                                           const QStringList& invalidProductIdentifiers) override;
    void requestDidFailWithError(StoreProductsRequest& request, const StoreError& error) override;
    void requestDidFinish(StoreProductsRequest& request) override;
    // StoreTransactionObserver
    void paymentQueueUpdatedTransactions(StorePaymentQueue& queue, const QList<StoreTransactionPtr>& transactions) override;

private:
    struct Sending {
        qint64 recordID = 0;
        int attempts = 0;
    };
    void configureStore();
    void completeTransaction(const StoreTransactionPtr& t);
    void failedTransaction(const StoreTransactionPtr& t);
    void restoreTransaction(const StoreTransactionPtr& t);
    void provideContent(const QString& productID);
    // Takes the oldest due receipt and sends it, unless one is on its way.
    void submitNext();
    void answered(qint64 recordID, std::optional<int> result, const QString& reason);
    void post(const char* name, const QVariantMap& info);

    DB_UnComfirmIAPOrderForm& store_;
    StorePaymentQueue& queue_;
    ui::Weak<IAPHelperProtocal> iapDelegate_;
    std::recursive_mutex lock_;
    bool bGettingProducts_ = false;
    QList<StoreProduct> products_;
    QUrl productsStore_;  // the store products_ came from
    std::unique_ptr<StoreProductsRequest> request_;
    QString selectedGoodsID_;
    std::optional<Sending> sending_;
    quint64 orderExchange_ = 0;
    TimerId timer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
