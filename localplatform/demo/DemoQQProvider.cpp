/*
 * Runs a small OAuth sign-in server on loopback for one fixed QQ user. A sign-in moves through
 * three steps: the authorize request is checked and kept under a ticket, the answer request trades
 * the ticket for a code or a refusal, and the token request trades the code for an access token,
 * which the user-information address and tokenIsValid then look up. Each trade removes the ticket
 * or code it was given, so no step can be repeated. The handlers run on the server's threads, and
 * they share the maps, log and test switches with the accessors under one mutex. baseUrl names a
 * usable port only after start has succeeded.
 */
#include "localplatform/demo/DemoQQProvider.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>

namespace localplatform {

namespace {

// Writes each byte as two lower-case digits, high half first: 0xA7 becomes "a7", so randomHex(16)
// is 32 characters long. Tickets, codes and tokens are made here, and plain hex can go into a link
// or a page without escaping.
std::string randomHex(int bytes)
{
    std::vector<unsigned char> b(size_t(bytes), 0);
    RAND_bytes(b.data(), bytes);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// base64url without padding of SHA-256 (RFC 7636's S256).
std::string s256(const std::string& verifier)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // SHA-256 gives 32 bytes: ten groups of three make 40 characters and the two bytes left over
    // make three more, 43 in all. The authorize handler's minimum challenge length is this figure.
    unsigned int i = 0;
    for (; i + 2 < len; i += 3) {
        const unsigned v = (digest[i] << 16) | (digest[i + 1] << 8) | digest[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (len - i == 1) {
        const unsigned v = digest[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
    } else if (len - i == 2) {
        // Two bytes fill the top 16 bits of the 24-bit group, so the third character holds their
        // last four bits followed by two zero bits.
        const unsigned v = (digest[i] << 16) | (digest[i + 1] << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
    }
    return out;
}

// The body goes into the page as it stands, so a caller has to pass names and other text through
// html_escaped first.
std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>"
           "<meta name='viewport' content='width=device-width,initial-scale=1'><title>QQ登录</title><style>"
           "body{margin:0;font-family:sans-serif;background:#f2f4f7;color:#222}"
           ".bar{background:#12b7f5;color:#fff;text-align:center;font-size:18px;line-height:44px}"
           ".card{background:#fff;margin:14px 12px;padding:14px;border-radius:8px}"
           ".who{font-size:17px;margin:0 0 4px}.num{color:#888;font-size:13px;margin:0 0 10px}"
           "ul{margin:6px 0 0;padding-left:20px;font-size:14px;color:#555}li{margin:4px 0}"
           ".btn{display:block;margin:16px 12px 0;padding:11px 0;border-radius:6px;text-align:center;"
           "font-size:16px;text-decoration:none;background:#12b7f5;color:#fff}"
           ".btn.no{background:#fff;color:#12b7f5;border:1px solid #12b7f5}</style></head><body>"
           "<div class='bar'>QQ登录</div>" +
           body + "</body></html>";
}

// An absent field reads as an empty one, so the handlers need a single comparison to turn away
// both.
std::string param(const httplib::Request& r, const char* name)
{
    return r.has_param(name) ? r.get_param_value(name) : std::string();
}

// The scopes the asking page has words for, in the order it lists them. A scope outside this table
// does not fail the request; it just gets no line on the page.
const std::vector<std::pair<std::string, std::string>>& permissionTexts()
{
    static const std::vector<std::pair<std::string, std::string>> texts{
        {"get_simple_userinfo", "获得您的昵称、头像、性别"},
        {"get_vip_info", "获得您的QQ会员信息"},
        {"add_share", "分享内容到您的QQ空间"},
    };
    return texts;
}

} // namespace

// State shared by the handlers and the accessors. Everything that changes after construction is
// used under `lock`; clientId and appName are set once by the constructor and are read without
// needing it.
struct DemoQQProvider::Impl {
    std::string clientId, appName;
    httplib::Server server;
    mutable std::mutex lock;
    struct Ask {
        std::string redirect, state, challenge, scope;
    };
    std::map<std::string, Ask> tickets;  // asking pages not yet answered
    struct Code {
        std::string redirect, challenge;
        // On the steady clock, so that setting the system's time neither shortens nor extends a
        // code's life.
        std::chrono::steady_clock::time_point expires;
    };
    std::map<std::string, Code> codes;  // each good once, for ten minutes
    std::map<std::string, std::string> tokens;  // token -> open id
    bool emptyToken = false;
    bool userInfoFails = false;
    std::vector<std::string> log;
    std::map<std::string, std::string> lastAuthorize;

    std::string redirectUri() const { return "tencent" + clientId + "://auth"; }
};

DemoQQProvider::DemoQQProvider(std::string clientId, std::string appName) : d(std::make_unique<Impl>())
{
    d->clientId = std::move(clientId);
    d->appName = std::move(appName);
}

// The handlers capture `this`, so the server thread has to end before the members go; a
// std::thread destroyed while still joinable would also terminate the program.
DemoQQProvider::~DemoQQProvider() { stop(); }

// Computed from the client id and the QQ number, so it stays the same across sign-ins and
// restarts. It takes no lock, which lets the token handler call it while holding the mutex.
std::string DemoQQProvider::openId() const
{
    std::string id = ApiServer::md5Hex("openid:" + d->clientId + ":" + user_.number);
    for (char& c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// The token must be known and belong to this very open id. Tokens stay in the map for the life of
// the provider, so expires_in in the token reply is not enforced here.
bool DemoQQProvider::tokenIsValid(const std::string& openId, const std::string& token) const
{
    std::lock_guard g(d->lock);
    const auto it = d->tokens.find(token);
    return it != d->tokens.end() && it->second == openId;
}

// Affects token requests from now on; tokens already given out remain valid.
void DemoQQProvider::setEmptyToken(bool on)
{
    std::lock_guard g(d->lock);
    d->emptyToken = on;
}

void DemoQQProvider::setUserInfoFails(bool on)
{
    std::lock_guard g(d->lock);
    d->userInfoFails = on;
}

std::vector<std::string> DemoQQProvider::requests() const
{
    std::lock_guard g(d->lock);
    return d->log;
}

std::map<std::string, std::string> DemoQQProvider::lastAuthorize() const
{
    std::lock_guard g(d->lock);
    return d->lastAuthorize;
}

std::string DemoQQProvider::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool DemoQQProvider::start()
{
    auto& svr = d->server;
    // One request per connection: an idle connection kept open would otherwise occupy one of the
    // server's worker threads.
    svr.set_keep_alive_max_count(1);
    svr.Get("/oauth2.0/authorize", [this](const httplib::Request& r, httplib::Response& res) {
        std::lock_guard g(d->lock);
        d->log.push_back("GET /oauth2.0/authorize");
        // Recorded before the checks below, so that a refused request can be inspected too.
        // Clearing first keeps fields of an earlier request from showing up in this one.
        d->lastAuthorize.clear();
        for (const auto& [k, v] : r.params)
            d->lastAuthorize[k] = v;
        const std::string challenge = param(r, "code_challenge");
        // A request failing here gets an error page and no redirect, since its return address may
        // be the very thing that is wrong. No ticket is made, so nothing can follow from it.
        if (param(r, "response_type") != "code" || param(r, "client_id") != d->clientId ||
            param(r, "redirect_uri") != d->redirectUri() || param(r, "code_challenge_method") != "S256" ||
            challenge.size() < 43 || param(r, "state").empty()) {
            res.status = 400;
            res.set_content(page("<div class='card'><p class='who'>登录参数错误</p><p class='num'>"
                                 "请返回应用后重试。</p></div>"),
                            "text/html; charset=utf-8");
            return;
        }
        const std::string ticket = randomHex(16);
        // The answer link carries only the ticket and the choice, so what the later steps need
        // from this request is kept here.
        d->tickets[ticket] = {param(r, "redirect_uri"), param(r, "state"), challenge, param(r, "scope")};
        std::string asked;
        // Commas around both sides make this a match of whole names: the scope
        // "get_vip_info,add_share" lists two permissions, while "get_vip" lists none.
        for (const auto& [name, text] : permissionTexts())
            if (("," + param(r, "scope") + ",").find("," + name + ",") != std::string::npos)
                asked += "<li>" + html_escaped(text) + "</li>";
        const std::string answer = "/oauth2.0/answer?ticket=" + ticket + "&allow=";
        res.set_content(page("<div class='card'><p class='who'>" + html_escaped(d->appName) +
                             " 将获得以下权限：</p><ul>" + asked + "</ul></div><div class='card'><p class='who'>" +
                             html_escaped(user_.nickname) + "</p><p class='num'>QQ号 " + html_escaped(user_.number) +
                             "</p></div><a class='btn' id='allow' href='" + answer +
                             "1'>授权并登录</a><a class='btn no' id='deny' href='" + answer + "0'>取消</a>"),
                        "text/html; charset=utf-8");
    });
    svr.Get("/oauth2.0/answer", [this](const httplib::Request& r, httplib::Response& res) {
        std::lock_guard g(d->lock);
        d->log.push_back("GET /oauth2.0/answer");
        const auto it = d->tickets.find(param(r, "ticket"));
        if (it == d->tickets.end()) {
            res.status = 400;
            res.set_content(page("<div class='card'><p class='who'>授权已过期，请重新登录</p></div>"),
                            "text/html; charset=utf-8");
            return;
        }
        // Copied because the erase on the next line destroys the entry that `it` points to, and
        // the redirect, challenge and state are still needed.
        const Impl::Ask ask = it->second;
        d->tickets.erase(it);
        std::string location = ask.redirect + "?";
        // Only "1" grants access; a missing or different value counts as declined. Both outcomes
        // return to the client with its state.
        if (param(r, "allow") == "1") {
            const std::string code = randomHex(16);
            d->codes[code] = {ask.redirect, ask.challenge, std::chrono::steady_clock::now() + std::chrono::minutes(10)};
            location += "code=" + code + "&";
        } else {
            location += "error=access_denied&";
        }
        // The client chose the state, so it is encoded to keep a "&" or "=" in it from being read
        // as part of the query.
        location += "state=" + demo_url_encoded(ask.state);
        res.status = 302;
        res.set_header("Location", location);
    });
    svr.Post("/oauth2.0/token", [this](const httplib::Request& r, httplib::Response& res) {
        const auto form = ApiServer::formFields(r.body);
        auto field = [&](const char* n) {
            const auto it = form.find(n);
            return it == form.end() ? std::string() : it->second;
        };
        std::lock_guard g(d->lock);
        d->log.push_back("POST /oauth2.0/token");
        const auto it = d->codes.find(field("code"));
        // The test for a found code has to come first, as the later ones read through `it`. The
        // result is settled before the erase below makes `it` invalid. Hashing the verifier shows
        // that the caller is the one who sent the challenge to the authorize address.
        const bool good = it != d->codes.end() && field("grant_type") == "authorization_code" &&
                          field("client_id") == d->clientId && field("redirect_uri") == it->second.redirect &&
                          std::chrono::steady_clock::now() < it->second.expires &&
                          s256(field("code_verifier")) == it->second.challenge;
        if (it != d->codes.end())
            d->codes.erase(it);  // a code is good once, right or wrong
        if (!good) {
            res.status = 400;
            res.set_content(R"({"error":"invalid_grant"})", "application/json");
            return;
        }
        const std::string token = d->emptyToken ? std::string() : randomHex(16);
        // An empty token is never stored. A user-information request without a token looks up the
        // empty text, and so finds nothing and is refused.
        if (!token.empty())
            d->tokens[token] = openId();
        nlohmann::json reply{{"access_token", token}, {"expires_in", 7776000}, {"openid", openId()}};
        res.set_content(reply.dump(), "application/json");
    });
    svr.Get("/user/get_user_info", [this](const httplib::Request& r, httplib::Response& res) {
        std::lock_guard g(d->lock);
        d->log.push_back("GET /user/get_user_info");
        const auto it = d->tokens.find(param(r, "access_token"));
        nlohmann::json reply;
        // The forced failure, an unknown token, another open id and a wrong client id all get the
        // same reply. The failure shows in "ret"; the HTTP status is left alone.
        if (d->userInfoFails || it == d->tokens.end() || it->second != param(r, "openid") ||
            param(r, "oauth_consumer_key") != d->clientId)
            reply = {{"ret", 100016}, {"msg", "access token check failed"}};
        else
            reply = {{"ret", 0}, {"msg", ""}, {"nickname", user_.nickname}, {"gender", "男"}, {"vip", "0"}};
        res.set_content(reply.dump(), "application/json");
    });
    // Binding happens before the thread starts, so the port is known to baseUrl and a failure to
    // bind can be returned to the caller.
    port_ = svr.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { d->server.listen_after_bind(); });
    // listen_after_bind blocks its own thread, so this waits for the server to come up, at most
    // 200 times 5 ms, about one second.
    for (int i = 0; i < 200 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->server.is_running();
}

// May be called again, or without a start: the thread is joined only while it is joinable, as the
// destructor relies on after an explicit stop.
void DemoQQProvider::stop()
{
    d->server.stop();
    if (thread_.joinable())
        thread_.join();
}

} // namespace localplatform
