#include "localplatform/demo/DemoOperator.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoReplies.h"
#include "localplatform/process/LoopbackPorts.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <thread>

namespace localplatform {

namespace {

namespace fs = std::filesystem;

std::string dataOf(const ReceivedRequest& r)
{
    const auto data = r.form.find("data");
    return data == r.form.end() ? std::string() : data->second;
}

std::string uidOf(const ReceivedRequest& r)
{
    const auto uid = r.form.find("uid");
    return uid == r.form.end() ? std::string() : uid->second;
}

// Registration and calls for the operator's subscribers, each with the password it holds
// now: kamailio's template checks one password for every caller; here it checks a table of
// the operator's accounts (the account id, the SIP user, to the MD5 of its password), which
// the operator keeps current over kamailio's control socket. An account it does not know is
// refused.
std::string everySubscriber(std::string cfg)
{
    cfg = replace_all(cfg, "loadmodule \"jsonrpcs.so\"\n", "loadmodule \"jsonrpcs.so\"\nloadmodule \"htable.so\"\n");
    cfg = replace_all(cfg, "modparam(\"usrloc\", \"db_mode\", 0)\n",
                      "modparam(\"usrloc\", \"db_mode\", 0)\nmodparam(\"htable\", \"htable\", \"subscribers=>size=8;\")\n");
    cfg = replace_all(cfg, "\"$shv(password)\"", "\"$sht(subscribers=>$fU)\"");
    const std::string check = "        if ($sht(subscribers=>$fU) == $null) {\n            sl_send_reply(\"403\", \"Forbidden\");\n"
                              "            exit;\n        }\n";
    for (const char* method : {"    if (is_method(\"REGISTER\")) {\n", "    if (is_method(\"INVITE\")) {\n"}) {
        const size_t at = cfg.find(method);
        if (at != std::string::npos)
            cfg.insert(at + std::string(method).size(), check);
    }
    return cfg;
}

// How much later than the first proxy the second answers each probe: five exchanges make
// it half a second slower, far more than a busy machine's scheduling puts between them.
constexpr int kSlowProxyDelayMs = 100;

} // namespace

const DemoAccount& demo_account()
{
    static const DemoAccount account;
    return account;
}

std::string demo_fixtures()
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/demo/fixtures";
}

std::string demo_contact_backup()
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/demo/contact-backup.json";
}

std::string demo_login_reply(const std::string& data, const std::string& success)
{
    return demo_login_reply(data, success, demo_account());
}

std::string demo_login_reply(const std::string& data, const std::string& success, const DemoAccount& demo)
{
    const auto fields = ApiServer::formFields(data);
    auto field = [&](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    const std::string account = field("account");
    if (account.empty() || (account != demo.mobile && account != demo.uid))
        return R"({"result":2,"reason":"账号不存在"})";
    if (field("passwd") != ApiServer::md5Hex(demo.password))
        return R"({"result":3,"reason":"密码错误"})";
    return success;
}

DemoOperator::DemoOperator(ApiServerKeys keys, std::string addressListKey, std::string passwordKey)
    : api_(std::move(keys)), listKey_(std::move(addressListKey)),
      subscribers_(passwordKey, {demo_account().mobile}),
      accountChanges_(demo_account(), subscribers_, passwordKey),
      payments_(demo_fixtures(), demo_account().uid)
{
    // The balance names the bound phone as it stands after a change.
    payments_.setPhoneSource([this] { return accountChanges_.demoMobile(); });
}

DemoOperator::~DemoOperator()
{
    stop();
}

std::string DemoOperator::filled(const std::string& fixture) const
{
    std::string reply = replace_all(fixture, "@API@", api_.baseUrl());
    reply = replace_all(reply, "@VOICE_HOST@", voiceHost());
    reply = replace_all(reply, "@VOICE_PORT@", std::to_string(voicePort()));
    reply = replace_all(reply, "@VOICE_PORT_SLOW@", std::to_string(slowVoicePort()));
    reply = replace_all(reply, "@QQ@", qq_ ? qq_->baseUrl() : std::string());
    reply = replace_all(reply, "@FEEDBACK@", feedback_ ? feedback_->baseUrl() : std::string());
    reply = replace_all(reply, "@STORE@", store_ ? store_->baseUrl() : std::string());
    return replace_all(reply, "@STORE_ORDERS@", store_ ? "127.0.0.1:" + std::to_string(store_->port()) : std::string());
}

int DemoOperator::loadFixtures()
{
    const fs::path top = demo_fixtures();
    std::error_code ec;
    int n = 0;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        fs::path rel = fs::relative(it->path(), top, ec);
        const std::string bytes = read_file(it->path().string());
        if (*rel.begin() == "files") {
            api_.serveFile("/" + fs::relative(it->path(), top / "files", ec).generic_string(), bytes);
            continue;
        }
        // data/: what the operator's own pages read (the account's history), no reply.
        if (*rel.begin() == "data")
            continue;
        if (rel.extension() != ".json")
            continue;
        const std::string reply = filled(bytes);
        rel.replace_extension();
        api_.setReply(rel.generic_string(), reply);
        ++n;
    }
    return n;
}

