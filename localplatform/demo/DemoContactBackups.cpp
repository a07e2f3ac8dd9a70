/*
 * Keeps one contact backup per uid, as the JSON array text that arrived, with the times of the
 * last backup and restore. install() routes three request types to backup, download and info;
 * seed() fills the same store without a request. An array check guards both ways in, so download
 * can count and return what it parses. lock_ guards backups_.
 */
#include "localplatform/demo/DemoContactBackups.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

namespace localplatform {

namespace {

using json = nlohmann::json;


} // namespace

// An empty Clock is replaced by the system time, so now_ can be called without a check.
DemoContactBackups::DemoContactBackups(Clock now) : now_(now ? std::move(now) : Clock([] { return std::time(nullptr); })) {}

void DemoContactBackups::install(ApiServer& api)
{
    // The handlers capture this object, so it must outlive their use by the server.
    api.setHandler("contacts/backup", [this](const ReceivedRequest& r) {
        return backup(demo_request_field(r.form, "uid"), demo_request_field(r.form, "data"));
    });
    api.setHandler("contacts/down", [this](const ReceivedRequest& r) {
        return download(demo_request_field(r.form, "uid"));
    });
    api.setHandler("contacts/info", [this](const ReceivedRequest& r) { return info(demo_request_field(r.form, "uid")); });
}

std::string DemoContactBackups::timeText(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string DemoContactBackups::backup(const std::string& uid, const std::string& data)
{
    if (uid.empty())
        return demo_result_text(11, "请先登录");
    const auto fields = ApiServer::formFields(data);
    const auto contacts = fields.find("vcard_contacts");
    // A missing field gives null and bad JSON a discarded value; neither is an array, so one check
    // refuses both.
    const json document =
        contacts == fields.end() ? json() : json::parse(contacts->second, nullptr, /*allow_exceptions=*/false);
    if (!document.is_array())
        return demo_result_text(1, "备份数据有误，请重试");
    std::lock_guard g(lock_);
    // The entry is created on first use. A later backup replaces the document and its time but
    // leaves lastRestore alone.
    Backup& b = backups_[uid];
    b.document = contacts->second;
    b.lastBackup = timeText(now_());
    return demo_result_text(0, "备份成功，共备份" + std::to_string(document.size()) + "位联系人");
}

std::string DemoContactBackups::download(const std::string& uid)
{
    if (uid.empty())
        return demo_result_text(11, "请先登录");
    std::lock_guard g(lock_);
    const auto it = backups_.find(uid);
    // This tests for empty text, not an empty list: a stored "[]" is still a backup and restores 0
    // contacts.
    if (it == backups_.end() || it->second.document.empty())
        return demo_result_text(-3, "服务器上没有您的通讯录备份");
    const json contacts = json::parse(it->second.document, nullptr, false);
    // The restore time is noted when the reply is built, whatever the client then does with it.
    it->second.lastRestore = timeText(now_());
    return json{{"result", 0},
                {"reason", "恢复成功，共恢复" + std::to_string(contacts.size()) + "位联系人"},
                {"contactlist", contacts}}
        .dump();
}

std::string DemoContactBackups::info(const std::string& uid) const
{
    if (uid.empty())
        return demo_result_text(11, "请先登录");
    std::lock_guard g(lock_);
    const auto it = backups_.find(uid);
    // Stands in for an unknown uid, so the reply has two empty times and this const method adds no
    // entry.
    const Backup none;
    const Backup& b = it == backups_.end() ? none : it->second;
    return json{{"result", 0}, {"reason", "查询成功"}, {"lastbackup", b.lastBackup}, {"lastrenew", b.lastRestore}}.dump();
}

bool DemoContactBackups::seed(const std::string& uid, const std::string& document, std::time_t madeAt)
{
    // Checked before the lock and before indexing, so a refused document neither creates an entry
    // nor overwrites one.
    if (uid.empty() || !json::parse(document, nullptr, false).is_array())
        return false;
    std::lock_guard g(lock_);
    Backup& b = backups_[uid];
    b.document = document;
    b.lastBackup = timeText(madeAt);
    return true;
}

std::string DemoContactBackups::documentOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    const auto it = backups_.find(uid);
    return it == backups_.end() ? std::string() : it->second.document;
}

} // namespace localplatform
