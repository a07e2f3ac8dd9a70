#pragma once

#include "app/views/WebsiteViewController.h"

#include <functional>
#include <optional>

// A payment's web page in the client's web view: the wallet's web payment and the card
// network's gateway. The page ends by going to the client's own scheme
// ("<brand>://<returnHost>/...?result=..."); that address is caught here, never opened:
// the screen closes itself and reports the result once. Left without one, it reports
// "cancel".
class PaymentPageViewController : public WebsiteViewController {
public:
    using ResultHandler = std::function<void(const QString& result)>;

    PaymentPageViewController(const QString& returnHost, ResultHandler onResult);
    ~PaymentPageViewController() override;

    bool shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type) override;

    // The result a return address carries, when it is one for `returnHost` under `scheme`.
    static std::optional<QString> resultOfReturn(const QUrl& url, const QString& scheme, const QString& returnHost);

private:
    void report(const QString& result);
    QString returnHost_;
    ResultHandler onResult_;
};
