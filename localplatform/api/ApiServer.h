#pragma once

// A small stand-in for the platform's API server on loopback, for tests and the demo:
// it checks request signatures with its own copy of the shared keys, answers each request
// path from fixtures, serves plain files (ad images, the address list) and can drop,
// stall or garble its answers on demand. It shares no code with the client, so what it
// accepts is an independent check of what the client sends.

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <functional>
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

struct ApiServerKeys {
    std::vector<std::string> signKeys;  // 14
    std::string getNumSignKey;
};

struct ReceivedRequest {
    std::string method;
    std::string prefix;  // what stands before "/1.0/<brand>"
    std::string brand;
    std::string path;    // the type path after the brand ("account/reg"), or the raw path
    std::string body;
    std::string contentType;
    std::map<std::string, std::string> form;  // decoded once (data still caller-escaped)
    std::map<std::string, std::string> query;
    bool signatureOk = false;
};

class ApiServer {
public:
    // The largest request body taken (413 beyond): a contact backup as large as the client
    // takes back in a restore (32 MB of document), escaped twice in its form (a byte is at
    // most five characters then), with room for the form around it.
    static constexpr size_t kMaxRequestBytes = (5 * 32 + 1) * size_t(1024 * 1024);

    enum class Mode {
        Normal,
        Drop,     // headers, then the connection closes before the body
        Stall,    // holds the request until released (or the server stops)
        Garbage,  // 200 with a body that is not JSON
        Status500, // 500 with a JSON body that claims success
        Status503Page // 503 with a body that is not JSON (a proxy's error page)
    };

    explicit ApiServer(ApiServerKeys keys);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own.
    bool start(int port = 0);
    // The same over TLS with a certificate and key in PEM files.
    bool startTls(const std::string& certPath, const std::string& keyPath, int port = 0);
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // Signing parameters the server expects (the client's "kAGWAnType", "kAGWKnType",
    // "kAGWTkType"), and the password of an account for account-mode signatures.
    void setSigning(int mode, int keyIndex, const std::string& token);
    void setPassword(const std::string& uid, const std::string& password);
    // Where the passwords of accounts not set above come from (accounts opened while the
    // server runs); it runs under the server's lock: it must not call the server.
    void setPasswordSource(std::function<std::string(const std::string& uid)> source);

    // The JSON body answered for a type path ("account/reg"); "" restores the default
    // {"result":0,"reason":"操作成功"}. "$DATA" in it stands for the request's data field.
    void setReply(const std::string& path, const std::string& json);
    // A reply computed from the request for a type path (a login that checks the account,
    // say); it takes the place of the path's fixed reply. An empty function removes it. It
    // runs on the server's thread under the server's lock: it must not call the server.
    using Handler = std::function<std::string(const ReceivedRequest&)>;
    void setHandler(const std::string& path, Handler handler);
    // A handler that may hold its request (a long poll) or wait on another server: it runs on
    // the server's thread without the server's lock, and only for a request whose signature
    // holds (any other is answered 403 as ever). It must return within its own bound, and at
    // once once its owner stops: the server's stop waits for it. What it shares with other
    // requests it guards itself.
    void setWaitingHandler(const std::string& path, Handler handler);
    // A page answered to GET at a raw path ("/gateway/pay"): the request (with its query)
    // in, the page out. It runs on the server's thread under the server's lock, like a
    // handler. An empty function removes it.
    struct Page {
        int status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::string location;  // a redirect's target (with status 302)
    };
    using PageHandler = std::function<Page(const ReceivedRequest&)>;
    void setPageHandler(const std::string& path, PageHandler handler);
    // Loads every "<path>.json" below a folder as the reply of that path
    // ("config/app.json" answers "config/app"); the number of fixtures loaded.
    int loadFixtures(const std::string& folder);
    // Mode for a path ("getnum" for the number fetch), or for every path with "*". A page's
    // raw path ("/gateway/pay") takes Stall only, named itself: the page is made (what it
    // does is done) and its answer held until released.
    void setMode(const std::string& path, Mode mode);
    void releaseStalled();
    // A file served by GET at `path` ("/img/a.png"), optionally after `delayMs`.
    void serveFile(const std::string& path, const std::string& bytes, int delayMs = 0);
    // The number answered by "/getnum".
    void setGetNumReply(const std::string& json);

    std::vector<ReceivedRequest> requests() const;
    int countFor(const std::string& path) const;
    // The most downloads of served files that ran at the same time.
    int maxConcurrentFiles() const { return maxConcurrentFiles_; }
    int fileHits(const std::string& path) const;

    // Helpers for fixtures, computed with this server's own code.
    static std::string md5Hex(const std::string& bytes);
    static std::string rc4(const std::string& bytes, const std::string& key);
    static std::string hexUpper(const std::string& bytes);
    static std::string urlDecode(const std::string& text);
    // name=value pairs joined by "&", each name and value decoded once.
    static std::map<std::string, std::string> formFields(const std::string& text);
    // The signature of a field map as the server checks it.
    std::string expectedSignature(const std::map<std::string, std::string>& fields) const;
    // Default keys for tests (never the packaged ones).
    static ApiServerKeys testKeys();

private:
    bool listen(int port);
    struct Impl;
    std::unique_ptr<Impl> d;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    std::atomic<int> activeFiles_{0};
    std::atomic<int> maxConcurrentFiles_{0};
};

} // namespace localplatform
