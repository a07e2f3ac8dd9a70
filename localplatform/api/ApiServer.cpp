#include "localplatform/api/ApiServer.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace localplatform {

namespace {

// Puts a backslash before quotes and backslashes and leaves other bytes as they are, so a"b
// becomes a\"b. This keeps request data from ending the JSON string it is placed in.
std::string jsonEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// The state behind the public class. All but `keys`, set once at construction, and `server`, set
// by the start methods, is read and written under `lock`.
struct ApiServer::Impl {
    explicit Impl(ApiServerKeys k) : keys(std::move(k)) {}
    ApiServerKeys keys;
    std::unique_ptr<httplib::Server> server;
    mutable std::mutex lock;
    std::condition_variable released;
    // One flag for every stalled path: once set it lets later stalled requests through too, until
    // setMode clears it.
    bool stalledRelease = false;
    bool stopping = false;
    // Only 1 and 2 yield a signature; with another value expectedSignature returns an empty text
    // and every POST is refused.
    int signMode = 1;
    int keyIndex = 1;
    std::string token;
    std::map<std::string, std::string> passwords;
    std::function<std::string(const std::string&)> passwordSource;
    std::map<std::string, std::string> replies;
    std::map<std::string, Handler> handlers;
    std::map<std::string, Handler> waitingHandlers;
    std::map<std::string, PageHandler> pages;
    std::map<std::string, Mode> modes;
    struct File {
        std::string bytes;
        int delayMs = 0;
    };
    std::map<std::string, File> files;
    // Counted per path for files that were found; a 404 leaves no entry.
    std::map<std::string, int> fileHits;
    std::string getNumReply = R"({"result":0,"number":"13800138000"})";
    std::vector<ReceivedRequest> received;

    // The caller holds `lock`. A path's own mode wins over "*", so with "*" on Drop and
    // "account/reg" on Normal only the latter answers normally.
    Mode modeFor(const std::string& path) const
    {
        auto it = modes.find(path);
        if (it != modes.end())
            return it->second;
        it = modes.find("*");
        return it != modes.end() ? it->second : Mode::Normal;
    }

    // The answers to a POST (the platform's API) and a GET (/getnum, pages, files), on the
    // server's threads.
    void answerPost(const ApiServer& server, const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& content);
    void answerGet(ApiServer& server, const httplib::Request& req, httplib::Response& res);
};

// Makes exactly 14 signing keys, the number expectedSignature insists on.
ApiServerKeys ApiServer::testKeys()
{
    ApiServerKeys k;
    for (int i = 1; i <= 14; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "t%02dkey-for.tests", i);  // 16 characters
        k.signKeys.push_back(buf);
    }
    k.getNumSignKey = "getnum-test!";
    return k;
}

ApiServer::ApiServer(ApiServerKeys keys) : d(std::make_unique<Impl>(std::move(keys))) {}

// The serving thread must be joined before the members go: destroying a joinable std::thread ends
// the process, and the thread uses both `this` and `d`.
ApiServer::~ApiServer()
{
    stop();
}

std::string ApiServer::md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // The high half of the byte comes first: 0xaf gives "af", and a whole MD5 gives 32
        // characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// RC4 is its own inverse, so the same call with the same key encrypts and decrypts. The key must
// not be empty, since its length is a divisor below.
std::string ApiServer::rc4(const std::string& bytes, const std::string& key)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // Mixes the key into the table, starting the key again when it is shorter than 256 bytes.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[size_t(i) % key.size()])) & 255;
        std::swap(s[i], s[j]);
    }
    std::string out(bytes.size(), '\0');
    for (size_t n = 0, i = 0, j = 0; n < bytes.size(); ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(static_cast<unsigned char>(bytes[n]) ^ s[(s[i] + s[j]) & 255]);
    }
    return out;
}

