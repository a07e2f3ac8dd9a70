/*
 * Sends requests to the platform's server, one at a time for each request type, and deals with the
 * replies. A request puts a controller in requestDictionary_ and, if the caller wants an answer, a
 * callback in waiters_. Success and failure both end in requestFinish(), which removes these
 * entries, stores what the reply brings, posts notifications and calls the waiter last. A replaced
 * or stopped request ends its waiter with no reply. Advertisement replies also replace the stored
 * ads and start picture downloads under the download engine's lock.
 */
#include "core/WebServerController.h"

#include "core/AdListInfoCenter.h"
#include "core/NetPhoneRequestType.h"
#include "core/NotificationNames.h"
#include "core/PavoAdInfoObj.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <vector>

Q_LOGGING_CATEGORY(lcFacade, "pavo.api.facade")

namespace {
// Only these four types have a stored flag. Requests read it by these names, while requestFinish()
// writes the last two by literal, so the spellings must stay equal.
const char* flagKeyOf(int serverType)
{
    switch (serverType) {
    case kNetPhoneTypeDefaultConfig:
        return "kDefaultSameFlag";
    case kNetPhoneTypeTemplateConfig:
        return "kTemeplateConfigSameFlag";
    case kNetPhoneTypeGoodsConfig:
        return "kGetGoodsCgfFlag";
    case kNetPhoneTypeAdList:
        return "kGetAdInfoListFlag";
    default:
        return nullptr;
    }
}

// The unchanged-flag of a reply as text; null (which removes the stored flag) when the
// reply has none.
QString flagOf(const QVariantMap& reply)
{
    const QVariant v = reply.value("flag");
    if (!v.isValid() || v.isNull())
        return QString();
    return ReplyValue::text(v);
}

void post(const char* name, const QVariantMap& info = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, info);
}
// The downloads' threads end with the application object: a fetch under way is ended, and
// none is left to save or announce a picture while exit() destroys what that uses.
void endDownloads()
{
    HttpClient::endFetches();
    WebServerController& controller = WebServerController::sharedInstance();
    controller.imgDownloadEngine().stop();
    controller.waitForAdImageDownload();
}

} // namespace

WebServerController& WebServerController::sharedInstance()
{
    // Never destroyed, as the handset's singleton: replies may still be arriving at exit.
    static WebServerController* instance = [] {
        auto* controller = new WebServerController;
        // Inside the static's initialiser, so it is registered once; Qt runs it when the
        // application object is destroyed.
        qAddPostRoutine(endDownloads);
        return controller;
    }();
    return *instance;
}


// Gives a failure the shape of a server reply, so observers and waiters handle both in the same
// way.
QVariantMap WebServerController::failureReply(const QString& reason)
{
    return QVariantMap{{"reason", reason.isEmpty() ? QString::fromUtf8(kFailureReason) : reason},
                       {"result", QString::fromLatin1(kFailureResult)}};
}

QString WebServerController::configurationFlagData(int serverType)
{
    const char* key = flagKeyOf(serverType);
    if (!key)
        return QString("");
    const QString flag = PublicFunction::getLocalStringDataValue(QString::fromLatin1(key));
    // Sends the stored flag back to the server; a reply with result 101 then makes requestFinish()
    // leave the stored data as it is.
    return flag.isEmpty() ? QString("") : NetPhoneServerController::requestData({{"flag", flag}});
}

void WebServerController::requestHttpServer(int method, int serverType, const QVariantMap& infoDic)
{
    requestHttpServer(method, serverType, infoDic, nullptr);
}

void WebServerController::requestHttpServer(int method, int serverType, const QVariantMap& infoDic, RequestDone done)
{
    // The request it replaces ends for its waiter: nothing will come back to it.
    endWaiter(serverType, std::nullopt);
    auto controller = std::make_unique<NetPhoneServerController>();
    controller->setDelegate(this);
    NetPhoneServerController* raw = controller.get();
    // Replacing the outstanding controller destroys it, which cancels its request.
    requestDictionary_[serverType] = std::move(controller);
    // Registered before the request starts, so that a reply arriving during the call below finds
    // its waiter.
    if (done)
        waiters_[serverType] = std::move(done);
    raw->requestHttpServer(method, serverType, infoDic);
}

void WebServerController::endWaiter(int serverType, const std::optional<QVariantMap>& reply)
{
    auto it = waiters_.find(serverType);
    if (it == waiters_.end())
        return;
    // Moved out and erased before the call, because the callback may start a request of the same
    // type and register a new waiter under this key.
    RequestDone done = std::move(it->second);
    waiters_.erase(it);
    if (done)
        done(reply);
}

void WebServerController::stopRequestWithType(int serverType)
{
    auto it = requestDictionary_.find(serverType);
    if (it == requestDictionary_.end())
        return;
    it->second->stopRequest();
    requestDictionary_.erase(it);
    // Called after the erase, so the callback sees no live request of this type. No notification
    // is posted for a stopped request.
    endWaiter(serverType, std::nullopt);
}

void WebServerController::stopAllRequests()
{
    // The types are copied first because each stop erases from the map being walked, and a
    // callback may change it too. A type already gone is skipped.
    std::vector<int> types;
    for (const auto& entry : requestDictionary_)
        types.push_back(entry.first);
    for (int type : types)
        stopRequestWithType(type);
}

