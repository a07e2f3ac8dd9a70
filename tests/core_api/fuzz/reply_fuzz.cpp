// Reply handling under arbitrary bytes: the body parser, the dispatch of every request
// type with its configuration store, the ad list store and the address-list decoder.
// Built as a libFuzzer target with clang (PAVO_LIBFUZZER=ON) and as a bounded random
// driver for CI (reply_fuzz_driver.cpp).
#include "core/AdListInfoCenter.h"
#include "core/MutilPointDetectController.h"
#include "core/NetPhoneServerController.h"
#include "core/PavoAdInfoObj.h"
#include "core/ReplyValue.h"
#include "core/WebServerController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    QVariantMap reply;
    if (NetPhoneServerController::parseReplyObject(body, &reply)) {
        NetPhoneServerController::feedbackOf(reply);
        NetPhoneServerController::redactedReply(reply);
        // Every type but the ad list, whose image addresses would go out to the network.
        auto& api = WebServerController::sharedInstance();
        for (int type : {1, 7, 8, 11, 15, 23, 25, 28, 35, 43, 99})
            api.requestFinish(reply, type);
        const QVariantMap ads = ReplyValue::map(reply.value("data"));
        for (auto it = ads.cbegin(); it != ads.cend(); ++it)
            for (const QVariant& e : ReplyValue::list(it.value())) {
                PavoAdInfoObj ad;
                ad.createDataWithJsonDict(ReplyValue::map(e));
                ad.imageKey();
            }
        if (AdListInfoCenter::updateAdInfo(ads) && !ads.isEmpty()) {
            AdListInfoCenter::adInfoListWithType(ads.firstKey());
            AdListInfoCenter::adInfoWithType(ads.firstKey(), "1");
        }
    }
    MutilPointDetectController::candidatesOfList(body, "k-17-characters!!");
    return 0;
}