std::string ApiServer::hexUpper(const std::string& bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned: with a signed char, one above 0x7f would shift to a
    // negative index into `hex`.
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Splits at "&" and at the first "=" before decoding, so an escaped %26 or %3D stays part of its
// value. "a=1&&b" gives a="1" and b="": empty pairs are skipped and a name without "=" gets an
// empty value. The last of several equal names wins.
std::map<std::string, std::string> ApiServer::formFields(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t pos = 0;
    // The last pair sets `amp` to the text's size, so `pos` ends one past it and the loop stops;
    // an empty text makes one pass and adds nothing.
    while (pos <= text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos)
            amp = text.size();
        const std::string pair = text.substr(pos, amp - pos);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            if (eq == std::string::npos)
                out[ApiServer::urlDecode(pair)] = "";
            else
                out[ApiServer::urlDecode(pair.substr(0, eq))] = ApiServer::urlDecode(pair.substr(eq + 1));
        }
        pos = amp + 1;
    }
    return out;
}

// One pass only, so "%2541" gives "%41". A "%" without two hex digits after it is kept as it is,
// and "+" is not turned into a space.
std::string ApiServer::urlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes the lock itself, so it is called without it. An empty result means that no signature can
// be valid, and callers must not compare it with a missing "sign".
std::string ApiServer::expectedSignature(const std::map<std::string, std::string>& form) const
{
    // The signed fields: the common ones that are not empty, auth_type always.
    static const char* names[] = {"pv", "v", "ts", "nonce", "invitedby", "invitedway", "data", "uid"};
    std::map<std::string, std::string> fields;
    for (const char* n : names) {
        auto it = form.find(n);
        if (it != form.end() && !it->second.empty())
            fields[n] = it->second;
    }
    auto at = form.find("auth_type");
    // Present even when the form lacks it, so it always adds "auth_type=" to the signed text. A
    // form with ts=5, v=2 and an empty pv signs "auth_type=ts=5v=2": sorted, without separators,
    // the empty field left out.
    fields["auth_type"] = at == form.end() ? "" : at->second;
    std::string text;
    for (const auto& [k, v] : fields)  // std::map: ascending byte order
        text += k + "=" + v;
    std::lock_guard<std::mutex> g(d->lock);
    // Account mode adds the MD5 of the account's password. One set by setPassword goes before the
    // password source, and an account found in neither counts as having an empty password.
    if (fields["auth_type"] == "uid") {
        auto uid = form.find("uid");
        std::string password;
        if (uid != form.end()) {
            if (auto pw = d->passwords.find(uid->second); pw != d->passwords.end())
                password = pw->second;
            else if (d->passwordSource)
                password = d->passwordSource(uid->second);
        }
        text += md5Hex(password);
    }
    const auto& keys = d->keys.signKeys;
    if (keys.size() != 14)
        return "";
    // Indexes 1 to 13 pick keys[0] to keys[12]; any other, such as 0 or 20, picks the fourteenth.
    // The token, when there is one, replaces the key in the inner step only, while the outer MD5
    // uses the key in both modes.
    const std::string key = (d->keyIndex >= 1 && d->keyIndex <= 13) ? keys[size_t(d->keyIndex - 1)] : keys[13];
    const std::string t = d->token.empty() ? key : d->token;
    if (d->signMode == 1)
        return md5Hex(md5Hex(text + t) + key);
    if (d->signMode == 2)
        return md5Hex(rc4(text, t) + key);
    return "";
}

bool ApiServer::start(int port)
{
    d->server = std::make_unique<httplib::Server>();
    return listen(port);
}

bool ApiServer::startTls(const std::string& certPath, const std::string& keyPath, int port)
{
    // Checked before it replaces d->server, so a bad certificate or key returns false and leaves
    // the object as it was.
    auto tls = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
    if (!tls->is_valid())
        return false;
    d->server = std::move(tls);
    tls_ = true;
    return listen(port);
}

