/*
 * Stateless helpers that build reply texts and read or format single values.
 */
#include "localplatform/demo/DemoCommon.h"

#include <cstdio>
#include <ctime>

namespace localplatform {

std::string demo_json_text(const nlohmann::json& body)
{
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string demo_result_text(int result, const std::string& reason)
{
    return demo_json_text({{"result", result}, {"reason", reason}});
}

std::string demo_request_field(const std::map<std::string, std::string>& fields, const char* name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::string demo_url_encoded(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
                                || c == '_' || c == '.' || c == '~';
        // The unsigned loop variable keeps the shift below within the table: byte 0xE9 gives
        // indexes 14 and 9, "%E9".
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string demo_yuan_text(long long cents, bool sign)
{
    char buf[40];
    const long long a = cents < 0 ? -cents : cents;
    // The sign is written separately because whole yuan can be zero: -30 cents gives "-", 0 and
    // 30, so "-0.30", where -30 / 100 alone would lose the minus.
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : (sign ? "+" : ""), a / 100, a % 100);
    return buf;
}

long demo_china_day()
{
    constexpr long kChinaOffsetSeconds = 8 * 3600;
    // The day turns at 16:00 UTC: 57600 seconds plus 28800 make 86400, which is day 1.
    return long((std::time(nullptr) + kChinaOffsetSeconds) / 86400);
}

} // namespace localplatform
