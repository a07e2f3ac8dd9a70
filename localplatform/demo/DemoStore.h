#pragma once
// The application store of the demo operator, on loopback: the store goods it sells, the
// payments it takes (or refuses, on request), the receipts it signs, and the paid
// transactions a client has not finished yet (handed out again until it does):
//
//   GET  /products?ids=a,b                      -> {"products":[{"id","title","description","price"}],"invalid":[..]}
//   POST /pay {"account","product","quantity"}  -> {"status":"purchased","transaction":{..,"receipt":<base64>}}
//                                                | {"status":"failed","code","message"}
//   GET  /transactions?account=..               -> {"transactions":[..]}  (paid, not finished)
//   POST /finish {"account","transaction"}      -> {"status":"ok"}
//   POST /verifyReceipt {"receipt-data":<base64>} -> {"status":0,"receipt":{"transaction_id","product_id","quantity"}}
//                                                | {"status":21002}  (not a receipt of this store)
//
// A receipt is the JSON of its transaction and the store's signature over it
// ("<json>.<md5 of key and json>"), so that the operator credits only what the store sold,
// behind the store's three-byte binary tag (FB FF FE): its base64 begins "+//+", so that a
// demo receipt holds "+" and "/" as a real store's binary receipt does.
// The same server answers the operator's receipt-order endpoint
// ("/uniontestorders/recharge/pay/iphoneorders.php", a form POST) through `orders`.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace localplatform {

class DemoStore {
public:
    struct Product {
        std::string id, title, description;
        long long cents = 0;
    };
    // A receipt the store signed: what it sold.
    struct Sale {
        std::string transactionId, productId, account;
        int quantity = 1;
        long long cents = 0;
    };
    // How the next payments are answered.
    enum class Answer { Purchase, Cancel, NotAllowed, Fail };

    // The demo's goods: "com.pavo.client.recharge6" (6 yuan) and "...recharge12" (12 yuan).
    static std::vector<Product> demoProducts();

    explicit DemoStore(std::vector<Product> products = demoProducts(), std::string signingKey = "demo-store-key");
    ~DemoStore();
    DemoStore(const DemoStore&) = delete;
    DemoStore& operator=(const DemoStore&) = delete;

    bool start();
    void stop();
    std::string baseUrl() const;
    int port() const { return port_; }

    // The answer of the receipt-order endpoint to a form body (set by the operator).
    void setOrders(std::function<std::string(const std::string& body)> orders);

    // The sale a receipt stands for, when this store signed it and sold it.
    std::optional<Sale> verify(const std::string& receiptBytes) const;

    void setAnswer(Answer answer);
    // Base64 (RFC 4648, "=" fill); a text with other characters decodes to nothing.
    static std::string toBase64(const std::string& bytes);
    static std::string fromBase64(const std::string& text);
    // Counts, for tests.
    int paid() const;         // payments taken
    int unfinished() const;   // paid and not finished
    int productRequests() const;
    std::vector<Sale> sales() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::thread thread_;
    int port_ = 0;
};

} // namespace localplatform
