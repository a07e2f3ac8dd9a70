#pragma once

#include "platform/Weak.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

// In-application purchase through an application store, as the client uses it: a product
// request for a set of product ids, payments made from a product, the payment queue with
// its transactions (states, receipts, identifiers, error codes) and their observers.
//
// No store sells in-application goods to a desktop program, so the queue talks to a store
// service at the address the configuration names (JSON over HTTP; the demo operator runs
// one on loopback):
//   GET  <store>/products?ids=a,b        -> {"products":[{"id","title","description","price"}],"invalid":[..]}
//   POST <store>/pay {"account","product","quantity"}
//        -> {"status":"purchased","transaction":{"id","product","quantity","receipt":<base64>}}
//         | {"status":"failed","code":<int>,"message":<text>}
//   GET  <store>/transactions?account=.. -> {"transactions":[<transaction>..]}  (paid, not finished)
//   POST <store>/finish {"account","transaction"} -> {"status":"ok"}
// A paid transaction stays with the store until the client finishes it: one that the
// client did not finish (it ended first) comes back to the observers when they next register.
//
// Before a payment goes to the store the subscriber confirms it on the store's sheet; a
// cancelled sheet fails the payment with code kPaymentCancelled. Main thread only.

// Error codes of a failed transaction or request.
namespace StoreErrorCode {
inline constexpr int kUnknown = 0;
inline constexpr int kClientInvalid = 1;
inline constexpr int kPaymentCancelled = 2;
inline constexpr int kPaymentInvalid = 3;
inline constexpr int kPaymentNotAllowed = 4;
} // namespace StoreErrorCode

struct StoreError {
    int code = StoreErrorCode::kUnknown;
    QString localizedDescription;
};

struct StoreProduct {
    QString productIdentifier;
    QString localizedTitle;
    QString localizedDescription;
    QString price;  // the price text in yuan ("6", "12.5")
};

struct StorePayment {
    QString productIdentifier;
    int quantity = 1;
    static StorePayment paymentWithProduct(const StoreProduct& product) { return {product.productIdentifier, 1}; }
};

enum class StoreTransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };

struct StoreTransaction {
    StoreTransactionState transactionState = StoreTransactionState::Purchasing;
    QString transactionIdentifier;  // empty until the store has taken the payment
    QByteArray transactionReceipt;  // the store's receipt bytes (purchased and restored)
    StorePayment payment;
    StoreError error;               // failed transactions
    quint64 serial = 0;             // this process's number for the payment
};
using StoreTransactionPtr = std::shared_ptr<const StoreTransaction>;

class StorePaymentQueue;

class StoreTransactionObserver {
public:
    virtual ~StoreTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(StorePaymentQueue& queue,
                                                 const QList<StoreTransactionPtr>& transactions) = 0;
};

class StoreProductsRequest;

class StoreProductsRequestDelegate : public lifetime::Referent {
public:
    virtual ~StoreProductsRequestDelegate() = default;
    // The products the store knows of those asked for (perhaps none).
    virtual void productsRequestDidReceiveResponse(StoreProductsRequest& request, const QList<StoreProduct>& products,
                                                   const QStringList& invalidProductIdentifiers) = 0;
    virtual void requestDidFailWithError(StoreProductsRequest& request, const StoreError& error) = 0;
    // After either answer.
    virtual void requestDidFinish(StoreProductsRequest& request) { (void)request; }
};

// One product request; the delegate hears one answer, then the end. Dropping the request
// (or cancel()) silences it.
class StoreProductsRequest {
public:
    static constexpr qint64 kTimeoutMs = 15000;

    explicit StoreProductsRequest(QStringList productIdentifiers);
    ~StoreProductsRequest();
    StoreProductsRequest(const StoreProductsRequest&) = delete;
    StoreProductsRequest& operator=(const StoreProductsRequest&) = delete;

    // Not owned; reads null once the delegate is gone.
    void setDelegate(StoreProductsRequestDelegate* delegate) { delegate_ = delegate; }
    QStringList productIdentifiers() const { return ids_; }
    void start();
    void cancel();

private:
    QStringList ids_;
    lifetime::Weak<StoreProductsRequestDelegate> delegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    quint64 exchange_ = 0;
};

// Asks the subscriber to confirm a payment; `answer` is called once with true to buy.
class StorePurchaseSheet {
public:
    virtual ~StorePurchaseSheet() = default;
    virtual void confirm(const StorePayment& payment, const StoreProduct& product, std::function<void(bool)> answer) = 0;
};

// The system's confirmation: a message box ("取消" / "购买") through the alert presenter.
class AlertStorePurchaseSheet final : public StorePurchaseSheet {
public:
    static constexpr int kTag = 9301;
    void confirm(const StorePayment& payment, const StoreProduct& product, std::function<void(bool)> answer) override;
};

class StorePaymentQueue {
public:
    static constexpr qint64 kTimeoutMs = 15000;

    StorePaymentQueue();
    ~StorePaymentQueue();
    StorePaymentQueue(const StorePaymentQueue&) = delete;
    StorePaymentQueue& operator=(const StorePaymentQueue&) = delete;

    static StorePaymentQueue& defaultQueue();
    // Installs the process-wide queue; null: a new one.
    static void install(std::shared_ptr<StorePaymentQueue> queue);

    // Where the store is (empty: none, and nothing can be bought) and the subscriber's
    // account with it (by default the device's id).
    static void setStoreURL(const QUrl& url);
    static QUrl storeURL();
    static void setStoreAccount(const QString& account);
    static QString storeAccount();
    static bool canMakePayments();
    // The products the store described in this process, by id (for the sheet).
    static StoreProduct knownProduct(const QString& productIdentifier);

    // The sheet that asks for confirmation (by default AlertStorePurchaseSheet).
    void setSheet(std::shared_ptr<StorePurchaseSheet> sheet) { sheet_ = std::move(sheet); }

    // Not owned; an observer removes itself before it goes. Adding the first observer asks
    // the store for the paid transactions not finished yet and hands them over.
    void addTransactionObserver(StoreTransactionObserver* observer);
    // Asks the store for the paid transactions not finished yet, once a store is known and an
    // observer listens (done by itself when the first observer registers).
    void lookForUnfinishedTransactions();
    void removeTransactionObserver(StoreTransactionObserver* observer);

    void addPayment(const StorePayment& payment);
    // Done with a transaction: a paid one is finished with the store, so that it does not
    // come back.
    void finishTransaction(const StoreTransactionPtr& transaction);
    // The transactions handed over and not finished yet.
    QList<StoreTransactionPtr> transactions() const { return open_; }
    // Whether an exchange with the store is under way (a payment, the look for unfinished
    // transactions, a finish).
    bool isBusy() const { return busy_ > 0; }

private:
    void update(const StoreTransactionPtr& transaction);
    void pay(quint64 serial, const StorePayment& payment);
    void fetchUnfinished();

    std::shared_ptr<StorePurchaseSheet> sheet_;
    std::vector<StoreTransactionObserver*> observers_;
    QList<StoreTransactionPtr> open_;
    quint64 nextSerial_ = 1;
    bool fetched_ = false;
    int busy_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
