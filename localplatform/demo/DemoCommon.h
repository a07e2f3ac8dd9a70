#pragma once
// What the parts of the demo operator share: a reply's JSON text, the common {"result",
// "reason"} reply, a field of a request's form or query, a value for a query string, an amount
// in yuan, and the day in China.

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace localplatform {

// `body` as the reply's text; bytes that are not UTF-8 (a request may carry any) are
// replaced, so the reply stays valid JSON.
std::string demo_json_text(const nlohmann::json& body);

// {"result": result, "reason": reason} as the reply's text.
std::string demo_result_text(int result, const std::string& reason);

// The field `name` of a request's form or query; empty when it has none.
std::string demo_request_field(const std::map<std::string, std::string>& fields, const char* name);

// `s` percent-encoded for a query string (all but RFC 3986's unreserved characters).
std::string demo_url_encoded(const std::string& s);

// `cents` as yuan with two decimals ("12.50", "-0.30"); with `sign`, a "+" before an amount
// above zero as well.
std::string demo_yuan_text(long long cents, bool sign = false);

// Today's day number in China (UTC+8), counted from 1970-01-01.
long demo_china_day();

} // namespace localplatform
