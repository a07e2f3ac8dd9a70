// The account's registration: proxy configurations, authentication records and their
// retry limits, and the registration states with their texts.
#include "engine/core/linphone_core.h"

#include "engine/core/linphone_core_internal.h"
#include "engine/sip/sip_log.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kMaxAuthAttempts = 3;
constexpr int64_t kAuthRetryAfterMs = 31000;
constexpr int64_t kRemovedProxyLingerMs = 5000;

std::string unquote(const std::string& realm)
{
    // A leading double quote goes, and so does everything from the next one on.
    std::string r = realm;
    if (!r.empty() && r.front() == '"')
        r.erase(0, 1);
    size_t q = r.find('"');
    if (q != std::string::npos)
        r.erase(q);
    return r;
}

LinphoneCore* core_of(SalOp* op) { return static_cast<LinphoneCore*>(sal_get_user_pointer(op->sal)); }

bool is_removed(LinphoneCore* lc, LinphoneProxyConfig* cfg)
{
    return std::find(lc->removed_proxies.begin(), lc->removed_proxies.end(), cfg) != lc->removed_proxies.end();
}

bool proxy_unregister(LinphoneProxyConfig* cfg)
{
    if (!cfg->reg_sendregister || cfg->op == nullptr || cfg->state == LinphoneRegistrationNone
        || cfg->state == LinphoneRegistrationCleared)
        return false;
    if (sal_unregister(cfg->op) != 0)
        return false;
    // The binding is let go as its un-REGISTER leaves: whatever the registrar answers, or if
    // it never answers (the voice-proxy selection drops a proxy that went away), the account
    // no longer counts as registered, and the next call registers afresh where it is told
    // to instead of calling through the proxy that went away.
    cfg->state = LinphoneRegistrationProgress;
    return true;
}

void remove_proxy(LinphoneCore* lc, LinphoneProxyConfig* cfg)
{
    lc->proxies.erase(std::remove(lc->proxies.begin(), lc->proxies.end(), cfg), lc->proxies.end());
    cfg->deletion_date = linphone_core_now(lc);
    lc->removed_proxies.push_back(cfg);
    if (cfg->state == LinphoneRegistrationOk)
        proxy_unregister(cfg);
    if (lc->default_proxy == cfg)
        lc->default_proxy = nullptr;
}

std::string contact_for(LinphoneProxyConfig* cfg)
{
    LinphoneCore* lc = cfg->lc;
    LinphoneAddress* id = linphone_address_new(cfg->reg_identity.c_str());
    if (id == nullptr)
        return {};
    LinphoneAddress* contact = linphone_address_new("sip:unknown@localhost");
    linphone_address_set_username(contact, text_of(linphone_address_get_username(id)).c_str());
    std::string ip = linphone_core_get_local_ip(lc, nullptr);
    linphone_address_set_domain(contact, ip.c_str());
    linphone_address_set_port_int(contact, lc->sip_udp_port);
    std::string text = linphone_address_as_string_uri_only(contact);
    linphone_address_destroy(id);
    linphone_address_destroy(contact);
    return text;
}

void proxy_update(LinphoneProxyConfig* cfg)
{
    LinphoneCore* lc = cfg->lc;
    if (cfg->reg_sendregister && (lc->network_reachable || !lc->register_only_when_reachable)) {
        if (cfg->op != nullptr)
            sal_op_release(cfg->op);
        cfg->op = sal_op_new(lc->sal);
        cfg->op->user_pointer = cfg;
        cfg->op->contact = contact_for(cfg);
        if (sal_register(cfg->op, cfg->reg_proxy.c_str(), cfg->reg_identity.c_str(), cfg->expires) == 0)
            linphone_proxy_config_set_state(cfg, LinphoneRegistrationProgress, "Registration in progress");
        else
            linphone_proxy_config_set_state(cfg, LinphoneRegistrationFailed, "Registration failed");
    }
    cfg->commit = false;
}

