#pragma once
// The demo operator's side of a store purchase: a receipt sent by the client (request type
// path "order/iphone_pay", or the receipt-order endpoint's form) is confirmed with the
// demo store before anything is credited, and each store transaction is credited once: a
// receipt sent again (the client did not hear the first answer) is answered as confirmed and
// credits nothing more.
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoStore.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace localplatform {

class DemoStoreRecharge {
public:
    // `credit` adds cents to the account's balance.
    DemoStoreRecharge(DemoStore& store, std::function<void(long long cents)> credit);

    // The reply to request type 29 (its "data": account, paytype, goodsid, src, receipt,
    // transacton_id): "result" 0 credited (or credited before), 2 a receipt the store did
    // not sign, 1 a request that is not one; "transacton_id" echoed.
    std::string iphonePay(const ReceivedRequest& r);
    // The endpoint's answer to its form body (txtuid, paytype, goodsid, src, receipt, buynum,
    // transacton_id, brandid, version): "result" 1 accepted, 2 refused; "transacton_id" echoed.
    // The receipt comes unescaped: a "+" that the form decoding turned into a space is a "+".
    std::string ordersEndpoint(const std::string& body);
    // The last body the endpoint got, for tests.
    std::string lastOrderBody() const;

    // Times each store transaction was credited, and all credits, for tests.
    std::map<std::string, int> credits() const;
    int receiptsRefused() const;

private:
    // 0 credited now or before, 2 not a sale of the store.
    int confirm(const std::string& receiptBase64);

    DemoStore& store_;
    std::function<void(long long)> credit_;
    mutable std::mutex mutex_;
    std::map<std::string, int> credits_;
    int refused_ = 0;
    std::string lastOrderBody_;
};

} // namespace localplatform