std::string DemoOperator::start(const Options& options)
{
    stateFile_ = options.stateFile;
    if (!stateFile_.empty() && fs::exists(stateFile_)) {
        if (std::string why; !restoreState(stateFile_, &why))
            return why;
    }
    if (options.sip) {
        if (options.dir.empty())
            return "the demo operator's SIP side needs a folder for its peers";
        if (std::string why = startSip(options.dir); !why.empty()) {
            stop();
            return why;
        }
    }
    if (!api_.start()) {
        stop();
        return "the API server cannot listen on 127.0.0.1";
    }
    if (std::string why = startServices(options); !why.empty()) {
        stop();
        return why;
    }
    restoreLaterParts();
    // The plain answers first: a fixture of the same type path replaces one.
    install_demo_plain_replies(api_);
    fixtures_ = loadFixtures();
    if (fixtures_ == 0) {
        stop();
        return "no fixtures in " + demo_fixtures();
    }
    // The configuration as the operator's console has it.
    configuration_.setAppReply(filled(read_file(demo_fixtures() + "/config/app.json")));
    configuration_.setPublishesTariffPage(options.tariffPage);
    configuration_.setShowsHiddenFunctions(options.hiddenFunctions);
    configuration_.setAnnouncesUpdate(options.update);
    configuration_.setCertificateExpiring(options.certificateExpiring);
    api_.setHandler("config/app", [this](const ReceivedRequest&) { return configuration_.appReply(); });
    // Account-signed requests are checked with the account's password as it stands now (the
    // demo account's and the subscribers' follow their password changes; then the accounts
    // opened by a QQ login).
    api_.setPasswordSource([this](const std::string& uid) {
        const std::string password = accountChanges_.passwordOf(uid);
        return password.empty() ? qqAccounts_->passwordOf(uid) : password;
    });
    api_.setHandler("account/nobind_login",
                    [this, success = read_file(demo_fixtures() + "/account/nobind_login.json")](const ReceivedRequest& r) {
                        const std::string data = dataOf(r);
                        if (std::string subscriber = subscribers_.login(data); !subscriber.empty())
                            return subscriber;
                        return accountChanges_.demoLogin(data, success);
                    });
    // A new bound phone: the accounts opened by a QQ login bind theirs in the QQ book, the
    // others here.
    api_.setHandler("user/bind_req", [this](const ReceivedRequest& r) {
        const std::string uid = uidOf(r);
        return qqAccounts_->passwordOf(uid).empty() ? accountChanges_.bindRequest(uid, dataOf(r))
                                                    : qqAccounts_->bindRequest(uid, dataOf(r));
    });
    api_.setHandler("user/bind_submit", [this](const ReceivedRequest& r) {
        const std::string uid = uidOf(r);
        return qqAccounts_->passwordOf(uid).empty() ? accountChanges_.bindSubmit(uid, dataOf(r))
                                                    : qqAccounts_->bindSubmit(uid, dataOf(r));
    });
    // A recovered password is texted as it stands: the registrar has it already.
    api_.setHandler("user/find_pwd", [this](const ReceivedRequest& r) { return accountChanges_.findPassword(dataOf(r)); });
    // An account opened or a password changed is told to the SIP registrar before the answer
    // goes (the client registers with it next), which waits on the registrar's control socket:
    // these run without the API server's lock, so every other request is answered meanwhile.
    api_.setWaitingHandler("user/change_pwd", [this](const ReceivedRequest& r) {
        return accountChanges_.changePassword(uidOf(r), dataOf(r));
    });
    api_.setWaitingHandler("account/reg", [this](const ReceivedRequest& r) { return subscribers_.phoneRegister(dataOf(r)); });
    api_.setWaitingHandler("account/email_reg",
                           [this](const ReceivedRequest& r) { return subscribers_.emailRegister(dataOf(r)); });
    api_.setWaitingHandler("account/paycard_reg",
                           [this](const ReceivedRequest& r) { return subscribers_.cardRegister(dataOf(r)); });
    api_.setWaitingHandler("account/mo_reg", [this](const ReceivedRequest& r) { return subscribers_.simRegister(dataOf(r)); });
    payments_.install(api_);
    webPages_ = std::make_unique<DemoWebPages>(demo_fixtures(), demo_account().uid, options.pageKey, accountChanges_, payments_);
    webPages_->install(api_);
    // The account's information names the bound phone as it stands too.
    api_.setHandler("user/info", [this, info = read_file(demo_fixtures() + "/user/info.json")](const ReceivedRequest& r) {
        nlohmann::json reply = nlohmann::json::parse(info, nullptr, false);
        if (!reply.is_object() || uidOf(r) != demo_account().uid)
            return info;
        reply["mobile"] = accountChanges_.demoMobile();
        return reply.dump();
    });
    // The demo account's address book is on the platform already, backed up three days ago.
    constexpr std::time_t kThreeDays = 3 * 24 * 3600;
    if (!contactBackups_.seed(demo_account().uid, read_file(demo_contact_backup()), std::time(nullptr) - kThreeDays)) {
        stop();
        return "the demo account's contact backup is no JSON array: " + demo_contact_backup();
    }
    contactBackups_.install(api_);
    if (std::string why; !pushes_.load(demo_push_list(), api_.baseUrl(), &why)) {
        stop();
        return why;
    }
    pushes_.setWelcomeDelayMs(options.welcomePushAfterMs);
    pushes_.install(api_);
    api_.setHandler("check_in", [this](const ReceivedRequest& r) { return promotions_.checkIn(uidOf(r)); });
    api_.setHandler("bounty/award_money", [this](const ReceivedRequest& r) { return promotions_.awardMoney(uidOf(r)); });
    api_.setHandler("user/show_num",
                    [this](const ReceivedRequest& r) { return displayNumber_.answer(uidOf(r), dataOf(r)); });
    if (!listKey_.empty()) {
        const std::string list = "{\"urls\":[\"" + api_.baseUrl() + "\"]}";
        api_.serveFile("/serverlist", ApiServer::hexUpper(ApiServer::rc4(list, listKey_)));
    }
    if (!stateFile_.empty()) {
        if (std::string why; !saveState(&why)) {
            stop();
            return why;
        }
        stopSaving_ = false;
        saver_ = std::thread([this] { saveLoop(); });
    }
    return {};
}

