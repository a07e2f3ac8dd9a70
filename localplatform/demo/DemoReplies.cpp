/*
 * Keeps a fixed table of request paths and reply texts, and registers each on the API server as a
 * ready-made JSON success.
 */
#include "localplatform/demo/DemoReplies.h"

#include "localplatform/api/ApiServer.h"

#include <nlohmann/json.hpp>

namespace localplatform {

const std::vector<std::pair<std::string, std::string>>& demo_plain_replies()
{
    static const std::vector<std::pair<std::string, std::string>> replies{
        {"call", "回拨请求已受理，请留意来电"},  // the call-back screen shows it
        {"user/giftpkg_leftime", "查询成功"},
        {"user/share_acct", "查询成功"},
        {"user/share", "分享成功"},
        {"statistic/push_notify", "已收到"},
        {"statistic/cpc", "已收到"},
        {"statistic/token", "已收到"},
    };
    return replies;
}

// Each reply is built once, here, and not per request: "statistic/cpc" is given
// {"reason":"已收到","result":0}.
void install_demo_plain_replies(ApiServer& api)
{
    for (const auto& [path, reason] : demo_plain_replies())
        api.setReply(path, nlohmann::json{{"result", 0}, {"reason", reason}}.dump());
}

} // namespace localplatform