// Ends a request whose credentials were refused too often, or that has none at all, so
// that the application hears of it instead of waiting for ever.
void authentication_failed(LinphoneCore* lc, SalOp* op)
{
    if (op->rid > 0) {
        if (lc->sal->callbacks.on_register_failure)
            lc->sal->callbacks.on_register_failure(op, SalErrorFailure, SalReasonForbidden,
                                                   "Authentication failure", 403);
    } else if (op->cid > 0 || op->user_pointer != nullptr) {
        op->terminated = true;
        sal_hangup(op);
        if (lc->sal->callbacks.on_call_failure)
            lc->sal->callbacks.on_call_failure(op, SalErrorFailure, SalReasonForbidden,
                                               "Authentication failure", 403);
    }
}

// The proxy whose account the operation speaks for: a registration's own, else the
// account's (the default one).
LinphoneProxyConfig* account_proxy_of(LinphoneCore* lc, SalOp* op)
{
    for (const auto* list : {&lc->proxies, &lc->removed_proxies})
        for (LinphoneProxyConfig* cfg : *list)
            if (cfg->op == op)
                return cfg;
    return lc->default_proxy;
}

// The proxy the account registers with is the only one credentials answer, and only where
// it challenges: the REGISTER (401) in its realm, and each request it routes (407, the
// INVITE) before it passes it on. Its address alone tells nothing: whatever a far end
// answers reaches the client through the proxy, so a far end's challenge comes from the
// proxy's address too, and can name the proxy's realm (its host, in every From). So:
// - the challenge comes from the proxy's own address;
// - it names a realm, and for anything but the REGISTER exactly the realm the registrar
//   challenged the REGISTER in (an empty realm, or any other, goes unmet);
// - the challenged request is outside any dialog: the proxy routes the BYE, a re-INVITE and
//   every other request of a call loosely and never challenges them;
// - the client computes it: Digest with MD5, without qop or with "auth" among its options
//   (of several challenges offered, the first it computes is the one taken); "auth-int"
//   alone, another algorithm or scheme is never answered as something else;
// - for the REGISTER, the credentials are for its realm;
// - a request the proxy routes is challenged with a 407: a 401 to an INVITE is a user
//   agent's, from beyond the proxy;
// - the INVITE has not been shown passed on: a provisional answer other than 100 (a 100 is
//   the next hop's own, hop by hop) comes from beyond the proxy, and a challenge after it
//   comes from there too;
// - once the INVITE carried the proxy's credentials, one more challenge is met (the proxy's
//   challenge of a nonce gone stale); a further one is not. The proxy takes the credentials
//   it checked off the request before it passes it on (kamailio's consume_credentials),
//   so what met that challenge stopped at the proxy whoever asked.

// Whether the challenge pending on `op` came from the proxy it was sent to.
bool challenged_by_account_proxy(LinphoneCore* lc, SalOp* op)
{
    // A call is judged by the proxy it went through, even after the account moved to
    // another one; a registration by its own.
    std::string address = op->route;
    if (address.empty()) {
        LinphoneProxyConfig* cfg = account_proxy_of(lc, op);
        if (cfg == nullptr)
            return false;
        address = cfg->reg_proxy;
    }
    LinphoneAddress* proxy = linphone_address_new(address.c_str());
    if (proxy == nullptr)
        return false;
    const bool from_proxy = sal_challenge_from(op, text_of(linphone_address_get_domain(proxy)).c_str(),
                                               linphone_address_get_port_int(proxy));
    linphone_address_destroy(proxy);
    return from_proxy;
}

// Why the challenge pending on `op` is not met (see above) with `username`'s credentials;
// empty when it may be.
std::string challenge_refusal(LinphoneCore* lc, SalOp* op, const char* username, SalChallenge* challenge)
{
    if (!sal_pending_challenge(op, challenge))
        return "no challenge";
    if (!challenged_by_account_proxy(lc, op))
        return "not the account's proxy";
    if (challenge->realm.empty())
        return "no realm named";
    if (challenge->in_dialog)
        return "a request inside a dialog";
    if (!challenge->cannot_compute.empty())
        return challenge->cannot_compute + " cannot be computed";
    if (op->rid > 0) {
        // The registrar's own: met when the credentials are for its realm.
        if (linphone_core_find_auth_info(lc, challenge->realm.c_str(), username) == nullptr)
            return "realm " + challenge->realm + " is not the credentials'";
        return {};
    }
    LinphoneProxyConfig* cfg = account_proxy_of(lc, op);
    if (cfg == nullptr || cfg->registrar_realm.empty() || challenge->realm != cfg->registrar_realm)
        return "not the registrar's realm";
    if (challenge->code != 407 || !challenge->proxy_kind)
        return "a user agent's challenge, not the proxy's";
    if (op->forwarded_tid != 0 && challenge->tid == op->forwarded_tid)
        return "after the request was passed on";
    if (challenge->carried_proxy_credentials && op->rechallenge_met)
        return "challenged again after the proxy's credentials";
    return {};
}