nlohmann::json DemoOperator::state() const
{
    nlohmann::json state{{"kind", "pavo-demo-operator"},
                         {"version", 1},
                         {"subscribers", subscribers_.state()},
                         {"demo_account", accountChanges_.state()},
                         {"payments", payments_.state()},
                         {"promotions", promotions_.state()},
                         {"display_number", displayNumber_.state()}};
    if (qqAccounts_)
        state["qq_accounts"] = qqAccounts_->state();
    else if (restored_.contains("qq_accounts"))
        state["qq_accounts"] = restored_["qq_accounts"];
    return state;
}

bool DemoOperator::restoreState(const std::string& path, std::string* why)
{
    const nlohmann::json state = nlohmann::json::parse(read_file(path), nullptr, false);
    if (!state.is_object() || state.value("kind", std::string()) != "pavo-demo-operator") {
        *why = "the demo operator's state " + path + " is not one of its states (./run --fresh starts afresh)";
        return false;
    }
    restored_ = state;
    subscribers_.restore(state.value("subscribers", nlohmann::json()));
    accountChanges_.restore(state.value("demo_account", nlohmann::json()));
    // The demo account's number as it stands is the one no registration may take.
    if (const std::string mobile = accountChanges_.demoMobile(); mobile != demo_account().mobile)
        subscribers_.replaceTakenNumber(demo_account().mobile, mobile);
    payments_.restore(state.value("payments", nlohmann::json()));
    promotions_.restore(state.value("promotions", nlohmann::json()));
    displayNumber_.restore(state.value("display_number", nlohmann::json()));
    return true;
}

