/*
 * Keeps the process's one share service in a mutex-guarded slot: install replaces what is there,
 * and shared returns a plain pointer that does not keep it alive.
 */
#include "app/shell/PavoShareService.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex lock;
    std::shared_ptr<PavoShareService> share;
};

Installed& installed()
{
    static Installed s;
    return s;
}

} // namespace

PavoShareService* PavoShareService::shared()
{
    std::lock_guard g(installed().lock);
    return installed().share.get();
}

void PavoShareService::install(std::shared_ptr<PavoShareService> service)
{
    std::lock_guard g(installed().lock);
    installed().share = std::move(service);
}
