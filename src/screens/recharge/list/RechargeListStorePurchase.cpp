// The recharge tab's store purchase: the balance gate, the store's product list (at most two
// requests a purchase), the product of the chosen price, the progress alert while the
// purchase runs, and its outcome.
#include "screens/recharge/list/RechargeListViewController.h"

#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "screens/recharge/store/IAPHelper.h"
#include "ui/TableView.h"

using Resources::localized;

namespace {
constexpr int kBoxTag = 1;
constexpr int kBalanceType = 11;
} // namespace

void RechargeListViewController::observeStorePurchase()
{
    // The helper reports back in two ways, as delegate and by notification. The first two
    // notifications end the payment; the next two tell what became of the credit afterwards.
    IAPHelper::sharedInstance().setIapDelegate(this);
    observe(QString::fromLatin1(IAPHelper::kProductPurchased), [this](const Notification& n) { productPurchased(n.userInfo); });
    observe(QString::fromLatin1(IAPHelper::kProductPurchaseFailed),
            [this](const Notification& n) { productPurchaseFailed(n.userInfo); });
    observe(QString::fromLatin1(IAPHelper::kSucceedRecharge), [this](const Notification& n) { successRecharge(n.userInfo); });
    observe(QString::fromLatin1(IAPHelper::kFailedRecharge), [this](const Notification& n) { failRecharge(n.userInfo); });
    observe(notificationNames::searchBalanceFinish, [this](const Notification& n) { receiveBalanceInfo(n.userInfo); });
}

void RechargeListViewController::requstBalanceInfo()
{
    // The gate is started before the request goes out, so that a reply finds it already waiting.
    gate_.begin();
    WebServerController::sharedInstance().requestHttpServer(0, kBalanceType, {});
}

void RechargeListViewController::receiveBalanceInfo(const QVariantMap& reply)
{
    // Any balance reply answers the gate (the balance screen's too: a newer query replaces
    // this one); one without "result" is not acted on.
    if (reply.contains(QStringLiteral("result")))
        gate_.answer(reply);
}

// Starts a fresh purchase: the count of product requests goes back to 0, so an earlier purchase's
// requests do not use up this one's. The true returned means started, not paid; the outcome
// arrives later through the callbacks.
bool RechargeListViewController::startStorePurchase(const MoneyInfoNode& choice)
{
    IAPHelper::sharedInstance().setSelectedGoodsID(choice.goodIDStr);
    setPaymentUnderWay(true);
    requestCount_ = 0;
    buyProductWithMoneyStr(choice.moneyStr);
    return true;
}

// May be called with no alert open, so the outcome handlers call it without checking first.
void RechargeListViewController::dropAlert()
{
    if (allert_)
        allert_->dismiss();
    allert_.reset();
}

void RechargeListViewController::transactionStatePurchasing()
{
    // The old alert goes first. Retries come through here too, and overwriting allert_ would lose
    // the handle needed to dismiss the earlier one.
    dropAlert();
    allert_ = PublicFunction::ShowProcessBox(0, localized("linking"), this);
    setPaymentUnderWay(true);
}

void RechargeListViewController::buyProductWithMoneyStr(const QString& price)
{
    transactionStatePurchasing();
    // The price is kept in a member because the purchase goes on in later callbacks. Not empty
    // means that a purchase still waits for the product list.
    appBuyMoney_ = price;
    // The gate may answer after this controller is gone. The callbacks hold only a weak pointer
    // and test it before they touch any member.
    std::weak_ptr<bool> alive = storeAlive_;
    gate_.whenOpen(
        [this, alive] {
            if (alive.lock())
                trueBuyProductWithMoneyStr(appBuyMoney_);
        },
        [this, alive] {
            if (alive.lock())
                serverStateFailTip();
        });
}

void RechargeListViewController::serverStateFailTip()
{
    dropAlert();
    PublicFunction::ShowMessageBox(kBoxTag, QString(), localized("net_error"), localized("me_know"), nullptr);
    setPaymentUnderWay(false);
}

void RechargeListViewController::giveUpPurchase()
{
    appBuyMoney_.clear();
    dropAlert();
    PublicFunction::ShowMessageBox(kBoxTag, QString(), localized("itunes_error"), localized("me_know"), nullptr);
    setPaymentUnderWay(false);
}

void RechargeListViewController::trueBuyProductWithMoneyStr(const QString& price)
{
    IAPHelper& iap = IAPHelper::sharedInstance();
    // Tested once without the lock, which spares taking it when products are already there, and
    // again under the lock, since the list may have been filled in between.
    if (iap.products().isEmpty()) {
        std::lock_guard g(iap.lock());
        if (iap.products().isEmpty()) {
            appBuyMoney_ = price;
            // The count lets two requests through: it is 0 at the first and 1 at the second. If
            // the list is still empty when the count is 2, the purchase is given up.
            if (requestCount_++ < 2)
                iap.requestProducts();
            else
                giveUpPurchase();
            // Not finished yet: when the list arrives, getProductsWithResultSuccess comes back
            // here with the price kept in appBuyMoney_.
            return;
        }
    }
    realy_buyProductWithMoneyStr(price);
}

