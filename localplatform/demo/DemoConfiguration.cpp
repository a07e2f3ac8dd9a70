/*
 * Holds the configuration reply as it was given, together with the console's switches, and derives
 * the answer afresh on each appReply() call. The stored text is not edited, so turning a switch
 * back restores the earlier reply and its flag. lock_ covers the text and the switches, so a reply
 * reflects one consistent set of them.
 */
#include "localplatform/demo/DemoConfiguration.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace localplatform {

using json = nlohmann::json;

DemoConfiguration::DemoConfiguration(std::string appReply) : appReply_(std::move(appReply)) {}

void DemoConfiguration::setAppReply(std::string appReply)
{
    std::lock_guard g(lock_);
    appReply_ = std::move(appReply);
}

void DemoConfiguration::setPublishesTariffPage(bool on)
{
    std::lock_guard g(lock_);
    tariffPage_ = on;
}

void DemoConfiguration::setShowsHiddenFunctions(bool on)
{
    std::lock_guard g(lock_);
    hiddenFunctions_ = on;
}

void DemoConfiguration::setAnnouncesUpdate(Update update)
{
    std::lock_guard g(lock_);
    update_ = update;
}

void DemoConfiguration::setCertificateExpiring(bool on)
{
    std::lock_guard g(lock_);
    certificateExpiring_ = on;
}

DemoConfiguration::Update DemoConfiguration::announcesUpdate() const
{
    std::lock_guard g(lock_);
    return update_;
}

bool DemoConfiguration::certificateExpiring() const
{
    std::lock_guard g(lock_);
    return certificateExpiring_;
}

std::string DemoConfiguration::certificateExpiryDay()
{
    std::time_t t = std::time(nullptr);
    std::tm day{};
    localtime_r(&t, &day);
    // The day may run past the month's end; mktime carries it over, so 25 January plus 10, day 35,
    // becomes 4 February.
    day.tm_mday += kCertificateDaysLeft;
    day.tm_hour = 12;  // clear of a daylight-saving change at midnight
    // A negative value lets mktime work out whether daylight saving applies on the new day, which
    // may differ from today.
    day.tm_isdst = -1;
    t = std::mktime(&day);
    localtime_r(&t, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

bool DemoConfiguration::publishesTariffPage() const
{
    std::lock_guard g(lock_);
    return tariffPage_;
}

bool DemoConfiguration::showsHiddenFunctions() const
{
    std::lock_guard g(lock_);
    return hiddenFunctions_;
}

std::string DemoConfiguration::appReply() const
{
    std::lock_guard g(lock_);
    // With each switch at its default the text goes out byte for byte, without being parsed and
    // written again.
    if (tariffPage_ && hiddenFunctions_ && update_ == Update::None && !certificateExpiring_)
        return appReply_;
    json reply = json::parse(appReply_, nullptr, false);
    if (!reply.is_object() || !reply.contains("defaultconfig") || !reply["defaultconfig"].is_object())
        return appReply_;
    // Indexing creates a null "bootini" when there is none; the next check then falls back to the
    // unedited text.
    json& bootini = reply["defaultconfig"]["bootini"];
    if (!bootini.is_object())
        return appReply_;
    if (!tariffPage_)
        bootini.erase("url_tariff");
    if (!hiddenFunctions_)
        bootini["hidefunction"] = "hide";
    // The new version is downloaded from the operator's website.
    const std::string download = bootini.value("url_website", std::string());
    if (update_ != Update::None)
        reply["defaultconfig"]["upgradeinfo"] = {
            {"mandatory", update_ == Update::Forced ? "force" : "auto"},
            {"new_version", kNewVersion},
            {"update_addr", download},
            {"update_info", "通话更清晰，弱网下更稳定；修复已知问题"}};
    if (certificateExpiring_) {
        bootini["cer_expiration_date"] = certificateExpiryDay();
        bootini["version_update_url"] = download;
    }
    // The suffixes follow a fixed order, so equal switches give equal flags: "v1" without the
    // tariff page and with a forced update becomes "v1-notariff-forced-update".
    const std::string flag = reply.value("flag", std::string());
    reply["flag"] = flag + (tariffPage_ ? "" : "-notariff") + (hiddenFunctions_ ? "" : "-hidden") +
                    (update_ == Update::Offered ? "-update" : update_ == Update::Forced ? "-forced-update" : "") +
                    (certificateExpiring_ ? "-expiring" : "");
    return reply.dump();
}

} // namespace localplatform