void ApiServer::Impl::answerPost(const ApiServer& server, const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& content)
{
    ReceivedRequest r;
    r.method = "POST";
    // The size is tested before each append, so the body never grows past the limit. Returning
    // false stops the reading; a body not read whole gets 413 and is not recorded.
    const bool whole = content([&r](const char* data, size_t length) {
        if (r.body.size() + length > kMaxRequestBytes)
            return false;
        r.body.append(data, length);
        return true;
    });
    if (!whole) {
        res.status = 413;
        return;
    }
    r.contentType = req.get_header_value("Content-Type");
    // "/x/1.0/acme/account/reg" gives prefix "/x", brand "acme" and path "account/reg"; the 5
    // below is the length of "/1.0/". Without that marker the raw path is kept with its leading
    // slash, and handlers and modes must be registered under that form.
    const size_t v = req.path.find("/1.0/");
    if (v != std::string::npos) {
        r.prefix = req.path.substr(0, v);
        const std::string rest = req.path.substr(v + 5);
        const size_t slash = rest.find('/');
        r.brand = rest.substr(0, slash);
        r.path = slash == std::string::npos ? "" : rest.substr(slash + 1);
    } else {
        r.path = req.path;
    }
    r.form = formFields(r.body);
    // Computed before the block below takes the lock, which this call takes too.
    const std::string expected = server.expectedSignature(r.form);
    // A request without "sign" reads as an empty one, so the test for a non-empty expected value
    // keeps it from matching when no signature can be computed.
    r.signatureOk = !expected.empty() && r.form["sign"] == expected;
    Mode mode;
    std::string reply;
    Handler waiting;
    {
        std::lock_guard<std::mutex> g(lock);
        // Recorded before the signature decides anything, so requests() and countFor also show
        // refused requests.
        received.push_back(r);
        mode = modeFor(r.path);
        auto it = replies.find(r.path);
        reply = it != replies.end() ? it->second : R"({"result":0,"reason":"操作成功"})";
        // Runs whatever the signature check said; for a refused request its text is replaced by
        // the 403 below. A handler that changes state can look at signatureOk first.
        if (auto h = handlers.find(r.path); h != handlers.end())
            reply = h->second(r);
        if (auto w = waitingHandlers.find(r.path); w != waitingHandlers.end() && r.signatureOk)
            waiting = w->second;
        // "$DATA" in a fixture echoes the request's data field, to tell replies apart.
        for (size_t at; (at = reply.find("$DATA")) != std::string::npos;)
            reply.replace(at, 5, jsonEscape(r.form["data"]));
        // Comes last so that it overrides fixture and handler alike. The refusal is in the JSON,
        // not in the HTTP status, and carries the mode, key index and token now expected.
        if (!r.signatureOk)
            reply = "{\"result\":403,\"reason\":\"签名错误\",\"an\":\"" + std::to_string(signMode) +
                    "\",\"kn\":\"" + std::to_string(keyIndex) + "\",\"tk\":\"" + jsonEscape(token) + "\"}";
    }
    // Called with the lock released, so other requests and the setters go on while it waits. Its
    // text replaces the fixed reply, and "$DATA" in it is not expanded.
    if (waiting)
        reply = waiting(r);
    switch (mode) {
    case Mode::Normal:
        res.set_content(reply, "application/json; charset=utf-8");
        break;
    case Mode::Drop:
        // Promises 64 bytes and then fails at the first call for them, so the client gets the
        // headers and a body cut short.
        res.set_content_provider(64, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        break;
    case Mode::Stall: {
        std::unique_lock<std::mutex> g(lock);
        // The wait gives up the lock while it sleeps. After 60 seconds the reply goes out even
        // without a release; it was settled before the wait, so later setter calls do not alter
        // it.
        released.wait_for(g, std::chrono::seconds(60), [this] { return stalledRelease || stopping; });
        res.set_content(reply, "application/json");
        break;
    }
    case Mode::Garbage:
        res.set_content("<html>Service Unavailable</html>", "text/html");
        break;
    case Mode::Status500:
        res.status = 500;
        res.set_content(R"({"result":0,"reason":"操作成功"})", "application/json");
        break;
    case Mode::Status503Page:
        res.status = 503;
        res.set_content("<html>Service Unavailable</html>", "text/html");
        break;
    }
}

void ApiServer::Impl::answerGet(ApiServer& server, const httplib::Request& req, httplib::Response& res)
{
    if (req.path == "/getnum") {
        ReceivedRequest r;
        r.method = "GET";
        r.path = req.path;
        for (const auto& [k, v] : req.params)
            r.query[k] = v;
        std::string reply;
        Mode mode;
        {
            std::lock_guard<std::mutex> g(lock);
            auto old = r.query.find("oldphone");
            // The signature covers the old number, empty when absent, followed by the key. `old`
            // stays usable even if reading "sign" inserts an entry, since inserting into a
            // std::map keeps its iterators valid.
            r.signatureOk = r.query["sign"] ==
                            md5Hex((old == r.query.end() ? "" : old->second) + keys.getNumSignKey);
            received.push_back(r);
            reply = r.signatureOk ? getNumReply : R"({"result":403})";
            // Looked up without the slash, though the request is recorded as "/getnum". Only Stall
            // has an effect here; the other modes answer as Normal does.
            mode = modeFor("getnum");
        }
        if (mode == Mode::Stall) {
            std::unique_lock<std::mutex> g(lock);
            released.wait_for(g, std::chrono::seconds(60), [this] { return stalledRelease || stopping; });
        }
        res.set_content(reply, "application/json");
        return;
    }
    {
        ReceivedRequest r;
        r.method = "GET";
        r.path = req.path;
        for (const auto& [k, v] : req.params)
            r.query[k] = v;
        std::unique_lock<std::mutex> g(lock);
        if (auto page = pages.find(req.path); page != pages.end()) {
            // Only GETs that reach a page or the number fetch are recorded; files are counted in
            // fileHits instead.
            received.push_back(r);
            // The page is complete before any wait, and the map entry is not used afterwards, so
            // its handler may be replaced while the answer is held.
            const Page p = page->second(r);
            // Held with its work done (a payment made) and its answer not yet sent.
            if (auto m = modes.find(req.path); m != modes.end() && m->second == Mode::Stall)
                released.wait_for(g, std::chrono::seconds(60), [this] { return stalledRelease || stopping; });
            res.status = p.status;
            if (!p.location.empty())
                res.set_header("Location", p.location);
            res.set_content(p.body, p.contentType);
            return;
        }
    }
    Impl::File file;
    bool found = false;
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = files.find(req.path);
        if (it != files.end()) {
            // Copied under the lock, so the delay and the sending below do not block others and
            // serveFile may replace the entry meanwhile.
            file = it->second;
            found = true;
            ++fileHits[req.path];
        }
    }
    if (!found) {
        res.status = 404;
        return;
    }
    const int now = ++server.activeFiles_;
    int seen = server.maxConcurrentFiles_;
    // Raises the maximum without a lock. A failed exchange reloads `seen`: with now=3 and seen=2,
    // if another thread has just stored 4, `seen` becomes 4 and the loop ends without lowering it.
    while (now > seen && !server.maxConcurrentFiles_.compare_exchange_weak(seen, now)) {
    }
    if (file.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(file.delayMs));
    // A download counts as active during its delay, not while its bytes are sent, so measuring
    // overlap needs a delayMs above 0.
    --server.activeFiles_;
    auto endsWith = [&](const char* suffix) {
        const std::string s(suffix);
        return req.path.size() >= s.size() && req.path.compare(req.path.size() - s.size(), s.size(), s) == 0;
    };
    res.set_content(file.bytes, endsWith(".html") ? "text/html; charset=utf-8"
                                : endsWith(".png") ? "image/png"
                                : endsWith(".jpg") ? "image/jpeg"
                                                   : "application/octet-stream");
}

