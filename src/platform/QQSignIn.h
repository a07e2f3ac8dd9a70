#pragma once

#include "platform/HttpClient.h"
#include "platform/Weak.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// The QQ sign-in kit as the client uses it, on a desktop: the provider's web sign-in
// (OAuth 2.0, authorization code with PKCE) in a page the client shows, its redirect to the
// client's registered address ("tencent<application id>://auth") caught there, the code
// exchanged for the access token and open id at the provider's token address, and the
// user's information fetched by HTTP. Main thread only.
//
// On the wire. The page opens at
//   <authorize>?response_type=code&client_id=<id>&redirect_uri=<uri>&scope=<permissions>
//              &state=<random>&code_challenge=<S256 of the verifier>&code_challenge_method=S256
// and ends at <uri>?code=..&state=.. (or ?error=access_denied&state=.. when the subscriber
// declines). The token address takes a POST of grant_type=authorization_code, code,
// client_id, redirect_uri and code_verifier, and answers JSON {"access_token", "expires_in"
// (seconds), "openid"}. The user's information is a GET of
//   <user info>?access_token=..&oauth_consumer_key=<id>&openid=..&format=json
// answered with JSON {"ret": 0, "nickname": ..}.

// Where the provider is and who the client is with it.
struct QQSignInConfig {
    QString appId;
    QUrl authorizeURL;
    QUrl tokenURL;
    QUrl userInfoURL;

    // The client's registered scheme with the provider ("tencent" + the application id).
    QString urlScheme() const;
    QString redirectURI() const;
    // An application id and three http(s) addresses.
    bool isComplete() const;
};

// The provider's answer to a request for the user's information.
struct QQUserInfoResponse {
    int retCode = -1;           // 0: success; the provider's "ret", or -1 when none came
    QVariantMap jsonResponse;   // the whole JSON answer ("nickname"...); empty on failure
    QString errorMessage;
};

// What a sign-in tells its delegate: after each authorisation exactly one of the first
// three, and after each request for the user's information exactly one answer.
class QQSignInDelegate : public lifetime::Referent {
public:
    virtual ~QQSignInDelegate() = default;
    // The authorisation ended with a token. An empty token is the caller's failure to judge.
    virtual void qqSignInDidLogin() = 0;
    // The authorisation ended without a token; `cancelled` when the subscriber closed the
    // page or declined on it.
    virtual void qqSignInDidNotLogin(bool cancelled) = 0;
    // The provider could not be reached.
    virtual void qqSignInDidNotNetWork() = 0;
    virtual void qqSignInGetUserInfoResponse(const QQUserInfoResponse& response) = 0;
};

// The page in which the provider's sign-in runs (the client's web view), shown by the
// screen that started the sign-in (`presenter`, may be null). It reports once:
// the address it was about to go to under the redirect scheme (never loaded), the
// subscriber closing it, or a page that could not load. Destroying the handle closes the
// page without a report.
class QQAuthorizationPage {
public:
    enum class Outcome { Redirected, Closed, LoadFailed };
    using Finish = std::function<void(Outcome outcome, const QUrl& redirect)>;
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~QQAuthorizationPage() = default;
    // Null when no page could be shown (the sign-in then fails).
    virtual std::unique_ptr<Handle> open(const QUrl& url, const QString& redirectScheme, QObject* presenter,
                                         Finish finish) = 0;
};

class QQSignIn {
public:
    // The deadline of each exchange with the provider.
    static constexpr qint64 kRequestTimeoutMs = 20000;
    // An answer of the provider larger than this is no answer.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024;

    // `delegate` is not owned; it reads null once the delegate is gone.
    // `presenter`: the screen that shows the sign-in's page (not owned; may go first).
    QQSignIn(QQSignInConfig config, QQSignInDelegate* delegate, QObject* presenter = nullptr);
    ~QQSignIn();
    QQSignIn(const QQSignIn&) = delete;
    QQSignIn& operator=(const QQSignIn&) = delete;

    // Starts an authorisation with these permissions (the page, not the browser). An
    // authorisation still running is dropped without an answer. False (and the answer
    // "not logged in" follows) when it cannot start.
    bool authorize(const QStringList& permissions, bool inBrowser = false);
    // Asks for the user's information with the token of the last authorisation.
    bool getUserInfo();

    QString openId() const { return openId_; }
    QString accessToken() const { return accessToken_; }
    QDateTime expirationDate() const { return expirationDate_; }
    const QQSignInConfig& config() const { return config_; }
    bool isAuthorizing() const { return attempt_ != nullptr; }

    // A return to the client's QQ scheme handed over by the desktop (the application
    // delegate's URL callback): it completes the sign-in whose state it carries. False
    // when no sign-in waits for it.
    static bool handleOpenURL(const QUrl& url);

    // The page the sign-ins open; null: none (every authorisation fails).
    static void setAuthorizationPage(std::shared_ptr<QQAuthorizationPage> page);
    static std::shared_ptr<QQAuthorizationPage> authorizationPage();

    // Base64url without padding of SHA-256 of the verifier (RFC 7636).
    static QString codeChallenge(const QString& verifier);

private:
    struct Attempt;
    bool isAttempt(quint64 serial) const;
    void pageFinished(QQAuthorizationPage::Outcome outcome, const QUrl& redirect);
    void completeRedirect(const QUrl& redirect);
    void exchangeCode(const QString& code);
    void tokenReplied(const HttpResponse& response);
    // Ends the authorisation with one answer (the attempt is gone before the delegate hears).
    enum class Answer { LoggedIn, NotLoggedIn, Cancelled, NoNetwork };
    void answer(Answer a);
    void answerLater(Answer a);
    void userInfoReplied(const HttpResponse* response);

    QQSignInConfig config_;
    lifetime::Weak<QQSignInDelegate> delegate_;
    QPointer<QObject> presenter_;
    std::unique_ptr<Attempt> attempt_;
    quint64 attempts_ = 0;
    HttpClient::Id userInfoRequest_ = 0;
    QString openId_, accessToken_;
    QDateTime expirationDate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
