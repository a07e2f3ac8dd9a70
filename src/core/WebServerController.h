#pragma once

#include "core/NetPhoneServerController.h"
#include "core/NetPhoneServerControllerDelegate.h"
#include "core/PavoImageEngine.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The client's one door to the platform's API server. A request of a type replaces and
// cancels the one of that type still outstanding; every reply (or the fixed failure
// reply) is announced by the type's notification, configuration replies are stored in
// the settings store first, and the ad list goes to the ad store. Main thread only,
// except the ad store's entry points.
class WebServerController : public NetPhoneServerControllerDelegate {
public:
    static constexpr char kFailureReason[] = "请检查您的网络后重试";
    static constexpr char kFailureResult[] = "9999";

    static WebServerController& sharedInstance();

    // method 0 POST, 1 GET; info: "data" (form text), optional "mainHttpServer".
    void requestHttpServer(int method, int serverType, const QVariantMap& infoDic);
    // The same, and `done` hears this request's own end: its reply (or the failure reply),
    // after the type's notification; or nothing when the request was stopped or replaced by
    // another of its type before it ended. Called once, on the main thread.
    using RequestDone = std::function<void(const std::optional<QVariantMap>& reply)>;
    void requestHttpServer(int method, int serverType, const QVariantMap& infoDic, RequestDone done);
    void stopRequestWithType(int serverType);
    // Stops every outstanding request (an account that leaves takes its requests along).
    void stopAllRequests();
    bool hasLiveRequest(int serverType) const;

    // "flag=<stored unchanged-flag>" for the configuration types 23, 28 and 41 when a flag
    // is stored, else "" (the caller adds its own fields for 25).
    static QString configurationFlagData(int serverType);
    // The fixed failure reply; `reason`, when given, says why in place of the network text.
    static QVariantMap failureReply(const QString& reason = QString());

    void requestNetPhoneServerFinish(const QVariantMap& reply, const QString& feedback, int serverType) override;
    void requestNetPhoneServerFailed(int serverType) override;
    void requestFinish(const QVariantMap& reply, int serverType);

    // Ad store.
    bool saveAdInfo(const QVariantMap& data);
    bool downloadWithUrl(const QString& url, const QString& key);
    PavoImageEngine& imgDownloadEngine() { return *imgDownloadEngine_; }

    // Stored server configuration.
    void saveDefaultConfig(const QVariantMap& reply);
    void saveEmbedWebURL(const QVariantMap& bootini);
    void saveDirectCallInfo(const QVariantMap& directCall);
    // Same count, and every element of `list` is somewhere in `other` (order ignored).
    static bool list(const QVariantList& list, const QVariantList& other);
    void buildRechargeTypeList(const QVariantList& payTypes);
    void saveMoreViewTipTextInfo(const QVariantMap& tips);
    void saveNewFunctionHideListInfo(const QVariantMap& functionControl);
    void buildAppstoreRechargelist(const QVariantList& goods);
    void saveUpdataVersionInfo(const QVariantMap& upgradeInfo);
    void saveFastMakeCallInfo(const QVariantMap& fastMakeCall);
    void saveMakeTelePhoneFareInfo(const QVariantMap& pointsAward);
    void saveDialActivityInfo(const QVariantMap& activities);
    void saveTemplateConfig(const QVariantMap& reply);
    void buildRechargeNode(const QVariantMap& reply);
    // The recharge-list ad image, "adImage.txt" in the documents folder.
    static QString adImageFilePath();
    void downImageWithURL(const QString& url);
    QByteArray getImageFromDocumentFile() const;  // null when there is no file
    // Waits for a running recharge-ad download (tests, shutdown).
    void waitForAdImageDownload();

    // The goods price text of a price in cents: "%.2f" without trailing "0"s and ".".
    static QString priceTextOfCents(const QVariant& cents);

    WebServerController(const WebServerController&) = delete;
    WebServerController& operator=(const WebServerController&) = delete;

private:
    WebServerController();
    ~WebServerController() override;
    QList<QVariant> buildGoodsList(const QVariantList& entries, const QString& storedKey);

    // Ends the outstanding request of a type for whoever waits on it: with the reply, or
    // with nothing.
    void endWaiter(int serverType, const std::optional<QVariantMap>& reply);

    std::map<int, std::unique_ptr<NetPhoneServerController>> requestDictionary_;
    std::map<int, RequestDone> waiters_;
    std::unique_ptr<PavoImageEngine> imgDownloadEngine_;
    struct AdImageDownload;
    std::unique_ptr<AdImageDownload> adImageDownload_;
};