// Routes and limits are set before the bind, and the bind comes before the thread, so port_ is
// known and a taken port is reported before anything runs.
bool ApiServer::listen(int port)
{
    auto& svr = *d->server;
    // One request per connection, so that stopping never waits on an idle keep-alive.
    svr.set_keep_alive_max_count(1);
    // A body is read here rather than by the library, whose reading refuses a form over 8 KB
    // (a contact backup is a form of megabytes); past kMaxRequestBytes it answers 413.
    svr.set_payload_max_length(kMaxRequestBytes);
    svr.Post(R"(.*)", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
        d->answerPost(*this, req, res, content);
    });
    svr.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) { d->answerGet(*this, req, res); });
    // A thread a connection: every client's idle keep-alive connections and held push polls
    // each take one (the tour starts the client several times in one process), and a pool of
    // the library's default size, full of them on a loaded machine, left new requests waiting
    // until they timed out.
    svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
    if (port == 0)
        port_ = svr.bind_to_any_port("127.0.0.1");
    else
        port_ = svr.bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { d->server->listen_after_bind(); });
    // Waits up to a second (200 times 5 ms) for the accept loop, so that a true result means
    // requests can be sent at once.
    for (int i = 0; i < 200 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->server->is_running();
}

// May be called again, as the destructor does after an explicit stop. The order matters: stalled
// requests are woken first, or the join would wait for them for up to 60 seconds.
void ApiServer::stop()
{
    {
        std::lock_guard<std::mutex> g(d->lock);
        // Set under the lock so that a request between testing its condition and going to sleep
        // cannot miss the wake-up.
        d->stopping = true;
    }
    d->released.notify_all();
    if (d->server)
        d->server->stop();
    if (thread_.joinable())
        thread_.join();
}

