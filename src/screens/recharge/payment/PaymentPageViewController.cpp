/*
 * Shows a payment's web page and watches the addresses it wants to load for the one that returns
 * to the client with this order's number. The payment ends by that return, by the page's process
 * ending, or by the screen being destroyed; whichever comes first goes through report(), which
 * passes it on once and drops the handler.
 */
#include "screens/recharge/payment/PaymentPageViewController.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/CardPaymentPlugin.h"
#include "ui/NavigationController.h"

#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcPaymentPage, "pavo.payment")

PaymentPageViewController::PaymentPageViewController(Order order, ResultHandler onResult)
    : order_(std::move(order)), onResult_(std::move(onResult))
{
}

// Counts as a cancel if nothing was reported before; otherwise the handler is gone and this does
// nothing.
PaymentPageViewController::~PaymentPageViewController() { report(QString::fromLatin1(CardPaymentPlugin::kCancel)); }

std::optional<QString> PaymentPageViewController::resultOfReturn(const QUrl& url, const QString& scheme,
                                                                 const Order& order)
{
    if (scheme.isEmpty() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0 ||
        url.host().compare(order.returnHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QUrlQuery query(url);
    // A missing key reads as an empty string, which would match an empty order number, hence the
    // first test.
    if (order.orderId.isEmpty() || query.queryItemValue(order.orderKey, QUrl::FullyDecoded) != order.orderId)
        return std::nullopt;
    // A matching return without "result" gives an empty string, not nullopt, so it still ends the
    // payment.
    return query.queryItemValue(QStringLiteral("result"), QUrl::FullyDecoded);
}

bool PaymentPageViewController::shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type)
{
    const QString scheme = settings::brandId.value();
    const auto result = resultOfReturn(url, scheme, order_);
    if (!result) {
        // Any other address of the client's own scheme, a return for another order among
        // them, is not for this page either.
        if (!scheme.isEmpty() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0) {
            qCInfo(lcPaymentPage).noquote() << "refused a return that is not this payment's:" << url.host();
            return false;
        }
        return WebsiteViewController::shouldStartLoadWithRequest(web, url, type);
    }
    // Reported before the pop, which may destroy this screen and let the destructor answer with a
    // cancel instead.
    report(*result);
    // Pops only while this screen is on top, since the pop would otherwise remove a different one.
    if (ui::NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewControllerAnimated(true);
    return false;
}

void PaymentPageViewController::webViewPageEnded(ui::WebView* web, const QString& why)
{
    WebsiteViewController::webViewPageEnded(web, why);
    qCWarning(lcPaymentPage).noquote() << "the payment's page ended before its return";
    report(QString::fromLatin1(kEnded));
    if (ui::NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewControllerAnimated(true);
}

void PaymentPageViewController::report(const QString& result)
{
    if (!onResult_)
        return;
    // The handler is taken out before it runs, so a report() made during the call, even from the
    // destructor, finds none.
    const ResultHandler handler = std::move(onResult_);
    onResult_ = nullptr;
    handler(result);
}