bool WebServerController::hasLiveRequest(int serverType) const
{
    return requestDictionary_.count(serverType) != 0;
}

void WebServerController::requestNetPhoneServerFinish(const QVariantMap& reply, const QString& feedback,
                                                      int serverType)
{
    (void)feedback;
    requestFinish(reply, serverType);
}

void WebServerController::requestNetPhoneServerFailed(int serverType)
{
    // The reason is read while the controller still exists, since requestFinish() destroys it.
    // Without a controller or a text, the general failure reason is used.
    auto it = requestDictionary_.find(serverType);
    const QString reason = it != requestDictionary_.end() ? it->second->failureText() : QString();
    requestFinish(failureReply(reason), serverType);
}

void WebServerController::requestFinish(const QVariantMap& replyIn, int serverType)
{
    const QVariantMap reply = replyIn;  // the controller that owns replyIn dies next
    // Erased before anyone is told: an observer may start this type again, and a later erase would
    // destroy the new request.
    requestDictionary_.erase(serverType);
    // Taken now: an observer of the notification below may start the next request of the type.
    RequestDone done;
    if (auto it = waiters_.find(serverType); it != waiters_.end()) {
        done = std::move(it->second);
        waiters_.erase(it);
    }

    // An unknown type skips storing and its notification, but the 403 check and the waiter below
    // still apply.
    if (const NetPhoneRequestType* t = NetPhoneRequestType::find(serverType)) {
        switch (serverType) {
        case kNetPhoneTypeDefaultConfig:
        case kNetPhoneTypeTemplateConfig:
            // Leaves only the switch: nothing is stored or posted, yet the waiter still receives
            // the 101 reply.
            if (ReplyValue::resultIs(reply, 101))
                break;
            PublicFunction::setLocalDataString(flagOf(reply), QString::fromLatin1(flagKeyOf(serverType)));
            if (serverType == kNetPhoneTypeDefaultConfig)
                saveDefaultConfig(reply);
            else
                saveTemplateConfig(reply);
            post(t->notification, reply);
            break;
        case kNetPhoneTypeGoodsConfig:
            if (ReplyValue::resultIs(reply, 101))
                break;
            PublicFunction::setLocalDataString(flagOf(reply), "kGetGoodsCgfFlag");
            buildRechargeNode(reply);
            break;
        case kNetPhoneTypeAdList:
            // The order matters: the new flag is stored only once the ads themselves are, so it
            // never stands for ads that failed to save.
            if (ReplyValue::resultIs(reply, 0) && saveAdInfo(ReplyValue::map(reply.value("data"))))
                PublicFunction::setLocalDataString(flagOf(reply), "kGetAdInfoListFlag");
            break;
        default:
            post(t->notification, reply);
            break;
        }
    }
    // Comes on top of the type's own notification, whatever the type.
    if (ReplyValue::resultIs(reply, 403))
        post(notificationNames::signErrorEvent, reply);
    // Last, so that the waiter finds the reply's data already stored.
    if (done)
        done(reply);
}

bool WebServerController::saveAdInfo(const QVariantMap& data)
{
    bool stored = true;
    {
        // Cancelling and replacing the ads share one lock, so downloadWithUrl() cannot queue a
        // picture between the two steps.
        std::lock_guard<std::mutex> g(imgDownloadEngine_->engineLock());
        imgDownloadEngine_->cancelAllDownload();
        if (!AdListInfoCenter::deleteAllAdInfo()) {
            qCWarning(lcFacade) << "删除原来的广告信息失败";
            return false;
        }
        // Empty data leaves the table empty and counts as success.
        if (!data.isEmpty())
            stored = AdListInfoCenter::updateAdInfo(data);
    }
    // Observers (the ad views) ask for their pictures at once: not under the engine's lock.
    post(notificationNames::adListInfoFinish);
    // Taken again only after the post: a std::mutex cannot be locked twice by one thread, so an
    // observer calling downloadWithUrl() would otherwise block itself.
    std::lock_guard<std::mutex> g(imgDownloadEngine_->engineLock());
    if (stored) {
        // Each value of the map is a list of ads; those without a picture address are skipped. The
        // key is built from both ids of the entry.
        for (auto it = data.cbegin(); it != data.cend(); ++it) {
            for (const QVariant& e : ReplyValue::list(it.value())) {
                const QVariantMap entry = ReplyValue::map(e);
                const QString img = ReplyValue::text(entry.value("img"));
                if (img.isEmpty())
                    continue;
                imgDownloadEngine_->downloadWithUrl(img,
                                                    PavoAdInfoObj::imageKeyOf(entry.value("adpid"), entry.value("adid")));
            }
        }
    }
    return stored;
}

bool WebServerController::downloadWithUrl(const QString& url, const QString& key)
{
    if (url.isEmpty() || key.isEmpty())
        return false;
    // Takes the engine's lock itself, so a caller must not already hold it; saveAdInfo() calls the
    // engine directly for that reason.
    std::lock_guard<std::mutex> g(imgDownloadEngine_->engineLock());
    return imgDownloadEngine_->downloadWithUrl(url, key);
}
