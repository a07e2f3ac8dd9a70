#pragma once

#include "core/AddressPingHelper.h"
#include "core/AddressPingHelperDelegate.h"
#include "platform/HttpClient.h"
#include "core/MutilPointDetectControllerDelegate.h"
#include "platform/Scheduler.h"
#include "platform/Weak.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

// Finds an API server that answers and stores it as "kMainServerAddress": downloads the
// enciphered address list named by the operator configuration, tries its servers in
// random order with the light request type 43 and keeps the first that answers with
// success, or that answers by refusing the account's signature (result 403): that server
// is up, and the refusal is the account's, which the application delegate answers by
// signing in again. When the stored server fails outside a search, an ICMP echo tells a
// dead network from a dead server. A search in which no server answered uses the list
// address up: the alert shows once, and no search follows in this run. Main thread only.
class MutilPointDetectController : public AddressPingHelperDelegate {
public:
    // Posted by the application when it becomes active.
    static constexpr char kAppDidBecomeActive[] = "UIApplicationDidBecomeActiveNotification";
    static constexpr int kListTimeoutMs = 20000;
    static constexpr int kSearchDelayMs = 1000;
    // The result of a reply that refuses the account's signature.
    static constexpr int kSignatureRefused = 403;

    static MutilPointDetectController& shareInstance();

    void setDelegate(MutilPointDetectControllerDelegate* delegate) { delegate_ = delegate; }
    MutilPointDetectControllerDelegate* delegate() const { return delegate_; }

    void appActivedAction();
    void handleAppActivedAction();
    void testConnection();
    void findValidHttpServer();
    void handleFindValidHttpServer();
    void testHttpServerAction(int state);
    void receiveTestHttpServerData(const QVariantMap& reply);
    void stopTestHttpServer();
    void findNextValidHttpServer();
    void testNetState();
    void testNetDidNormal() override;
    void testNetDidAbnormal() override;
    void testNetDidUnknown() override;
    static bool isHttpAddress(const QString& text);

    // The candidates of a downloaded list body (hex of the RC4-enciphered JSON object
    // whose "urls" lists server addresses); empty when it does not decipher or parse.
    static QStringList candidatesOfList(const QByteArray& body, const QString& key);

    // Reads the address-list URL and network-test hosts of the configuration again.
    void reloadConfiguration();
    // An address list given at start (the client pointed at another platform) instead of
    // the configured one; null: the configuration's.
    void setAddressListUrl(const QString& url);
    QStringList addressMuArray() const { return addressMuArray_; }
    QStringList mutilPointAddress() const { return mutilPointAddress_; }
    QString mainHttpServer() const { return mainHttpServer_; }
    int currentRequestState() const { return currentRequestState_; }
    // Picks an index below n; uniform random unless a test installs its own.
    void setRandomSource(std::function<int(int)> pick) { pick_ = std::move(pick); }
    // Clears the candidates and the search state (tests).
    void reset();

    MutilPointDetectController(const MutilPointDetectController&) = delete;
    MutilPointDetectController& operator=(const MutilPointDetectController&) = delete;

private:
    MutilPointDetectController();
    ~MutilPointDetectController() override;
    QString configuredListUrl() const;
    void listDownloaded(const HttpResponse& response);
    void pickAndTest();

    lifetime::Weak<MutilPointDetectControllerDelegate> delegate_;
    QStringList addressMuArray_;
    QStringList mutilPointAddress_;
    QString mainHttpServer_;
    int RandomIndex_ = 0;
    int addRandomIndex_ = 0;
    int currentRequestState_ = 0;
    QStringList testNetHostNameArray_;
    int testNetIndex_ = 0;
    std::unique_ptr<AddressPingHelper> addressPingHelper_;
    HttpClient::Id listRequest_ = 0;
    TimerId searchTimer_ = 0;
    std::function<int(int)> pick_;
    QString listUrlOverride_;
};
