#pragma once
// The demo operator's contact backups: each account's last backup of its address book
// (request type 38, "contacts/backup"), its download for a restore (type 39, "contacts/down")
// and when the last backup and the last restore were made (type 40, "contacts/info"), as the
// backup screen shows them under "上次备份" and "上次恢复".
//
// A backup's data field is "vcard_contacts=<the escaped document>"; the document, a JSON
// array of contact objects, is kept as it came and handed back whole by the download. A
// download without a backup is answered with result -3. Times are the server's local time
// as "yyyy-MM-dd HH:mm". Entry points take the request's account id (the common field
// "uid") and answer the reply's JSON. Thread-safe: the API server calls them from its own
// threads.

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace localplatform {

class ApiServer;

class DemoContactBackups {
public:
    // The time now; the system clock's unless a test brings its own.
    using Clock = std::function<std::time_t()>;
    explicit DemoContactBackups(Clock now = {});

    // Answers the three request types on `api`.
    void install(ApiServer& api);

    std::string backup(const std::string& uid, const std::string& data);  // type 38
    std::string download(const std::string& uid);                          // type 39
    std::string info(const std::string& uid) const;                        // type 40

    // An account's backup as the platform holds it before the client sends one (the demo
    // account's address book); false when `document` is not a JSON array. Its backup time
    // is `madeAt`.
    bool seed(const std::string& uid, const std::string& document, std::time_t madeAt);

    // The document an account backed up last ("" for none).
    std::string documentOf(const std::string& uid) const;
    // A time as the replies write it.
    static std::string timeText(std::time_t t);

private:
    struct Backup {
        std::string document;
        std::string lastBackup;
        std::string lastRestore;
    };
    mutable std::mutex lock_;
    Clock now_;
    std::map<std::string, Backup> backups_;
};

} // namespace localplatform
