#include "screens/recharge/payment/PaymentPageViewController.h"

#include "core/PublicFunction.h"
#include "platform/CardPaymentPlugin.h"
#include "ui/NavigationController.h"

#include <QUrlQuery>

PaymentPageViewController::PaymentPageViewController(const QString& returnHost, ResultHandler onResult)
    : returnHost_(returnHost), onResult_(std::move(onResult))
{
}

PaymentPageViewController::~PaymentPageViewController() { report(QString::fromLatin1(CardPaymentPlugin::kCancel)); }

std::optional<QString> PaymentPageViewController::resultOfReturn(const QUrl& url, const QString& scheme,
                                                                 const QString& returnHost)
{
    if (scheme.isEmpty() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0 ||
        url.host().compare(returnHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return QUrlQuery(url).queryItemValue(QStringLiteral("result"), QUrl::FullyDecoded);
}

bool PaymentPageViewController::shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type)
{
    const QString scheme = PublicFunction::getLocalStringDataValue(QStringLiteral("kBrandId"));
    const auto result = resultOfReturn(url, scheme, returnHost_);
    if (!result) {
        // Any other address of the client's own scheme is not for a payment page either.
        if (!scheme.isEmpty() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0)
            return false;
        return WebsiteViewController::shouldStartLoadWithRequest(web, url, type);
    }
    report(*result);
    if (ui::NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewControllerAnimated(true);
    return false;
}

void PaymentPageViewController::report(const QString& result)
{
    if (!onResult_)
        return;
    const ResultHandler handler = std::move(onResult_);
    onResult_ = nullptr;
    handler(result);
}
