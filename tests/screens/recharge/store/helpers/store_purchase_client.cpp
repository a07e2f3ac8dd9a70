// The client's store purchase as a program of its own, for the kill-point runs: it buys one
// store goods (or only recovers what an earlier run left) against the demo operator, and
// kills itself with SIGKILL at a named step of the purchase.
//
//   store_purchase_client --dir D --api URL --store URL [--buy] [--kill paid|stored|sent|answered]
//
// Exit 0 when everything is settled (no receipt left, nothing under way with the store),
// 2 on bad arguments, 3 when it does not settle within 20 s.
#include "core/ArchivedList.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "platform/StorePurchase.h"
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"
#include "screens/recharge/store/IAPHelper.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace {

class Buyer final : public StorePurchaseSheet, public IAPHelperProtocal {
public:
    void confirm(const StorePayment&, const StoreProduct&, std::function<void(bool)> answer) override { answer(true); }
    void getProductsWithResultSuccess(bool success, const StoreError&) override
    {
        if (!success || !helper || helper->products().isEmpty()) {
            done = true;
            return;
        }
        helper->buyProduct(helper->products().at(int(QDateTime::currentMSecsSinceEpoch() % helper->products().size())));
    }
    IAPHelper* helper = nullptr;
    bool done = false;
};

std::shared_ptr<RechargeCellNode> goods(int id, const QString& price, const QString& appleId)
{
    auto g = std::make_shared<RechargeCellNode>();
    g->goodsID = id;
    g->priceNumStr = price;
    g->appleIdStr = appleId;
    g->goodsTypeStr = "apple";
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString dir, api, store, kill;
    bool buy = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (args[i] == "--dir") dir = next, ++i;
        else if (args[i] == "--api") api = next, ++i;
        else if (args[i] == "--store") store = next, ++i;
        else if (args[i] == "--kill") kill = next, ++i;
        else if (args[i] == "--buy") buy = true;
        else return 2;
    }
    if (dir.isEmpty() || api.isEmpty() || store.isEmpty())
        return 2;

    SettingsStore::setStandard(std::make_shared<SettingsStore>(
        dir + "/settings.plist", CredentialStore::createFileStore(dir + "/cred.plist")));
    const std::pair<SettingKey<QString>, QString> seeded[] = {
        {settings::mainServerAddress, api}, {settings::brandId, "pavo"},      {settings::phoneType, "iphone-app"},
        {settings::version, "1"},           {settings::agwAnType, "1"},       {settings::agwKnType, "1"},
        {settings::paySource, "appstore"},  {settings::accountId, "10001"}, {settings::accountPassword, "123456"}};
    for (const auto& [key, value] : seeded)
        key.setValue(value);
    settings::showHiddenFunction.setValue(true);
    settings::rechargeListNodeArray.setValue(ArchivedList::archiveAll<RechargeCellNode>(
        {goods(50001, "6", "com.pavo.client.recharge6"), goods(50002, "12", "com.pavo.client.recharge12")}));
    StorePaymentQueue::setStoreURL(QUrl(store));
    StorePaymentQueue::setStoreAccount("reliability-buyer");

    if (!kill.isEmpty())
        IAPHelper::setStepHook([kill](const char* step) {
            if (kill == QLatin1String(step))
                std::raise(SIGKILL);
        });

    auto buyer = std::make_shared<Buyer>();
    auto queue = std::make_shared<StorePaymentQueue>();
    queue->setSheet(buyer);
    DB_UnComfirmIAPOrderForm receipts(dir + "/" + DB_UnComfirmIAPOrderForm::kFileName);
    IAPHelper helper(receipts, *queue);
    buyer->helper = &helper;
    helper.setIapDelegate(buyer.get());
    NotificationCenter::defaultCenter().addObserver(&app, IAPHelper::kProductPurchased, [&](const Notification&) { buyer->done = true; });
    NotificationCenter::defaultCenter().addObserver(&app, IAPHelper::kProductPurchaseFailed, [&](const Notification&) { buyer->done = true; });
    if (buy)
        helper.requestProducts();
    else
        buyer->done = true;

    int settledTurns = 0;
    pavo::test::pumpEventsUntil([&] { return settledTurns >= 3; }, [&] {
        const bool settled = buyer->done && !helper.isSending() && !queue->isBusy() && queue->transactions().isEmpty() &&
                             receipts.countRecords() == 0;
        settledTurns = settled ? settledTurns + 1 : 0;
        if (!settled && !helper.isSending() && receipts.countRecords(DB_UnComfirmIAPOrderForm::kPending) > 0)
            helper.timerSubmitMethod();  // a send that failed: at once, not after 30 s
    }, 20000);
    NotificationCenter::defaultCenter().removeObserver(&app);
    return settledTurns >= 3 ? 0 : 3;
}
