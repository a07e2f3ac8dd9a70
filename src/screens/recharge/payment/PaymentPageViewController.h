#pragma once

#include "app/views/WebsiteViewController.h"

#include <functional>
#include <optional>

// A payment's web page in the client's web view: the wallet's web payment and the card
// network's gateway. The page ends by going to the client's own scheme
// ("<brand>://<returnHost>/...?<orderKey>=<order>&result=..."); that address is caught here,
// never opened: when it names the order this page was opened for, the screen closes itself
// and reports the result once. A return for any other order (a page may go anywhere) is
// refused and changes nothing. Left without a result, it reports "cancel". When what showed
// the page ends before its return (its process was killed, after the pay tap perhaps), the
// payment may have gone through or not: the page reports "ended" at once, for its opener to
// ask the platform, and closes itself.
class PaymentPageViewController : public WebsiteViewController {
public:
    using ResultHandler = std::function<void(const QString& result)>;
    static constexpr char kEnded[] = "ended";

    // The page's order: the return names it under `orderKey` ("out_trade_no", "tn").
    struct Order {
        QString returnHost;
        QString orderKey;
        QString orderId;
    };

    PaymentPageViewController(Order order, ResultHandler onResult);
    ~PaymentPageViewController() override;

    bool shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type) override;
    void webViewPageEnded(ui::WebView* web, const QString& why) override;

    // The result a return address carries, when it is one for the order under `scheme`.
    static std::optional<QString> resultOfReturn(const QUrl& url, const QString& scheme, const Order& order);

private:
    void report(const QString& result);
    Order order_;
    ResultHandler onResult_;
};