// Gives "https" after startTls; the port is meaningful only once a start has succeeded.
std::string ApiServer::baseUrl() const
{
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

// All three change under one lock, so no signature is computed from a mix of old and new values.
void ApiServer::setSigning(int mode, int keyIndex, const std::string& token)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->signMode = mode;
    d->keyIndex = keyIndex;
    d->token = token;
}

void ApiServer::setPageHandler(const std::string& path, PageHandler handler)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (handler)
        d->pages[path] = std::move(handler);
    else
        d->pages.erase(path);
}

void ApiServer::setPassword(const std::string& uid, const std::string& password)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->passwords[uid] = password;
}

void ApiServer::setPasswordSource(std::function<std::string(const std::string& uid)> source)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->passwordSource = std::move(source);
}

void ApiServer::setReply(const std::string& path, const std::string& json)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (json.empty())
        d->replies.erase(path);
    else
        d->replies[path] = json;
}

void ApiServer::setHandler(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (handler)
        d->handlers[path] = std::move(handler);
    else
        d->handlers.erase(path);
}

void ApiServer::setWaitingHandler(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (handler)
        d->waitingHandlers[path] = std::move(handler);
    else
        d->waitingHandlers.erase(path);
}

// Returns 0 when the folder cannot be opened, and an error on the way ends the walk with the count
// so far. Each file goes through setReply, which takes the lock, so a later load replaces replies
// of the same path.
int ApiServer::loadFixtures(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    int n = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream body;
        body << in.rdbuf();
        fs::path rel = fs::relative(it->path(), folder, ec);
        // Drops only the last extension, and generic_string below joins with "/" on every system,
        // so the key matches a request's type path.
        rel.replace_extension();
        // An empty file is counted but leaves its path on the default reply, as setReply treats an
        // empty text as a removal.
        setReply(rel.generic_string(), body.str());
        ++n;
    }
    return n;
}

void ApiServer::setMode(const std::string& path, Mode mode)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->modes[path] = mode;
    // Clears an earlier release for all paths, whichever path is set here; otherwise a new Stall
    // would let its requests straight through.
    d->stalledRelease = false;
}

void ApiServer::releaseStalled()
{
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->stalledRelease = true;
    }
    d->released.notify_all();
}

// Replaces the bytes and delay of an earlier file at the path but keeps its hit count.
void ApiServer::serveFile(const std::string& path, const std::string& bytes, int delayMs)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->files[path] = Impl::File{bytes, delayMs};
}

void ApiServer::setGetNumReply(const std::string& json)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->getNumReply = json;
}

// Returns a copy, so the caller can walk it while the server goes on recording.
std::vector<ReceivedRequest> ApiServer::requests() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->received;
}

// Compares with the path as recorded: "account/reg" for an API call, but "/getnum" or
// "/gateway/pay" with the slash for a GET.
int ApiServer::countFor(const std::string& path) const
{
    std::lock_guard<std::mutex> g(d->lock);
    return int(std::count_if(d->received.begin(), d->received.end(),
                             [&](const ReceivedRequest& r) { return r.path == path; }));
}

// A hit is counted when the file is looked up, before its delay, so a download still waiting is
// already included.
int ApiServer::fileHits(const std::string& path) const
{
    std::lock_guard<std::mutex> g(d->lock);
    auto it = d->fileHits.find(path);
    return it == d->fileHits.end() ? 0 : it->second;
}

} // namespace localplatform