// A challenge that is not met goes unanswered, and what it challenged ends at once with its
// answer's code and phrase.
void refuse_challenge(LinphoneCore* lc, SalOp* op, const std::string& why)
{
    const sip_event* ev = op->pending_auth;
    const int code = ev != nullptr && ev->response != nullptr ? ev->response->status_code : 0;
    const std::string phrase = ev != nullptr && ev->response != nullptr ? text_of(ev->response->reason_phrase) : "";
    sip_log(SIP_LOG_WARNING, "Challenge from %s:%d, %s: not answered", ev != nullptr ? ev->source_host.c_str() : "",
            ev != nullptr ? ev->source_port : 0, why.c_str());
    sal_drop_challenge(op);
    if (op->rid > 0) {
        if (lc->sal->callbacks.on_register_failure)
            lc->sal->callbacks.on_register_failure(op, SalErrorUnknown, SalReasonUnknown, phrase.c_str(), code);
    } else if ((op->cid > 0 || op->user_pointer != nullptr) && !op->terminated) {
        sal_hangup(op);
        if (lc->sal->callbacks.on_call_failure)
            lc->sal->callbacks.on_call_failure(op, SalErrorFailure, SalReasonUnknown, phrase.c_str(), code);
    }
}

bool has_credentials_of(LinphoneCore* lc, const char* username)
{
    for (const LinphoneAuthInfo* ai : lc->auth_info)
        if (username != nullptr && ai->username == username)
            return true;
    return false;
}

// Returns true when the request was re-sent with credentials.
bool try_authenticate(LinphoneCore* lc, SalOp* op, const char* username, bool may_fail)
{
    // Judged here, not only when the challenge comes: credentials added later answer every
    // challenge still waiting, and a ping's waits unjudged. Without any credentials there is
    // nothing to hand out: the request fails as unanswerable.
    SalChallenge challenge;
    if (has_credentials_of(lc, username)) {
        const std::string why = challenge_refusal(lc, op, username, &challenge);
        if (!why.empty()) {
            refuse_challenge(lc, op, why);
            return false;
        }
    } else {
        sal_pending_challenge(op, &challenge);
    }
    const std::string realm = challenge.realm;
    auto* ai = const_cast<LinphoneAuthInfo*>(linphone_core_find_auth_info(lc, realm.c_str(), username));
    if (ai == nullptr) {
        if (lc->vtable.on_auth_info_needed)
            lc->vtable.on_auth_info_needed(lc, realm.c_str(), username);
        if (may_fail)
            authentication_failed(lc, op);
        return false;
    }
    int64_t now = linphone_core_now(lc);
    if (!ai->works && ai->usecount >= kMaxAuthAttempts) {
        if (now - ai->last_use_time >= kAuthRetryAfterMs)
            ai->usecount = 0;
        if (ai->usecount >= kMaxAuthAttempts) {
            authentication_failed(lc, op);
            if (lc->vtable.on_auth_info_needed)
                lc->vtable.on_auth_info_needed(lc, realm.c_str(), username);
            return false;
        }
    }
    sip_credentials creds;
    creds.username = ai->username;
    creds.userid = ai->userid.empty() ? ai->username : ai->userid;
    creds.password = ai->password;
    creds.realm = realm;
    // Never the password: it is the account's SIP credential.
    sip_log(SIP_LOG_MESSAGE, "Authentication info for username [%s], id[%s], realm [%s] added to eXosip",
            creds.username.c_str(), creds.userid.c_str(), creds.realm.c_str());
    const bool rechallenge = op->rid <= 0 && challenge.carried_proxy_credentials;
    const int rid = op->rid;
    if (sal_authenticate(op, &creds) != 0)
        return false;
    if (rid > 0) {
        if (LinphoneProxyConfig* cfg = account_proxy_of(lc, op))
            cfg->registrar_realm = realm;
    } else if (rechallenge) {
        op->rechallenge_met = true;
    }
    ai->usecount++;
    ai->last_use_time = now;
    return true;
}

} // namespace

