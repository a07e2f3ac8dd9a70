/*
 * Runs a loopback HTTP store that sells a fixed list of products and signs a receipt for each
 * payment. A payment creates a transaction, which is listed for its account until the client
 * finishes it; finishing only sets a flag, so its receipt can still be verified later. A receipt
 * is accepted when its tag and signature fit and its transaction is in this store's map, which
 * starts empty with each new object. Handlers and accessors share that state under one mutex that
 * is not recursive, so code holding it must not call verify or the other locking methods.
 */
#include "localplatform/demo/DemoStore.h"

#include "localplatform/api/ApiServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>

namespace localplatform {

namespace {

using json = nlohmann::json;

// A character's position is its six-bit value, for encoding and decoding alike.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The store's binary tag in front of every receipt: base64 "+//+".
const std::string kReceiptTag = "\xFB\xFF\xFE";

// Takes three bytes at a time as 24 bits and writes four characters. One byte left over gives two
// characters and "==", two give three and "=": "A" becomes "QQ==". The casts to unsigned char keep
// bytes from 0x80 up from turning negative in the shifts.
std::string base64(const std::string& in)
{
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], kB64[v & 63]};
    }
    if (i + 1 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16;
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], '='};
    }
    return out;
}

// Writes cents as yuan without needless zeros: 600 gives "6", 650 gives "6.5" and 605 gives
// "6.05". Whole amounts return early, so the loop below meets a digit other than zero before it
// reaches the point.
std::string yuanText(long long cents)
{
    if (cents % 100 == 0)
        return std::to_string(cents / 100);
    std::ostringstream s;
    s << cents / 100 << '.' << (cents % 100 < 10 ? "0" : "") << cents % 100;
    std::string t = s.str();
    while (t.back() == '0')
        t.pop_back();
    return t;
}

} // namespace

std::string DemoStore::toBase64(const std::string& bytes) { return base64(bytes); }

