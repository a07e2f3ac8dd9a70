/*
 * Takes purchase receipts from two client routes that both end in confirm(), which has the store
 * verify the receipt and then credits the account. The routes differ in the fields they require
 * and in their result codes. One mutex guards the credit counts, the refusal count and the last
 * order body, which request threads and test readers share.
 */
#include "localplatform/demo/DemoStoreRecharge.h"

#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace localplatform {

namespace {

// Text that is no number, or is out of int range, becomes 0 rather than an exception, so a bad id
// still gets a reply. Leading digits count: "12x" gives 12.
int echoOf(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

} // namespace

DemoStoreRecharge::DemoStoreRecharge(DemoStore& store, std::function<void(long long)> credit)
    : store_(store), credit_(std::move(credit))
{
}

int DemoStoreRecharge::confirm(const std::string& receiptBase64)
{
    const auto sale = store_.verify(DemoStore::fromBase64(receiptBase64));
    std::lock_guard g(mutex_);
    if (!sale) {
        ++refused_;
        return 2;
    }
    // The count rises on each confirmation, but the balance moves only when it was 0: 600 cents
    // with quantity 2 adds 1200 once, and a second send just makes the count 2. Test and credit
    // share the lock, so two threads cannot both see 0; credit_ must therefore not call back into
    // this object.
    if (credits_[sale->transactionId]++ == 0 && credit_)
        credit_(sale->cents * sale->quantity);
    return 0;
}

std::string DemoStoreRecharge::iphonePay(const ReceivedRequest& r)
{
    const auto data = r.form.find("data");
    const auto f = ApiServer::formFields(data == r.form.end() ? std::string() : data->second);
    const int echo = echoOf(demo_request_field(f, "transacton_id"));
    if (!r.signatureOk || demo_request_field(f, "account").empty() || demo_request_field(f, "receipt").empty())
        return nlohmann::json{{"result", 1}, {"reason", "充值请求无效"}, {"transacton_id", echo}}.dump();
    const int result = confirm(demo_request_field(f, "receipt"));
    return nlohmann::json{{"result", result},
                          {"reason", result == 0 ? "充值成功" : "购买凭证无效"},
                          {"transacton_id", echo}}
        .dump();
}

std::string DemoStoreRecharge::ordersEndpoint(const std::string& body)
{
    {
        std::lock_guard g(mutex_);
        lastOrderBody_ = body;
    }
    // The client sends the receipt unescaped: its "+" is kept, and a space (a "+" that a form
    // decoder read as one on the way) is a base64 "+" again.
    const auto f = ApiServer::formFields(body);
    std::string receipt = demo_request_field(f, "receipt");
    std::replace(receipt.begin(), receipt.end(), ' ', '+');
    const int echo = echoOf(demo_request_field(f, "transacton_id"));
    if (demo_request_field(f, "txtuid").empty() || receipt.empty())
        return nlohmann::json{{"result", 2}, {"transacton_id", echo}}.dump();
    // confirm() reports success as 0, while this endpoint's success is 1, so the code is mapped
    // here.
    return nlohmann::json{{"result", confirm(receipt) == 0 ? 1 : 2}, {"transacton_id", echo}}.dump();
}

std::string DemoStoreRecharge::lastOrderBody() const
{
    std::lock_guard g(mutex_);
    return lastOrderBody_;
}

std::map<std::string, int> DemoStoreRecharge::credits() const
{
    std::lock_guard g(mutex_);
    return credits_;
}

int DemoStoreRecharge::receiptsRefused() const
{
    std::lock_guard g(mutex_);
    return refused_;
}

} // namespace localplatform