void linphone_proxy_config_destroy(LinphoneProxyConfig* cfg)
{
    if (cfg == nullptr)
        return;
    if (cfg->op != nullptr)
        sal_op_release(cfg->op);
    delete cfg;
}

void linphone_proxy_config_set_state(LinphoneProxyConfig* cfg, int state, const char* message)
{
    LinphoneCore* lc = cfg->lc;
    cfg->state = state;
    if (lc != nullptr && lc->vtable.on_registration_state)
        lc->vtable.on_registration_state(lc, cfg, state, message);
}

void linphone_core_update_proxies(LinphoneCore* lc, int64_t now)
{
    for (LinphoneProxyConfig* cfg : std::vector<LinphoneProxyConfig*>(lc->proxies))
        if (cfg->commit)
            proxy_update(cfg);
    for (auto it = lc->removed_proxies.begin(); it != lc->removed_proxies.end();) {
        if (now - (*it)->deletion_date > kRemovedProxyLingerMs) {
            sip_log(SIP_LOG_MESSAGE, "clearing proxy config for [%s]", (*it)->reg_proxy.c_str());
            linphone_proxy_config_destroy(*it);
            it = lc->removed_proxies.erase(it);
        } else {
            ++it;
        }
    }
}

void linphone_core_add_auth_info(LinphoneCore* lc, const LinphoneAuthInfo& info)
{
    std::lock_guard g(lc->lock);
    for (auto it = lc->auth_info.begin(); it != lc->auth_info.end(); ++it) {
        if ((*it)->username == info.username && unquote((*it)->realm) == unquote(info.realm)) {
            delete *it;
            lc->auth_info.erase(it);
            break;
        }
    }
    auto* ai = new LinphoneAuthInfo(info);
    ai->usecount = 0;
    lc->auth_info.push_back(ai);
    // Requests that waited for credentials go on now.
    if (lc->sal == nullptr)
        return;
    for (SalOp* op : std::vector<SalOp*>(lc->sal->pending_auths)) {
        if (op->pending_auth == nullptr)
            continue;
        std::string realm, user = op->auth.username;
        if (op->from.find('@') != std::string::npos) {
            LinphoneAddress* a = linphone_address_new(op->from.c_str());
            user = text_of(linphone_address_get_username(a));
            linphone_address_destroy(a);
        }
        if (has_credentials_of(lc, user.c_str()))
            try_authenticate(lc, op, user.c_str(), false);
    }
}

const LinphoneAuthInfo* linphone_core_find_auth_info(LinphoneCore* lc, const char* realm, const char* username)
{
    if (username == nullptr)
        return nullptr;
    if (realm != nullptr && *realm != 0) {
        std::string want = unquote(realm);
        for (LinphoneAuthInfo* ai : lc->auth_info)
            if (ai->username == username && unquote(ai->realm) == want)
                return ai;
        for (LinphoneAuthInfo* ai : lc->auth_info)
            if (ai->username == username && ai->realm.empty())
                return ai;
        return nullptr;
    }
    const LinphoneAuthInfo* found = nullptr;
    int n = 0;
    for (LinphoneAuthInfo* ai : lc->auth_info)
        if (ai->username == username) {
            found = ai;
            ++n;
        }
    if (n > 1) {
        sip_log(SIP_LOG_WARNING, "There are several auth info for username '%s'", username);
        return nullptr;
    }
    return found;
}

