#pragma once
// The demo operator's answers to the request types that carry nothing of their own beyond
// success: each with the text a platform gives its subscribers ("回拨请求已受理，请留意来电"
// for a call-back, "已收到" for a report), never a bare "ok". The request types the other
// parts of the demo operator answer are not among them.

#include <string>
#include <utility>
#include <vector>

namespace localplatform {

class ApiServer;

// Type path and the reply's "reason", success (result 0) for each.
const std::vector<std::pair<std::string, std::string>>& demo_plain_replies();

// Sets those replies on `api` (a handler or later reply of the same path still overrides one).
void install_demo_plain_replies(ApiServer& api);

} // namespace localplatform
