#pragma once
// The QQ sign-in provider of the demo operator, on loopback: the web sign-in a client opens
// in its web view (OAuth 2.0, authorization code with PKCE), the token address the client
// exchanges the code at, and the user-information address. One QQ user is signed in on
// this "device": the page asks whether the application may use that account, and answers
// the client's registered address ("tencent<client id>://auth") with a code, or with
// "error=access_denied" when declined. It shares no code with the client: what it accepts
// is an independent check of what the client sends.
//
//   GET  /oauth2.0/authorize?response_type=code&client_id&redirect_uri&scope&state
//                           &code_challenge&code_challenge_method=S256   the asking page
//   GET  /oauth2.0/answer?ticket=..&allow=1|0                              302 to the client
//   POST /oauth2.0/token   grant_type=authorization_code&code&client_id&redirect_uri
//                          &code_verifier  -> {"access_token","expires_in","openid"}
//   GET  /user/get_user_info?access_token&oauth_consumer_key&openid -> {"ret":0,"nickname"}

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace localplatform {

// The QQ user of the demo.
struct DemoQQUser {
    std::string nickname = "小鹏";
    std::string number = "10001234";  // the QQ number shown on the page
};

class DemoQQProvider {
public:
    // `clientId`: the application registered with the provider (the client's packaged QQ
    // application id); `appName`: what the page calls it.
    DemoQQProvider(std::string clientId, std::string appName);
    ~DemoQQProvider();
    DemoQQProvider(const DemoQQProvider&) = delete;
    DemoQQProvider& operator=(const DemoQQProvider&) = delete;

    bool start();  // 127.0.0.1, a port of the system's choice
    void stop();
    std::string baseUrl() const;
    std::string authorizeUrl() const { return baseUrl() + "/oauth2.0/authorize"; }
    std::string tokenUrl() const { return baseUrl() + "/oauth2.0/token"; }
    std::string userInfoUrl() const { return baseUrl() + "/user/get_user_info"; }

    const DemoQQUser& user() const { return user_; }
    // The open id of the demo user for the registered application.
    std::string openId() const;
    // Whether a token the provider gave out for the open id is good (the platform's check).
    bool tokenIsValid(const std::string& openId, const std::string& token) const;

    // Misbehaviour for tests: the token address answers an empty token; the user
    // information fails.
    void setEmptyToken(bool on);
    void setUserInfoFails(bool on);

    // What reached the provider: "GET /oauth2.0/authorize", "POST /oauth2.0/token"...
    std::vector<std::string> requests() const;
    // The query fields of the last authorize request.
    std::map<std::string, std::string> lastAuthorize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    DemoQQUser user_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace localplatform