int linphone_core_register_account(LinphoneCore* lc, const char* server, const char* identity, const char* username,
                                   const char* password, const char* realm_host, const char* /*display*/,
                                   int reg_flag)
{
    if (lc == nullptr || server == nullptr || *server == 0 || identity == nullptr || *identity == 0)
        return -1;
    std::lock_guard g(lc->lock);
    LinphoneAddress* id = linphone_address_new(identity);
    if (id == nullptr || text_of(linphone_address_get_username(id)).empty()) {
        sip_log(SIP_LOG_ERROR, "Invalid sip identity: %s", identity);
        linphone_address_destroy(id);
        linphone_core_display_warning(lc, "Invalid sip identity");
        return -1;
    }
    LinphoneAddress* proxy = linphone_address_new(strncmp(server, "sip:", 4) == 0 ? server
                                                      : (std::string("sip:") + server).c_str());
    if (proxy == nullptr) {
        sip_log(SIP_LOG_ERROR, "Could not parse %s", server);
        linphone_address_destroy(id);
        linphone_core_display_warning(lc, "Could not parse the proxy address");
        return -1;
    }
    linphone_address_destroy(proxy);

    if (password != nullptr && *password != 0) {
        LinphoneAuthInfo ai;
        ai.username = username != nullptr ? username : "";
        ai.userid = text_of(linphone_address_get_username(id)) + "@" + text_of(linphone_address_get_domain(id));
        ai.password = password;
        ai.realm = "\"" + std::string(realm_host != nullptr ? realm_host : "") + "\"";
        linphone_core_add_auth_info(lc, ai);
    }
    for (LinphoneProxyConfig* cfg : std::vector<LinphoneProxyConfig*>(lc->proxies))
        remove_proxy(lc, cfg);

    auto* cfg = new LinphoneProxyConfig;
    cfg->lc = lc;
    cfg->state = LinphoneRegistrationNone;
    cfg->expires = 3600;
    cfg->reg_identity = identity;
    cfg->realm = text_of(linphone_address_get_domain(id));
    cfg->reg_proxy = strncmp(server, "sip:", 4) == 0 ? server : std::string("sip:") + server;
    cfg->reg_sendregister = reg_flag != 0;
    cfg->commit = true;
    lc->proxies.push_back(cfg);
    lc->default_proxy = cfg;
    linphone_address_destroy(id);
    return 0;
}

int linphone_core_get_register_state(LinphoneCore* lc)
{
    if (lc == nullptr)
        return LinphoneRegistrationNone;
    std::lock_guard g(lc->lock);
    if (lc->default_proxy == nullptr)
        return LinphoneRegistrationNone;
    int s = lc->default_proxy->state;
    if (s == LinphoneRegistrationOk || s == LinphoneRegistrationFailed || s == LinphoneRegistrationProgress)
        return s;
    return LinphoneRegistrationNone;
}

