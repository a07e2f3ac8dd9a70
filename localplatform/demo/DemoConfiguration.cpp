#include "localplatform/demo/DemoConfiguration.h"

#include <nlohmann/json.hpp>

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
    if (tariffPage_ && hiddenFunctions_)
        return appReply_;
    json reply = json::parse(appReply_, nullptr, false);
    if (!reply.is_object() || !reply.contains("defaultconfig") || !reply["defaultconfig"].is_object())
        return appReply_;
    json& bootini = reply["defaultconfig"]["bootini"];
    if (!bootini.is_object())
        return appReply_;
    if (!tariffPage_)
        bootini.erase("url_tariff");
    if (!hiddenFunctions_)
        bootini["hidefunction"] = "hide";
    const std::string flag = reply.value("flag", std::string());
    reply["flag"] = flag + (tariffPage_ ? "" : "-notariff") + (hiddenFunctions_ ? "" : "-hidden");
    return reply.dump();
}

} // namespace localplatform