void DemoOperator::restoreLaterParts()
{
    // The QQ book starts with the services.
    if (qqAccounts_ && restored_.contains("qq_accounts")) {
        qqAccounts_->restore(restored_["qq_accounts"]);
        followPasswords();
    }
}

bool DemoOperator::saveState(std::string* why)
{
    std::lock_guard g(stateLock_);
    if (stateFile_.empty())
        return true;
    const std::string text = state().dump(1);
    if (text == savedState_)
        return true;
    std::error_code ec;
    const fs::path target(stateFile_);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    std::string error;
    if (!write_file_atomically(stateFile_, text, 0600, &error)) {
        if (why)
            *why = "the demo operator cannot keep its state in " + stateFile_ + ": " + error;
        return false;
    }
    savedState_ = text;
    return true;
}

void DemoOperator::saveLoop()
{
    // Soon after each change, whatever made it (a request, a page, the store).
    constexpr auto kEvery = std::chrono::milliseconds(300);
    std::unique_lock lock(stateLock_);
    while (!stopSaving_) {
        stateWake_.wait_for(lock, kEvery, [this] { return stopSaving_; });
        lock.unlock();
        std::string why;
        if (!saveState(&why))
            std::cerr << "demo operator: " << why << std::endl;
        lock.lock();
    }
}

std::string DemoOperator::startServices(const Options& options)
{
    qq_ = std::make_unique<DemoQQProvider>(options.qqAppId, "Pavo电话");
    feedback_ = std::make_unique<DemoFeedback>(options.appKey);
    if (!qq_->start())
        return "the QQ sign-in provider cannot listen on 127.0.0.1";
    if (!feedback_->start())
        return "the feedback service cannot listen on 127.0.0.1";
    store_ = std::make_unique<DemoStore>();
    if (!store_->start())
        return "the application store cannot listen on 127.0.0.1";
    storeRecharge_ = std::make_unique<DemoStoreRecharge>(*store_, [this](long long cents) { payments_.credit(cents); });
    DemoStoreRecharge* recharge = storeRecharge_.get();
    api_.setHandler("order/iphone_pay", [recharge](const ReceivedRequest& r) { return recharge->iphonePay(r); });
    store_->setOrders([recharge](const std::string& body) { return recharge->ordersEndpoint(body); });
    DemoQQProvider* qq = qq_.get();
    qqAccounts_ = std::make_unique<DemoQQAccounts>(
        options.qqAppId, [qq](const std::string& openId, const std::string& token) { return qq->tokenIsValid(openId, token); },
        [this](const std::string& uid) { return accountChanges_.passwordOf(uid); },
        [this](const std::string& uid) { return accountChanges_.mobileOf(uid); });
    DemoQQAccounts* accounts = qqAccounts_.get();
    accounts->setPasswordsChanged([this] { followPasswords(); });
    // A first QQ login opens an account, which the registrar is told of (see user/change_pwd).
    api_.setWaitingHandler("account/third_login",
                           [accounts](const ReceivedRequest& r) { return accounts->thirdLogin(dataOf(r)); });
    api_.setHandler("user/third_bind",
                    [accounts](const ReceivedRequest& r) { return accounts->thirdBind(uidOf(r), dataOf(r)); });
    return {};
}

