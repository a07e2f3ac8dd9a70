/*
 * Starts a card payment by opening the configured web gateway in a page inside the client.
 * startPay checks all it needs before it shows anything, then pushes a PaymentPageViewController
 * given the address from gatewayURL, and the page's result goes back to the delegate.
 */
#include "screens/recharge/payment/WebGatewayCardPlugin.h"

#include "core/PublicFunction.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "ui/NavigationController.h"

#include <QUrl>
#include <QUrlQuery>

QString WebGatewayCardPlugin::gatewayURL(const QString& gateway, const QString& tn, const QString& mode)
{
    QUrl url(gateway);
    QUrlQuery q(url);
    // Both values are encoded first because addQueryItem expects encoded text: a "&" in tn goes in
    // as "%26" and cannot start another item.
    q.addQueryItem(QStringLiteral("tn"), QString::fromLatin1(QUrl::toPercentEncoding(tn)));
    q.addQueryItem(QStringLiteral("mode"), QString::fromLatin1(QUrl::toPercentEncoding(mode)));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

bool WebGatewayCardPlugin::startPay(const QString& tn, const QString& mode, QObject* presenter,
                                    std::weak_ptr<CardPaymentPluginDelegate> delegate)
{
    const QString gateway = PublicFunction::getLocalStringDataValue(QLatin1String(kGatewayKey));
    auto* screen = dynamic_cast<ui::ViewController*>(presenter);
    ui::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    const QUrl url(gateway);
    if (tn.isEmpty() || !nav || !url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    PaymentPageViewController::Order order{QLatin1String(kReturnHost), QStringLiteral("tn"), tn};
    // The delegate is held weakly, so an open page does not keep it alive and a late result is
    // dropped.
    auto page = std::make_shared<PaymentPageViewController>(std::move(order), [delegate](const QString& result) {
        if (const auto d = delegate.lock())
            d->paymentResult(result);
    });
    page->setTitle(QString::fromUtf8(kTitle), gatewayURL(gateway, tn, mode));
    nav->pushViewController(page, true);
    return true;
}