void RechargeListViewController::realy_buyProductWithMoneyStr(const QString& price)
{
    // A price without a product id gives an empty text, which skips the search and ends in
    // giveUpPurchase. Looked up before appBuyMoney_ is cleared, because price may refer to that
    // very string.
    const QString wanted = appProductIDArray().value(price);
    if (!wanted.isEmpty())
        for (const StoreProduct& p : IAPHelper::sharedInstance().products())
            if (p.productIdentifier.compare(wanted, Qt::CaseInsensitive) == 0) {
                // Cleared before buying, so that a product list arriving later does not start the
                // same purchase again.
                appBuyMoney_.clear();
                IAPHelper::sharedInstance().buyProduct(p);
                return;
            }
    giveUpPurchase();
}

void RechargeListViewController::getProductsWithResultSuccess(bool success, const StoreError& error)
{
    if (!success) {
        productsRequestFailedWithErro(error);
        return;
    }
    // With no price kept, the list was not fetched for a waiting purchase and nothing is bought. A
    // successful but empty list goes through the request count again.
    if (!appBuyMoney_.isEmpty())
        trueBuyProductWithMoneyStr(appBuyMoney_);
}

// Leaves appBuyMoney_ as it is: "try again" in this box needs the price, and
// alertClickedButtonAtIndex clears it when the user declines.
void RechargeListViewController::productsRequestFailedWithErro(const StoreError& error)
{
    dropAlert();
    PublicFunction::ShowMessageBox(kProductsFailedTag, localized("itunes_error"), error.localizedDescription,
                                   localized("canner"), localized("try_again"), this);
    setPaymentUnderWay(false);
}

void RechargeListViewController::alertClickedButtonAtIndex(int tag, int buttonIndex)
{
    // Button 0 closes the progress alert whatever box was answered; what follows is only for the
    // failed product request.
    if (buttonIndex == 0)
        dropAlert();
    if (tag != kProductsFailedTag)
        return;
    if (buttonIndex == 1) {
        // The same purchase again, under its progress alert.
        transactionStatePurchasing();
        IAPHelper::sharedInstance().requestProducts();
    } else {
        appBuyMoney_.clear();
    }
}

void RechargeListViewController::productPurchased(const QVariantMap&)
{
    dropAlert();
    // Paid: the credit follows once the platform confirmed the receipt.
    awaitingCredit_ = true;
    PublicFunction::ShowMessageBox(0, localized("do_good"), localized("buy_successed"), localized("sure"), nullptr);
    setPaymentUnderWay(false);
}

void RechargeListViewController::productPurchaseFailed(const QVariantMap& info)
{
    dropAlert();
    setPaymentUnderWay(false);
    // The flow may decide that a failure needs no message, and then only the alert goes. A text
    // with a messageKey is localized; without one the message is shown as it came.
    const auto text = StorePurchaseFlow::failureTextOf(info.value("code").toInt(), info.value("localizedDescription").toString());
    if (text.show)
        PublicFunction::ShowMessageBox(0, Resources::localizedString(text.titleKey),
                                       text.messageKey.isEmpty() ? text.message : Resources::localizedString(text.messageKey),
                                       localized("ok"), nullptr);
}

void RechargeListViewController::successRecharge(const QVariantMap&)
{
    // Announced once per awaited credit, as the flag is cleared. During another payment nothing is
    // shown and the flag stays set.
    if (!isPaymentUnderWay() && awaitingCredit_) {
        awaitingCredit_ = false;
        PublicFunction::ShowMessageBox(kBoxTag, QString(), localized("store_recharge_credited"), localized("me_know"), nullptr);
    }
}

void RechargeListViewController::failRecharge(const QVariantMap& info)
{
    // A receipt the platform refused is shown; one that was not answered is sent again by
    // itself. A purchase under way keeps its alert.
    if (isPaymentUnderWay() || !awaitingCredit_ || info.value("result").toInt() == 9999)
        return;
    // Cleared only after the early return above, so a receipt with result 9999 keeps the flag and
    // its later success is still announced.
    awaitingCredit_ = false;
    const QString reason = info.value("reason").toString();
    PublicFunction::ShowMessageBox(kBoxTag, QString(),
                                   Resources::fillTemplate(localized("store_recharge_refused"), {reason}),
                                   localized("me_know"), nullptr);
}