std::string DemoOperator::startSip(const std::string& dir)
{
    {
        std::lock_guard g(sipLock_);
        sip_ = std::make_unique<RelayedRegistrar>();
        registrarPasswords_.clear();
        sip_->slow_probe_delay_ms = kSlowProxyDelayMs;
        // The template's one password stands for nobody: the subscribers' table replaces it.
        if (std::string why = sip_->start_registrar(dir, ApiServer::md5Hex(accountChanges_.demoPassword()),
                                                    everySubscriber);
            !why.empty())
            return why;
    }
    // The registrar checks every account's password as it stands now: an account opened or a
    // password changed through the API reaches it before the client registers again.
    if (std::string why = followPasswords(); !why.empty())
        return why;
    accountChanges_.setDemoPasswordChanged([this] { followPasswords(); });
    subscribers_.setPasswordsChanged([this] { followPasswords(); });
    const int media = free_media_port({sip_->kport, sip_->rport, sip_->slow_kport, sip_->slow_rport, sip_->sipp_port});
    // Without a call limit: the far end answers every call until it is stopped.
    return sip_->start_called_party(farEnd_,
                                    {"sipp", "-sf", sip_scenario("uas_echo.xml"), "-i", "127.0.0.1", "-p",
                                     std::to_string(sip_->sipp_port), "-mp", std::to_string(media), "-rtp_echo",
                                     "-nostdin", "-trace_err", "-error_file", dir + "/sipp_err.log"},
                                    dir + "/sipp.log", dir);
}

std::string DemoOperator::followPasswords()
{
    // Changes may come on several request threads: each, in turn, sends what stands then
    // and differs from what the registrar was last told, so the last one sent is current.
    std::lock_guard g(sipLock_);
    if (!sip_)
        return {};
    std::vector<std::pair<std::string, std::string>> accounts{{demo_account().uid, accountChanges_.demoPassword()}};
    for (auto& a : subscribers_.passwords())
        accounts.push_back(std::move(a));
    if (qqAccounts_)
        for (auto& a : qqAccounts_->passwords())
            accounts.push_back(std::move(a));
    std::string failed;
    for (const auto& [uid, password] : accounts) {
        const std::string md5 = ApiServer::md5Hex(password);
        if (registrarPasswords_[uid] == md5)
            continue;
        if (std::string why = sip_->rpc("htable.sets", {"subscribers", uid, md5}); !why.empty()) {
            std::cerr << "demo operator: the SIP registrar does not know account " << uid << "'s password: " << why
                      << std::endl;
            failed = why;
            continue;
        }
        registrarPasswords_[uid] = md5;
    }
    return failed;
}

void DemoOperator::stop()
{
    if (saver_.joinable()) {
        {
            std::lock_guard g(stateLock_);
            stopSaving_ = true;
        }
        stateWake_.notify_all();
        saver_.join();
        // What changed last is kept too.
        std::string why;
        if (!saveState(&why))
            std::cerr << "demo operator: " << why << std::endl;
    }
    accountChanges_.setDemoPasswordChanged({});
    subscribers_.setPasswordsChanged({});
    if (qqAccounts_)
        qqAccounts_->setPasswordsChanged({});
    // Held polls end first: the API server's stop waits for them.
    pushes_.stop();
    api_.stop();
    if (qq_)
        qq_->stop();
    if (feedback_)
        feedback_->stop();
    if (store_)
        store_->stop();
    // Each peer may take its few seconds to go after SIGTERM: side by side, not in turn.
    std::thread farEnd([this] { farEnd_.stop(); });
    {
        std::lock_guard g(sipLock_);
        if (sip_) {
            std::thread relay([this] { sip_->relay.stop(); });
            std::thread slowRelay([this] { sip_->slow_relay.stop(); });
            sip_->kamailio.stop();
            relay.join();
            slowRelay.join();
            std::error_code ec;
            if (!sip_->rpc_socket.empty())
                fs::remove(sip_->rpc_socket, ec);
        }
    }
    farEnd.join();
}

} // namespace localplatform