std::string DemoStore::fromBase64(const std::string& text)
{
    std::string out;
    // `bits` counts the bits waiting beyond a full byte, so it starts at -8 and a byte is written
    // once it reaches 0. For "QQ==" it goes to -2 and then 4, where 1040 >> 4 gives 65, the letter
    // "A".
    int val = 0, bits = -8;
    for (unsigned char c : text) {
        if (c == '=')
            break;
        // strchr also finds the text's closing zero, so a zero byte in the input is ruled out
        // first; it would otherwise pass as a 65th digit.
        const char* at = c ? std::strchr(kB64, c) : nullptr;
        if (!at)
            return {};
        // The mask drops bits already written, so a long text can't overflow the int.
        val = ((val << 6) | int(at - kB64)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// The products and the key are set by the constructor and then only read; the answer,
// transactions, counters and `orders` change while the server runs and are used under `lock`.
struct DemoStore::Impl {
    std::vector<Product> products;
    std::string key;
    httplib::Server server;
    mutable std::mutex lock;
    Answer answer = Answer::Purchase;
    struct Transaction {
        Sale sale;
        std::string receipt;
        bool finished = false;
    };
    std::map<std::string, Transaction> transactions;
    // Counts up from a ten-digit number, so ids keep one length and the map's text order is also
    // the order of sale, as long as they stay at ten digits.
    long long next = 1000000001;
    int productRequests = 0;
    std::function<std::string(const std::string&)> orders;

    // The pointer leads into `products`, which doesn't change after construction, so it stays
    // valid for the life of the store. Null means an unknown id.
    const Product* product(const std::string& id) const
    {
        for (const Product& p : products)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    // The receipt has to be base64 here: its tag bytes are not valid UTF-8, and dump() would throw
    // on them.
    json transactionJson(const Transaction& t) const
    {
        return {{"id", t.sale.transactionId},
                {"product", t.sale.productId},
                {"quantity", t.sale.quantity},
                {"receipt", base64(t.receipt)}};
    }
};

std::vector<DemoStore::Product> DemoStore::demoProducts()
{
    return {{"com.pavo.client.recharge6", "6元话费", "充值6元通话费", 600},
            {"com.pavo.client.recharge12", "12元话费", "充值12元通话费", 1200}};
}

DemoStore::DemoStore(std::vector<Product> products, std::string signingKey) : d(std::make_unique<Impl>())
{
    d->products = std::move(products);
    d->key = std::move(signingKey);
}

DemoStore::~DemoStore() { stop(); }

std::string DemoStore::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void DemoStore::setOrders(std::function<std::string(const std::string&)> orders)
{
    std::lock_guard g(d->lock);
    d->orders = std::move(orders);
}

// Checks in order the tag, the signature, the payload and the store's own record, and gives
// nothing at the first that fails. The sale returned comes from the record, so its account and
// price are not taken from the receipt's text.
std::optional<DemoStore::Sale> DemoStore::verify(const std::string& receiptBytes) const
{
    const std::string tag = kReceiptTag;
    if (receiptBytes.compare(0, tag.size(), tag) != 0)
        return std::nullopt;
    const std::string signedText = receiptBytes.substr(tag.size());
    // The last dot, because the payload has dots of its own, as in "com.pavo.client.recharge6",
    // while the hex signature after it has none.
    const size_t dot = signedText.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::string payload = signedText.substr(0, dot);
    if (ApiServer::md5Hex(d->key + payload) != signedText.substr(dot + 1))
        return std::nullopt;
    // Parsing without exceptions turns bad text into a value that is not an object, which the next
    // check refuses.
    const json j = json::parse(payload, nullptr, false);
    if (!j.is_object() || !j.value("transaction_id", json()).is_string())
        return std::nullopt;
    std::lock_guard g(d->lock);
    const auto it = d->transactions.find(j["transaction_id"].get<std::string>());
    if (it == d->transactions.end())
        return std::nullopt;
    return it->second.sale;
}

void DemoStore::setAnswer(Answer answer)
{
    std::lock_guard g(d->lock);
    d->answer = answer;
}

int DemoStore::paid() const
{
    std::lock_guard g(d->lock);
    // Transactions are never removed, so this counts finished payments as well.
    return int(d->transactions.size());
}

int DemoStore::unfinished() const
{
    std::lock_guard g(d->lock);
    int n = 0;
    for (const auto& [id, t] : d->transactions)
        n += t.finished ? 0 : 1;
    return n;
}

int DemoStore::productRequests() const
{
    std::lock_guard g(d->lock);
    return d->productRequests;
}

std::vector<DemoStore::Sale> DemoStore::sales() const
{
    std::lock_guard g(d->lock);
    std::vector<Sale> out;
    for (const auto& [id, t] : d->transactions)
        out.push_back(t.sale);
    return out;
}

bool DemoStore::start()
{
    auto& svr = d->server;
    svr.set_keep_alive_max_count(1);
    svr.Get("/products", [this](const httplib::Request& r, httplib::Response& res) {
        std::lock_guard g(d->lock);
        ++d->productRequests;
        json products = json::array(), invalid = json::array();
        // Splits the ids at commas. Empty pieces, as in "a,,b", are skipped, and a request without
        // ids gets two empty lists, though it still counts in productRequests.
        std::stringstream ids(r.has_param("ids") ? r.get_param_value("ids") : "");
        for (std::string id; std::getline(ids, id, ',');) {
            if (const Product* p = d->product(id))
                products.push_back({{"id", p->id}, {"title", p->title}, {"description", p->description},
                                    {"price", yuanText(p->cents)}});
            else if (!id.empty())
                invalid.push_back(id);
        }
        res.set_content(json{{"products", products}, {"invalid", invalid}}.dump(), "application/json");
    });
    svr.Post("/pay", [this](const httplib::Request& r, httplib::Response& res) {
        const json body = json::parse(r.body, nullptr, false);
        std::lock_guard g(d->lock);
        const std::string account = body.is_object() ? body.value("account", "") : "";
        const Product* p = body.is_object() ? d->product(body.value("product", "")) : nullptr;
        auto failed = [&](int code, const char* message) {
            res.set_content(json{{"status", "failed"}, {"code", code}, {"message", message}}.dump(), "application/json");
        };
        // Checked before the chosen answer, so a purchase without an account or with an unknown
        // product fails with code 3 even while the store is set to cancel. Refused payments use up
        // no id and leave no transaction.
        if (account.empty() || !p)
            return failed(3, "无效的购买");
        switch (d->answer) {
        case Answer::Cancel: return failed(2, "已取消");
        case Answer::NotAllowed: return failed(4, "此设备不允许购买");
        case Answer::Fail: return failed(0, "无法连接到商店");
        case Answer::Purchase: break;
        }
        Impl::Transaction t;
        // One unit is sold per payment, at the price in the product list; the payload below
        // repeats that quantity.
        t.sale = {std::to_string(d->next++), p->id, account, 1, p->cents};
        const std::string payload = json{{"transaction_id", t.sale.transactionId}, {"product_id", p->id},
                                          {"quantity", 1}, {"account", account},
                                          {"purchase_date", std::to_string(std::time(nullptr))}}.dump();
        // The signature covers the exact text of the payload, which is stored as sent. Building
        // the JSON again with another order or spacing would no longer match it.
        t.receipt = kReceiptTag + payload + "." + ApiServer::md5Hex(d->key + payload);
        const json answer{{"status", "purchased"}, {"transaction", d->transactionJson(t)}};
        d->transactions[t.sale.transactionId] = t;
        res.set_content(answer.dump(), "application/json");
    });
    svr.Get("/transactions", [this](const httplib::Request& r, httplib::Response& res) {
        std::lock_guard g(d->lock);
        const std::string account = r.has_param("account") ? r.get_param_value("account") : "";
        json list = json::array();
        // Lists what the account has paid for and not finished, so a client that stopped after
        // paying can pick up its receipt again.
        for (const auto& [id, t] : d->transactions)
            if (!t.finished && t.sale.account == account)
                list.push_back(d->transactionJson(t));
        res.set_content(json{{"transactions", list}}.dump(), "application/json");
    });
    svr.Post("/finish", [this](const httplib::Request& r, httplib::Response& res) {
        const json body = json::parse(r.body, nullptr, false);
        std::lock_guard g(d->lock);
        // The account must match as well as the id, so one account can't finish another's
        // transaction. The reply is the same either way, and finishing twice changes nothing.
        if (body.is_object())
            if (auto it = d->transactions.find(body.value("transaction", "")); it != d->transactions.end() &&
                                                                            it->second.sale.account == body.value("account", ""))
                it->second.finished = true;
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    svr.Post("/verifyReceipt", [this](const httplib::Request& r, httplib::Response& res) {
        const json body = json::parse(r.body, nullptr, false);
        // Missing, non-text or undecodable data becomes empty bytes, which verify refuses at the
        // tag, so all of these end in status 21002.
        const std::string bytes = body.is_object() && body.value("receipt-data", json()).is_string()
                                      ? fromBase64(body["receipt-data"].get<std::string>())
                                      : std::string();
        // Called without holding the mutex, since verify takes it itself.
        const auto sale = verify(bytes);
        res.set_content(sale ? json{{"status", 0},
                                    {"receipt", {{"transaction_id", sale->transactionId},
                                                 {"product_id", sale->productId},
                                                 {"quantity", sale->quantity}}}}.dump()
                             : std::string(R"({"status":21002})"),
                        "application/json");
    });
    svr.Post("/uniontestorders/recharge/pay/iphoneorders.php", [this](const httplib::Request& r, httplib::Response& res) {
        // The function is copied under the lock and called after its release: it may take a while,
        // and one that calls verify would block forever if the mutex were still held. Until
        // setOrders gives one, the reply is {"result":2}.
        std::function<std::string(const std::string&)> orders;
        {
            std::lock_guard g(d->lock);
            orders = d->orders;
        }
        res.set_content(orders ? orders(r.body) : std::string(R"({"result":2})"), "application/json");
    });
    // The port is settled before the thread starts, so baseUrl is right as soon as start returns
    // true. The wait below lasts about a second at most.
    port_ = svr.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { d->server.listen_after_bind(); });
    for (int i = 0; i < 200 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->server.is_running();
}

// Joining waits until no handler can still be using this object, which is why the destructor calls
// it first. A second call finds no thread to join.
void DemoStore::stop()
{
    d->server.stop();
    if (thread_.joinable())
        thread_.join();
}

} // namespace localplatform