int linphone_core_unregister_all(LinphoneCore* lc)
{
    if (lc == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    if (lc->vtable.on_global_state)
        lc->vtable.on_global_state(lc, LinphoneGlobalShutdown, "Shutting down");
    for (LinphoneProxyConfig* cfg : lc->proxies)
        proxy_unregister(cfg);
    linphone_core_display_status(lc, "Unregistration on done.", 200);
    return 0;
}

int linphone_proxy_config_normalize_number(LinphoneProxyConfig* cfg, const char* number, char* out, size_t size)
{
    if (number == nullptr || out == nullptr || size == 0)
        return -1;
    bool phone = *number != 0;
    for (const char* p = number; *p != 0; ++p)
        if (!isdigit(static_cast<unsigned char>(*p)) && strchr(" ()+-/", *p) == nullptr)
            phone = false;
    std::string result;
    if (!phone) {
        result = number;
    } else {
        std::string flat;
        for (const char* p = number; *p != 0; ++p)
            if (isdigit(static_cast<unsigned char>(*p)) || *p == '+')
                flat += *p;
        sip_log(SIP_LOG_MESSAGE, "Flattened number is '%s'", flat.c_str());
        result = flat;
        if (cfg != nullptr && !cfg->dial_prefix.empty() && flat.size() <= 10 && flat[0] != '+') {
            sip_log(SIP_LOG_MESSAGE, "Need to prefix with %s", cfg->dial_prefix.c_str());
            result = cfg->dial_prefix + (flat.size() == 10 ? flat.substr(1) : flat);
        } else {
            sip_log(SIP_LOG_MESSAGE, "No need to add a prefix");
        }
        if (cfg != nullptr && cfg->dial_escape_plus && !result.empty() && result[0] == '+')
            result = "00" + result.substr(1);
    }
    snprintf(out, size, "%s", result.c_str());
    return 0;
}

// Signalling callbacks of the registration side ------------------------------------------

void linphone_core_on_register_success(SalOp* op, bool registered)
{
    LinphoneCore* lc = core_of(op);
    auto* cfg = static_cast<LinphoneProxyConfig*>(op->user_pointer);
    if (cfg == nullptr)
        return;
    if (is_removed(lc, cfg)) {
        sip_log(SIP_LOG_MESSAGE, "Registration success for removed proxy config, ignored");
        return;
    }
    char text[300];
    if (registered) {
        cfg->error = 0;
        linphone_proxy_config_set_state(cfg, LinphoneRegistrationOk, "Registration sucessful");
        snprintf(text, sizeof text, "Registration on %s successful.", op->route.c_str());
    } else {
        linphone_proxy_config_set_state(cfg, LinphoneRegistrationCleared, "Unregistration done");
        snprintf(text, sizeof text, "Unregistration on %s done.", op->route.c_str());
    }
    linphone_core_display_status(lc, text, 200);
}

void linphone_core_on_register_failure(SalOp* op, int error_class, int kind, const char* details, int code)
{
    LinphoneCore* lc = core_of(op);
    auto* cfg = static_cast<LinphoneProxyConfig*>(op->user_pointer);
    if (cfg == nullptr || is_removed(lc, cfg))
        return;
    if (details == nullptr || *details == 0)
        details = "no response timeout";
    // Reported only while the account is not registered: a refresh of a binding that holds
    // fails quietly (the state turns failed, so a caller that asks is not told it is
    // registered). An un-REGISTER that fails reports nothing either: the binding was let go
    // already. Nothing registers again by itself: the next call's registration does.
    const bool unregistering = op->expires == 0;
    const bool refused = error_class == SalErrorFailure && kind == SalReasonForbidden;
    if (cfg->state != LinphoneRegistrationOk && !unregistering) {
        char text[400];
        snprintf(text, sizeof text, "Registration on %s failed: %s", op->route.c_str(), details);
        linphone_core_display_status(lc, text, code);
    } else {
        sip_log(SIP_LOG_WARNING, "Refresh of the registration on %s failed: %s", op->route.c_str(), details);
    }
    if (refused)
        cfg->error = 2;
    else if (error_class == SalErrorNoResponse)
        cfg->error = 1;
    linphone_proxy_config_set_state(cfg, LinphoneRegistrationFailed, details);
    if (code == 403 && !unregistering && lc->vtable.on_auth_info_needed)
        lc->vtable.on_auth_info_needed(lc, cfg->realm.c_str(), "");
}

void linphone_core_auth_requested(SalOp* op, const char* realm, const char* username)
{
    LinphoneCore* lc = core_of(op);
    if (op->is_ping) {
        sip_log(SIP_LOG_MESSAGE, "auth_requested(): ignored for ping request.");
        return;
    }
    // A challenge that is not to be met says nothing of the credentials either.
    SalChallenge challenge;
    if (has_credentials_of(lc, username)) {
        const std::string why = challenge_refusal(lc, op, username, &challenge);
        if (!why.empty()) {
            op->auth_sent = false;
            refuse_challenge(lc, op, why);
            return;
        }
    }
    if (op->auth_sent) {
        // The request carried credentials and is challenged again: they are refused now,
        // however well they worked before (the password changed on the server). They are
        // counted again from this refusal, so that the request ends in a failure after a
        // few tries instead of being sent with them for ever.
        op->auth_sent = false;
        auto* ai = const_cast<LinphoneAuthInfo*>(linphone_core_find_auth_info(lc, realm, username));
        if (ai != nullptr && ai->works) {
            sip_log(SIP_LOG_WARNING, "%s/%s authentication refused.", realm, username);
            ai->works = false;
            ai->usecount = 1;
        }
    }
    try_authenticate(lc, op, username, true);
}

void linphone_core_on_auth_success(SalOp* op, const char* realm, const char* username)
{
    LinphoneCore* lc = core_of(op);
    auto* ai = const_cast<LinphoneAuthInfo*>(linphone_core_find_auth_info(lc, realm, username));
    if (ai != nullptr && !ai->works) {
        sip_log(SIP_LOG_MESSAGE, "%s/%s authentication works.", realm, username);
        ai->works = true;
    }
}
