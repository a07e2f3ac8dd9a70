/*
 * Runs an OAuth sign-in as a chain of callbacks: authorize() opens the installed page,
 * pageFinished() or handleOpenURL() brings the redirect to completeRedirect(), exchangeCode()
 * trades its code, and tokenReplied() stores the token. These steps share one Attempt, whose
 * state, verifier and pending request last until answer() drops it and tells the delegate.
 * getUserInfo() is a separate request that needs the token left by a finished authorisation. Apart
 * from the installed page, the shared state has no lock.
 */
#include "platform/QQSignIn.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <mutex>

Q_LOGGING_CATEGORY(lcQQ, "pavo.qq")

namespace {

// Guards the installed page alone. authorizationPage() returns a copy of the shared pointer, so an
// authorize() under way keeps its page object alive even when another one is installed meanwhile.
std::mutex gPageLock;
std::shared_ptr<QQAuthorizationPage>& installedPage()
{
    static std::shared_ptr<QQAuthorizationPage> page;
    return page;
}

// Lets the static handleOpenURL() find the sign-in that a returning address belongs to. The
// pointers are not owned: the constructor adds each one and the destructor must take it out.
QList<QQSignIn*>& liveSignIns()
{
    static QList<QQSignIn*> list;
    return list;
}

// 32 random bytes as 64 hexadecimal digits: a state or a verifier (RFC 7636 allows 43 to
// 128 characters of its alphabet, hexadecimal digits among them).
QString randomText()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The range is counted in 32-bit words: 32 / 4 = 8 words cover the whole buffer, which starts
    // uninitialised. The system generator is needed because the state and the verifier must be
    // unpredictable.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Accepts a JSON text or number, so 7200 and "7200" both give "7200"; a fraction is cut off. A
// missing value or another type gives a null text, which the integer parsing in the callers then
// rejects.
QString text(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return QString();
}

// A reply as a JSON object; empty when it is none.
QJsonObject jsonOf(const HttpResponse& reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

QString QQSignInConfig::urlScheme() const { return QStringLiteral("tencent") + appId; }

QString QQSignInConfig::redirectURI() const { return urlScheme() + QStringLiteral("://auth"); }

// The id needs at least one digit, so an empty one fails as well. authorize() and getUserInfo()
// both check this before they send anything.
bool QQSignInConfig::isComplete() const
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(appId).hasMatch() && HttpClient::isAllowedScheme(authorizeURL) && HttpClient::isAllowedScheme(tokenURL) &&
           HttpClient::isAllowedScheme(userInfoURL);
}

// One authorisation from the opened page to its answer. A non-zero tokenRequest means that the
// code is already being exchanged; dropping the attempt cancels that request and, through the
// handle, closes the page.
struct QQSignIn::Attempt {
    quint64 serial = 0;
    QString state;
    QString verifier;
    std::unique_ptr<QQAuthorizationPage::Handle> page;
    HttpClient::Id tokenRequest = 0;
    ~Attempt()
    {
        if (tokenRequest)
            HttpClient::shared().cancel(tokenRequest);
    }
};

QQSignIn::QQSignIn(QQSignInConfig config, QQSignInDelegate* delegate, QObject* presenter)
    : config_(std::move(config)), delegate_(delegate), presenter_(presenter)
{
    liveSignIns().append(this);
}

// Leaves the list first so that handleOpenURL() can no longer find this object, then drops the
// attempt and the pending request without telling the delegate. Closures still queued hold a weak
// pointer to alive_ and do nothing once it has expired.
QQSignIn::~QQSignIn()
{
    liveSignIns().removeAll(this);
    *alive_ = false;
    attempt_.reset();
    if (userInfoRequest_)
        HttpClient::shared().cancel(userInfoRequest_);
}

void QQSignIn::setAuthorizationPage(std::shared_ptr<QQAuthorizationPage> page)
{
    std::lock_guard g(gPageLock);
    installedPage() = std::move(page);
}

std::shared_ptr<QQAuthorizationPage> QQSignIn::authorizationPage()
{
    std::lock_guard g(gPageLock);
    return installedPage();
}

// The page address carries only this hash, and the verifier itself follows in exchangeCode(). The
// provider can thus check that both requests come from the same client.
QString QQSignIn::codeChallenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool QQSignIn::authorize(const QStringList& permissions, bool inBrowser)
{
    (void)inBrowser;  // the desktop has one way: the page in the client
    // The earlier attempt and its results go before anything can fail, so a refused start never
    // leaves an old token for getUserInfo() to use.
    attempt_.reset();
    openId_.clear();
    accessToken_.clear();
    expirationDate_ = QDateTime();
    const std::shared_ptr<QQAuthorizationPage> page = authorizationPage();
    if (!config_.isComplete() || !page) {
        qCWarning(lcQQ) << (page ? "the QQ sign-in is not configured" : "no page for the QQ sign-in");
        // The refusal is queued, so the caller has its false back before the delegate is called.
        answerLater(Answer::NotLoggedIn);
        return false;
    }
    attempt_ = std::make_unique<Attempt>();
    // The counter is never reset, so each attempt has its own serial. If a second authorize()
    // replaces attempt 1 with attempt 2, a late report from the first page fails isAttempt(1) and
    // is ignored.
    attempt_->serial = ++attempts_;
    attempt_->state = randomText();
    attempt_->verifier = randomText();
    QUrl url = config_.authorizeURL;
    // Starts from the query already in the configured address, because setQuery() below replaces
    // the whole query and would lose those parameters.
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("client_id"), config_.appId);
    // QUrlQuery expects values already percent-encoded; the address goes in as
    // tencent1234%3A%2F%2Fauth, so its own punctuation cannot be read as part of the query.
    q.addQueryItem(QStringLiteral("redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(config_.redirectURI())));
    q.addQueryItem(QStringLiteral("scope"), permissions.join(QLatin1Char(',')));
    q.addQueryItem(QStringLiteral("state"), attempt_->state);
    q.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(attempt_->verifier));
    q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    url.setQuery(q);
    std::weak_ptr<bool> alive = alive_;
    const quint64 serial = attempt_->serial;
    attempt_->page = page->open(url, config_.urlScheme(), presenter_,
                                [this, alive, serial](QQAuthorizationPage::Outcome outcome, const QUrl& redirect) {
                                    // The weak pointer has to be tested first: isAttempt() reads
                                    // members, which are gone once the sign-in is destroyed.
                                    if (alive.lock() && isAttempt(serial))
                                        pageFinished(outcome, redirect);
                                });
    if (!attempt_->page) {
        attempt_.reset();
        answerLater(Answer::NotLoggedIn);
        return false;
    }
    return true;
}

bool QQSignIn::handleOpenURL(const QUrl& url)
{
    const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    for (QQSignIn* s : liveSignIns()) {
        // A sign-in matches only while it still waits for its redirect. The empty check keeps an
        // address without a state from matching, and a running token request means that a redirect
        // was already accepted.
        if (s->attempt_ && !s->attempt_->tokenRequest && !state.isEmpty() && s->attempt_->state == state &&
            url.scheme().compare(s->config_.urlScheme(), Qt::CaseInsensitive) == 0) {
            // The redirect came from outside the page, so the page is closed here; dropping its
            // handle makes no report, and the attempt stays for the exchange.
            s->attempt_->page.reset();
            s->completeRedirect(url);
            // Leaves the loop at once, since completeRedirect() may call the delegate, which may
            // create or destroy sign-ins and so change the list being walked.
            return true;
        }
    }
    return false;
}

bool QQSignIn::isAttempt(quint64 serial) const { return attempt_ && attempt_->serial == serial; }

// Closing the page counts as cancelling, just as declining on it does in completeRedirect(). After
// a redirect the page handle stays in the attempt until answer() drops it.
void QQSignIn::pageFinished(QQAuthorizationPage::Outcome outcome, const QUrl& redirect)
{
    switch (outcome) {
    case QQAuthorizationPage::Outcome::Closed:
        answer(Answer::Cancelled);
        return;
    case QQAuthorizationPage::Outcome::LoadFailed:
        answer(Answer::NoNetwork);
        return;
    case QQAuthorizationPage::Outcome::Redirected:
        completeRedirect(redirect);
        return;
    }
}

void QQSignIn::completeRedirect(const QUrl& redirect)
{
    // A second redirect during the exchange is ignored without an answer, so one code is not sent
    // twice.
    if (!attempt_ || attempt_->tokenRequest)
        return;
    const QUrlQuery q(redirect);
    // A return that is not the answer to this attempt's page is nobody's sign-in.
    if (q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != attempt_->state) {
        qCWarning(lcQQ) << "a QQ return without this sign-in's state";
        answer(Answer::NotLoggedIn);
        return;
    }
    const QString error = q.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Only this error means that the user declined, and the delegate hears cancelled as true. With
    // error=server_error, or with neither error nor code, it hears false.
    if (error == QLatin1String("access_denied")) {
        answer(Answer::Cancelled);
        return;
    }
    if (!error.isEmpty() || code.isEmpty()) {
        qCInfo(lcQQ).noquote() << "QQ sign-in refused:" << error;
        answer(Answer::NotLoggedIn);
        return;
    }
    exchangeCode(code);
}

void QQSignIn::exchangeCode(const QString& code)
{
    QUrlQuery form;
    // Encodes each value before it enters the form, because QUrlQuery leaves a plus sign as it is
    // and a form decoder would read it as a space.
    auto add = [&form](const char* name, const QString& value) {
        form.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("grant_type", QStringLiteral("authorization_code"));
    add("code", code);
    add("client_id", config_.appId);
    add("redirect_uri", config_.redirectURI());
    add("code_verifier", attempt_->verifier);
    // The stored id marks the exchange as started for the redirect checks and lets the attempt's
    // destructor cancel it.
    attempt_->tokenRequest = HttpClient::shared().post(
        config_.tokenURL, form.query(QUrl::FullyEncoded).toLatin1(),
        {{"Content-Type", "application/x-www-form-urlencoded"}}, int(kRequestTimeoutMs),
        [this](const HttpResponse& r) { tokenReplied(r); }, kMaxReplyBytes);
}

void QQSignIn::tokenReplied(const HttpResponse& response)
{
    if (!attempt_)
        return;
    // Cleared before any answer, because answer() destroys the attempt and its destructor would
    // otherwise cancel a request that has already finished.
    attempt_->tokenRequest = 0;
    // Not reached (no route, refused, timed out): the provider's network; any answer that
    // is no token, however it failed, is a sign-in that did not happen.
    if (!response.answered()) {
        qCInfo(lcQQ).noquote() << "the QQ provider was not reached:" << response.error;
        answer(Answer::NoNetwork);
        return;
    }
    const QJsonObject json = jsonOf(response);
    if (response.failed() || json.isEmpty()) {
        qCInfo(lcQQ).noquote() << "QQ token exchange failed:" << (response.failed() ? response.error : "no JSON");
        answer(Answer::NotLoggedIn);
        return;
    }
    // Missing fields give empty texts and the answer is still LoggedIn; judging an empty token is
    // left to the delegate.
    accessToken_ = text(json.value(QStringLiteral("access_token")));
    openId_ = text(json.value(QStringLiteral("openid")));
    bool ok = false;
    const qint64 seconds = text(json.value(QStringLiteral("expires_in"))).toLongLong(&ok);
    // An expires_in of 7200 puts the expiry two hours after the present time of the shared clock.
    // A missing, unreadable, zero or negative value leaves an invalid date.
    expirationDate_ = ok && seconds > 0 ? Clock::shared().now().addSecs(seconds) : QDateTime();
    answer(Answer::LoggedIn);
}

// The attempt goes first, so isAuthorizing() is already false inside the delegate call and the
// delegate may start a new authorisation from there.
void QQSignIn::answer(Answer a)
{
    attempt_.reset();
    if (!delegate_)
        return;
    switch (a) {
    case Answer::LoggedIn:
        delegate_->qqSignInDidLogin();
        break;
    case Answer::NotLoggedIn:
        delegate_->qqSignInDidNotLogin(false);
        break;
    case Answer::Cancelled:
        delegate_->qqSignInDidNotLogin(true);
        break;
    case Answer::NoNetwork:
        delegate_->qqSignInDidNotNetWork();
        break;
    }
}

void QQSignIn::answerLater(Answer a)
{
    std::weak_ptr<bool> alive = alive_;
    Scheduler::shared().runOnMain([this, alive, a] {
        if (alive.lock())
            answer(a);
    });
}

bool QQSignIn::getUserInfo()
{
    if (userInfoRequest_)
        HttpClient::shared().cancel(userInfoRequest_);
    userInfoRequest_ = 0;
    if (accessToken_.isEmpty() || !config_.isComplete()) {
        // Without a token or a complete configuration nothing is sent. The refusal is queued as a
        // null reply, which userInfoReplied() turns into "not signed in".
        std::weak_ptr<bool> alive = alive_;
        Scheduler::shared().runOnMain([this, alive] {
            if (alive.lock())
                userInfoReplied(nullptr);
        });
        return false;
    }
    QUrl url = config_.userInfoURL;
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(accessToken_)));
    q.addQueryItem(QStringLiteral("oauth_consumer_key"), config_.appId);
    q.addQueryItem(QStringLiteral("openid"), QString::fromLatin1(QUrl::toPercentEncoding(openId_)));
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(q);
    // The token travels in the address: it goes nowhere but the provider's own origin.
    userInfoRequest_ = HttpClient::shared().get(
        url, int(kRequestTimeoutMs), true, [this](const HttpResponse& r) { userInfoReplied(&r); },
        HttpClient::Redirects::WithinOrigin, kMaxReplyBytes);
    return true;
}

// A null reply stands for a request that was never sent. Unless a readable "ret" arrives, retCode
// keeps its default of -1 and the JSON stays empty.
void QQSignIn::userInfoReplied(const HttpResponse* reply)
{
    userInfoRequest_ = 0;
    QQUserInfoResponse response;
    if (!reply) {
        response.errorMessage = QStringLiteral("not signed in");
    } else if (reply->failed()) {
        response.errorMessage = reply->error;
    } else {
        const QJsonObject json = jsonOf(*reply);
        bool ok = false;
        const int ret = text(json.value(QStringLiteral("ret"))).toInt(&ok);
        // The integer in "ret" decides whether this is an answer at all: 0 and "0" both pass. A
        // non-zero code passes too and keeps the whole JSON and its message, while a body that is
        // no JSON object has no "ret" and fails.
        if (ok) {
            response.retCode = ret;
            response.jsonResponse = json.toVariantMap();
            response.errorMessage = json.value(QStringLiteral("msg")).toString();
        } else {
            response.errorMessage = QStringLiteral("not a user-information answer");
        }
    }
    if (delegate_)
        delegate_->qqSignInGetUserInfoResponse(response);
}
