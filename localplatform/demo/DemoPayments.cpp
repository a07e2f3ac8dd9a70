/*
 * Keeps one account's balance in cents with a ledger, and turns pay requests into credits over
 * HTTP. An order request stores a pending order; a later visit to a gateway link or the wallet
 * notification settles it, and settling as paid credits its price. Cards create no order and are
 * credited at once. Credits go through move, so balance, ledger and recharged flag change
 * together. One non-recursive mutex guards this state: request handlers take it, while move,
 * settle and newOrderId expect it held. Fixtures give the starting figures, which restore can
 * replace.
 */
#include "localplatform/demo/DemoPayments.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>

namespace localplatform {

namespace {

using json = nlohmann::json;

// True when s is min to max ASCII digits long and does not start with 0. The size test comes first
// because front() on an empty string is undefined, so min must be at least 1.
bool digits(const std::string& s, size_t min, size_t max)
{
    if (s.size() < min || s.size() > max || s.front() == '0')
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A page of the handset's width: a title, lines, and links as buttons.
std::string paymentPage(const std::string& title, const std::string& body)
{
    // The title is escaped here, but body is inserted as HTML. Callers must escape the order data
    // they put into it.
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>"
           "<meta name='viewport' content='width=320'><title>" + html_escaped(title) + "</title><style>"
           "body{margin:0;font-family:sans-serif;background:#f6f6f6;color:#202020}"
           "h1{margin:0;padding:14px 16px;font-size:18px;color:#fff;background:#1677ff}"
           "p{margin:12px 16px;font-size:15px}.amount{font-size:28px;color:#e4393c}"
           "a.btn{display:block;margin:14px 16px;padding:12px 0;border-radius:6px;text-align:center;"
           "font-size:17px;text-decoration:none;color:#fff;background:#1677ff}"
           "a.cancel{background:#9a9a9a}</style></head><body><h1>" + html_escaped(title) + "</h1>" + body +
           "</body></html>";
}

} // namespace

DemoPayments::DemoPayments(std::string fixtures, std::string uid) : fixtures_(std::move(fixtures)), uid_(std::move(uid))
{
    // With exceptions switched off, a missing or malformed fixture parses to a discarded value,
    // which is not an object. The goods list then stays empty and orders for goods are refused.
    const json goods = json::parse(read_file(fixtures_ + "/config/goods.json"), nullptr, false);
    if (goods.is_object() && goods.contains("goods_list") && goods["goods_list"].is_array())
        for (const json& g : goods["goods_list"])
            if (g.is_object() && g.value("goods_id", json()).is_number_integer() && g.value("price", json()).is_number())
                goods_[g["goods_id"].get<long long>()] = {g.value("name", std::string()), g["price"].get<long long>()};
    // The fixture holds the balance as text in yuan. Rounding matters because the product can fall
    // just short of a whole cent: "0.29" times 100 is 28.999..., which llround makes 29 where
    // truncation would give 28. Text that is not a number leaves the balance at 0.
    const json wallet = json::parse(read_file(fixtures_ + "/user/wallet.json"), nullptr, false);
    if (wallet.is_object() && wallet.contains("balance") && wallet["balance"].is_string()) {
        try {
            balance_ = std::llround(std::stod(wallet["balance"].get<std::string>()) * 100);
        } catch (...) {
        }
    }
    // The history that led to that balance: each entry's balance is worked back from it.
    const json history = json::parse(read_file(fixtures_ + "/data/ledger.json"), nullptr, false);
    // Entries are dated relative to now, so the history looks recent at each start. They are added
    // directly rather than through move, because the balance already includes them and they must
    // not set the recharged flag.
    if (history.is_array()) {
        const std::time_t now = std::time(nullptr);
        for (const json& e : history)
            if (e.is_object() && e.value("cents", 0LL) != 0)
                ledger_.push_back({now - e.value("days_ago", 0) * 86400 - e.value("seconds_ago", 0),
                                   e.value("item", std::string()), e.value("cents", 0LL), 0});
        // Walks from the newest entry to the oldest, so the fixture must list the oldest first.
        // With a balance of 5000 and entries +3000 then -1000, the last entry gets 5000 and the
        // first gets 5000 + 1000 = 6000.
        long long after = balance_;
        for (auto it = ledger_.rbegin(); it != ledger_.rend(); ++it) {
            it->balance = after;
            after -= it->cents;
        }
    }
}

// Call with mutex_ held. The balance is changed first because the ledger entry records the balance
// after the movement.
void DemoPayments::move(long long cents, const std::string& item)
{
    balance_ += cents;
    recharged_ = true;
    ledger_.push_back({std::time(nullptr), item, cents, balance_});
}

std::vector<DemoPayments::Movement> DemoPayments::movements() const
{
    std::lock_guard g(mutex_);
    return ledger_;
}

// The function is later called while mutex_ is held, so it must not call back into a method here
// that takes the lock; that would deadlock.
void DemoPayments::setPhoneSource(std::function<std::string()> phone)
{
    std::lock_guard g(mutex_);
    phone_ = std::move(phone);
}

void DemoPayments::install(ApiServer& api)
{
    // Set before the handlers are registered, since order replies build their addresses from it.
    // The handlers capture this, so the object must outlive their use by the server.
    base_ = api.baseUrl();
    api.setHandler("order/pay", [this](const ReceivedRequest& r) { return orderReply(r); });
    api.setHandler("user/wallet", [this](const ReceivedRequest&) { return walletReply(); });
    // Read once and copied into the handler, whereas the wallet fixture is read again for each
    // balance request.
    const std::string first = read_file(fixtures_ + "/order/is_first.json");
    // Only the demo account pays here: every other account has never recharged.
    api.setHandler("order/is_first", [this, first](const ReceivedRequest& r) {
        const auto uid = r.form.find("uid");
        std::lock_guard g(mutex_);
        const bool ours = uid != r.form.end() && uid->second == uid_;
        return recharged_ && ours ? std::string(R"({"result":1,"reason":"已充值"})") : first;
    });
    // Both gateways share the same two methods. The kind passed here must equal the one orderReply
    // stores, or the page answers that the order does not exist.
    api.setPageHandler("/gateway/epay", [this](const ReceivedRequest& r) { return gatewayPage(r, "epay"); });
    api.setPageHandler("/gateway/epay/pay", [this](const ReceivedRequest& r) { return payPage(r, "epay"); });
    api.setPageHandler("/gateway/union", [this](const ReceivedRequest& r) { return gatewayPage(r, "union"); });
    api.setPageHandler("/gateway/union/pay", [this](const ReceivedRequest& r) { return payPage(r, "union"); });
    api.setPageHandler("/notify/wallet", [this](const ReceivedRequest& r) { return notifyPage(r); });
}

long long DemoPayments::balanceCents() const
{
    std::lock_guard g(mutex_);
    return balance_;
}

int DemoPayments::ordersIn(const std::string& state) const
{
    std::lock_guard g(mutex_);
    int n = 0;
    for (const auto& [id, o] : orders_)
        n += o.state == state;
    return n;
}

// Call with mutex_ held, which guards the counter. The first wallet order gets "W0001" followed by
// eight random hex digits. The counter keeps ids distinct within a run; it restarts at 1 with a
// new object, and the random part makes a clash with an earlier run's id unlikely.
std::string DemoPayments::newOrderId(const std::string& prefix)
{
    static std::mt19937 random{std::random_device{}()};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%04u%08X", prefix.c_str(), next_++, unsigned(random()));
    return buf;
}

std::string DemoPayments::orderReply(const ReceivedRequest& r)
{
    // The order fields are form-encoded a second time inside the single field "data". Without it
    // every field reads as empty, and the account check refuses the request.
    const auto data = r.form.find("data");
    const auto f = ApiServer::formFields(data == r.form.end() ? std::string() : data->second);
    auto field = [&](const char* name) {
        const auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
    };
    if (field("account") != uid_)
        return demo_result_text(2, "账号不存在");
    // Cards branch off before the lock is taken, because cardReply takes it itself. Type "5" with
    // other goods carries on below and ends as an unsupported pay type if the goods exist.
    const std::string type = field("paytype");
    if (type == "1" || type == "2" || type == "3" || (type == "5" && field("goodsid") == "40010"))
        return cardReply(f, type == "5");

    // A goods id that is not a number, or is too large, leaves 0 here and is looked up like any
    // other id.
    long long goodsId = 0;
    try {
        goodsId = std::stoll(field("goodsid"));
    } catch (...) {
    }
    const auto goods = goods_.find(goodsId);
    if (goods == goods_.end())
        return demo_result_text(3, "商品不存在");
    Order order;
    order.goodsName = goods->second.first;
    order.cents = goods->second.second;
    std::lock_guard g(mutex_);
    // The client gets the order id and the address to notify. The order stays pending, and the
    // balance untouched, until that notification arrives.
    if (type == "4") {
        order.kind = "wallet";
        const std::string id = newOrderId("W");
        orders_[id] = order;
        return json{{"result", 0}, {"reason", "下单成功"}, {"orderid", id}, {"notify_url", base_ + "/notify/wallet"}}.dump();
    }
    if (type == "7") {
        order.kind = "epay";
        // The return address uses the requesting client's brand as its URL scheme, so the payment
        // page leads back to the client that placed the order.
        order.returnUrl = r.brand + "://epay/return";
        const std::string id = newOrderId("E");
        orders_[id] = order;
        // The gateway address ends in "?" and the tags are the query fields to append. gatewayPage
        // finds the order again by out_trade_no.
        const json tags = json::array({json{{"name", "out_trade_no"}, {"value", id}},
                                       json{{"name", "subject"}, {"value", order.goodsName}},
                                       json{{"name", "total_fee"}, {"value", demo_yuan_text(order.cents)}},
                                       json{{"name", "return_url"}, {"value", order.returnUrl}}});
        return json{{"result", 0},
                    {"reason", "下单成功"},
                    {"epayresult", {{"method", "get"}, {"url", base_ + "/gateway/epay?"}, {"tags", tags}}}}
            .dump();
    }
    if (type == "19") {
        order.kind = "union";
        order.returnUrl = r.brand + "://uppay/return";
        const std::string id = newOrderId("U");
        orders_[id] = order;
        // Only the id is returned; the union page expects it as "tn".
        return json{{"result", 0}, {"reason", "下单成功"}, {"bankOrderId", id}}.dump();
    }
    return demo_result_text(4, "不支持的支付方式");
}

std::string DemoPayments::cardReply(const std::map<std::string, std::string>& f, bool brand)
{
    auto field = [&](const char* name) {
        const auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
    };
    const std::string number = field("cardno"), password = field("cardpwd");
    // A brand card has a single code, so number and password must be the same 18 digits. Operator
    // cards have the two checked separately.
    const bool valid = brand ? number == password && digits(password, 18, 18)
                             : digits(number, 10, 19) && digits(password, 8, 19);
    if (!valid)
        return demo_result_text(5, brand ? "充值卡密码错误" : "卡号或密码错误");
    std::lock_guard g(mutex_);
    // The prefix keeps a brand card and an operator card with the same digits apart. insert both
    // tests and marks the card, under one lock, so two simultaneous requests cannot both credit
    // it. It comes after validation, so a mistyped password does not use the card up.
    const std::string card = (brand ? "brand:" : "operator:") + number;
    if (!usedCards_.insert(card).second)
        return demo_result_text(6, "该充值卡已使用");
    move(brand ? 3000 : 10000, brand ? "Pavo充值卡充值" : "运营商充值卡充值");
    return demo_result_text(0, "充值成功");
}

void DemoPayments::credit(long long cents, const std::string& item)
{
    std::lock_guard g(mutex_);
    move(cents, item);
}

std::string DemoPayments::walletReply() const
{
    // The fixture supplies the remaining reply fields; a minimal success reply replaces it when it
    // cannot be read. Both balance fields are then overwritten with the current figure.
    json reply = json::parse(read_file(fixtures_ + "/user/wallet.json"), nullptr, false);
    if (!reply.is_object())
        reply = json{{"result", 0}, {"reason", "查询成功"}};
    std::lock_guard g(mutex_);
    reply["balance"] = demo_yuan_text(balance_);
    reply["basicbalance"] = demo_yuan_text(balance_);
    if (phone_)
        reply["phone"] = phone_();
    return reply.dump();
}

// Call with mutex_ held. Only a pending order changes, and it leaves that state for good, so a
// repeated payment link or notification cannot credit twice.
bool DemoPayments::settle(const std::string& id, bool paid)
{
    const auto it = orders_.find(id);
    if (it == orders_.end() || it->second.state != "pending")
        return false;
    it->second.state = paid ? "paid" : "failed";
    if (paid) {
        const std::string& kind = it->second.kind;
        const std::string way = kind == "union" ? "银联在线充值" : kind == "epay" ? "支付宝网页充值" : "支付宝充值";
        move(it->second.cents, way + (it->second.goodsName.empty() ? std::string() : "（" + it->second.goodsName + "）"));
    }
    return true;
}

ApiServer::Page DemoPayments::gatewayPage(const ReceivedRequest& r, const std::string& kind) const
{
    // Showing the page changes nothing; only its links do. The kind check keeps an order of one
    // gateway from being opened through the other.
    const std::string id = demo_request_field(r.query, kind == "epay" ? "out_trade_no" : "tn");
    std::lock_guard g(mutex_);
    const auto it = orders_.find(id);
    const std::string title = kind == "epay" ? "支付宝网页支付" : "银联在线支付";
    if (it == orders_.end() || it->second.kind != kind)
        return {404, "text/html; charset=utf-8", paymentPage(title, "<p>订单不存在</p>"), {}};
    const Order& o = it->second;
    if (o.state != "pending")
        return {200, "text/html; charset=utf-8", paymentPage(title, "<p>订单已处理</p>"), {}};
    // A common prefix for both buttons, which append "success" or "cancel" as the result that
    // payPage reads.
    const std::string pay = "/gateway/" + kind + "/pay?id=" + demo_url_encoded(id) + "&result=";
    return {200, "text/html; charset=utf-8",
            paymentPage(title, "<p>商品：" + html_escaped(o.goodsName) + "</p><p>订单号：" + html_escaped(id) +
                              "</p><p>应付金额：<span class='amount'>¥" + demo_yuan_text(o.cents) +
                              "</span></p><a class='btn' id='pay' href='" + pay +
                              "success'>确认付款</a><a class='btn cancel' id='cancel' href='" + pay +
                              "cancel'>取消</a>"),
            {}};
}

ApiServer::Page DemoPayments::payPage(const ReceivedRequest& r, const std::string& kind)
{
    const std::string id = demo_request_field(r.query, "id");
    const std::string asked = demo_request_field(r.query, "result");
    std::lock_guard g(mutex_);
    const auto it = orders_.find(id);
    if (it == orders_.end() || it->second.kind != kind)
        return {404, "text/html; charset=utf-8", paymentPage("支付", "<p>订单不存在</p>"), {}};
    // Settling as paid is tried only for "success". The failing call afterwards affects pending
    // orders only, so reopening the link of a paid order does not turn it into a failed one.
    const bool paid = asked == "success" && settle(id, true);
    if (!paid)
        settle(id, false);
    // A result other than "success" or "cancel" is reported as "fail".
    const std::string result = paid ? "success" : asked == "cancel" ? "cancel" : "fail";
    // The iterator is still valid, since settle alters the order in place and does not erase it.
    const std::string back = it->second.returnUrl + (kind == "epay" ? "?out_trade_no=" : "?tn=") + demo_url_encoded(id) +
                             "&result=" + result;
    // The page goes back to the client by itself; the link is there for a page that stays.
    return {200, "text/html; charset=utf-8",
            paymentPage(paid ? "支付成功" : "支付未完成",
                   "<p>" + std::string(paid ? "付款成功，正在返回商户" : "付款未完成，正在返回商户") +
                       "</p><a class='btn' id='back' href='" + html_escaped(back) + "'>返回商户</a><script>"
                       "setTimeout(function(){location.href=document.getElementById('back').href},300)"
                       "</script>"),
            {}};
}

ApiServer::Page DemoPayments::notifyPage(const ReceivedRequest& r)
{
    // An answer of "success" means the notification was taken, not that money moved: a
    // trade_status other than TRADE_SUCCESS marks a pending order failed and gets the same answer.
    std::lock_guard g(mutex_);
    const auto it = orders_.find(demo_request_field(r.query, "out_trade_no"));
    const bool ok = it != orders_.end() && it->second.kind == "wallet" &&
                    settle(it->first, demo_request_field(r.query, "trade_status") == "TRADE_SUCCESS");
    return {ok ? 200 : 404, "text/plain", ok ? "success" : "fail", {}};
}

// Orders are not included, so one still pending at a restart can no longer be paid. Used cards are
// kept, so they stay refused.
nlohmann::json DemoPayments::state() const
{
    std::lock_guard g(mutex_);
    json ledger = json::array();
    for (const Movement& m : ledger_)
        ledger.push_back({{"when", static_cast<long long>(m.when)}, {"item", m.item}, {"cents", m.cents},
                          {"balance", m.balance}});
    return {{"balance_cents", balance_}, {"recharged", recharged_}, {"ledger", ledger},
            {"used_cards", std::vector<std::string>(usedCards_.begin(), usedCards_.end())}};
}

void DemoPayments::restore(const nlohmann::json& state)
{
    // The object test must come first, because value() throws on other JSON types. Without an
    // integer balance nothing is taken over.
    if (!state.is_object() || !state.value("balance_cents", json()).is_number_integer())
        return;
    std::lock_guard g(mutex_);
    balance_ = state["balance_cents"].get<long long>();
    recharged_ = state.value("recharged", false);
    // A saved ledger replaces the one built from the fixture, with its balances taken as stored.
    // If the state has no ledger array, the fixture's history stays.
    if (state.value("ledger", json()).is_array()) {
        ledger_.clear();
        for (const json& m : state["ledger"])
            if (m.is_object())
                ledger_.push_back({static_cast<std::time_t>(m.value("when", 0LL)), m.value("item", std::string()),
                                   m.value("cents", 0LL), m.value("balance", 0LL)});
    }
    // Used cards are added to those already known, so restoring never makes a card usable again.
    if (state.value("used_cards", json()).is_array())
        for (const json& c : state["used_cards"])
            if (c.is_string())
                usedCards_.insert(c.get<std::string>());
}

} // namespace localplatform
