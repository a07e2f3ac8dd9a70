#pragma once
// The demo operator's money: the demo account's balance, which every payment credits and
// the balance request (type path "user/wallet") answers; the order request ("order/pay")
// for each pay type; and the pages a payment goes through on loopback:
//
//   /gateway/epay?<tags>       the wallet's web payment page (pay type "7"): the order and
//                              two links, pay or cancel; both end at the client's own URL
//                              scheme, "<brand>://epay/return?out_trade_no=..&result=.."
//   /gateway/union?tn=..       the card network's payment page for the plug-in ("19"),
//                              ending at "<brand>://uppay/return?tn=..&result=.."
//   /notify/wallet?out_trade_no=..&trade_status=TRADE_SUCCESS
//                              where a wallet program reports a paid order ("4")
//
// Orders by pay type (the request's "paytype"): "4" wallet program, "7" wallet web page,
// "19" card plug-in (each an order of the goods' price, credited once it is paid); "1" to
// "3" operator cards, 100 yuan each, accepted when the number has 10 to 19 digits and the
// password 8 to 19 digits, neither starting with "0", and the card was not used before;
// "5" with goods "40010" the brand's card, 30 yuan, accepted for an unused password of
// exactly 18 digits that does not start with "0".
#include "localplatform/api/ApiServer.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace localplatform {

class DemoPayments {
public:
    // `fixtures`: the demo fixtures folder (goods prices, the balance reply); `uid`: the
    // demo account, the only one that may pay.
    DemoPayments(std::string fixtures, std::string uid);

    // Answers the order, balance and first-recharge requests and serves the pages on
    // `api` (started, so that its address is known).
    void install(ApiServer& api);

    long long balanceCents() const;
    // Credits a payment made elsewhere (a store purchase the operator confirmed).
    void credit(long long cents, const std::string& item = "应用商店充值");
    // The demo account's bound number as it stands (the balance reply names it); the
    // fixture's until it is set.
    void setPhoneSource(std::function<std::string()> phone);

    // What moved the balance, oldest first: the account's history before the operator
    // started (data/ledger.json, by days before today), then every credit since.
    struct Movement {
        std::time_t when = 0;
        std::string item;
        long long cents = 0;    // in, or out when negative
        long long balance = 0;  // after it
    };
    std::vector<Movement> movements() const;
    // Orders by state, for tests: "pending", "paid", "failed".
    int ordersIn(const std::string& state) const;
    // The gateway address of a wallet web page, as the order reply names it.
    std::string epayGateway() const { return base_ + "/gateway/epay?"; }
    std::string unionGateway() const { return base_ + "/gateway/union"; }

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct Order {
        std::string kind;  // "wallet", "epay", "union"
        std::string goodsName;
        long long cents = 0;
        std::string state = "pending";
        std::string returnUrl;
    };

    std::string orderReply(const ReceivedRequest& r);
    std::string cardReply(const std::map<std::string, std::string>& f, bool brand);
    std::string walletReply() const;
    ApiServer::Page gatewayPage(const ReceivedRequest& r, const std::string& kind) const;
    ApiServer::Page payPage(const ReceivedRequest& r, const std::string& kind);
    ApiServer::Page notifyPage(const ReceivedRequest& r);
    // Marks an order paid and credits it, once; false when it is unknown or not pending.
    bool settle(const std::string& id, bool paid);
    std::string newOrderId(const std::string& prefix);
    // Under the lock: the balance moves, and the ledger says why.
    void move(long long cents, const std::string& item);

    std::string fixtures_, uid_, base_;
    std::map<long long, std::pair<std::string, long long>> goods_;  // id -> name, cents
    mutable std::mutex mutex_;
    long long balance_ = 0;
    bool recharged_ = false;
    std::map<std::string, Order> orders_;
    std::set<std::string> usedCards_;
    std::vector<Movement> ledger_;
    std::function<std::string()> phone_;
    unsigned next_ = 1;
};

} // namespace localplatform
