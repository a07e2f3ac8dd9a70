/*
 * Passes registration and lookup by class name on to ScreenCatalogue, which holds the entries, and
 * itself keeps only the process's share service, behind a mutex.
 */
#include "app/shell/PavoScreenRegistry.h"

#include "app/shell/ScreenCatalogue.h"
#include "ui/ViewController.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcScreens, "pavo.screens")

namespace {

// The share service installed by the promotions screens.
struct Services {
    std::mutex lock;
    std::shared_ptr<PavoShareService> share;
};

Services& services()
{
    static Services s;
    return s;
}

} // namespace

void PavoScreenRegistry::registerScreen(const QString& className, Factory factory)
{
    if (className.isEmpty())
        return;
    if (!factory) {
        ScreenCatalogue::remove(className);
        return;
    }
    // A class the catalogue knows keeps its page codes, presentation and conditions.
    ScreenEntry entry = ScreenCatalogue::entry(className).value_or(ScreenEntry{});
    // An unknown class starts from a default entry, so its name has to be filled in here.
    entry.className = className;
    entry.factory = std::move(factory);
    ScreenCatalogue::add(std::move(entry));
}

bool PavoScreenRegistry::hasScreen(const QString& className) { return ScreenCatalogue::has(className); }

std::shared_ptr<ui::ViewController> PavoScreenRegistry::makeScreen(const QString& className)
{
    return ScreenCatalogue::make(className);
}

QStringList PavoScreenRegistry::registeredScreens() { return ScreenCatalogue::builtClasses(); }

void PavoScreenRegistry::clear() { ScreenCatalogue::clear(); }

PavoShareService* PavoShareService::shared()
{
    // The lock covers fetching the pointer, not its later use; ownership stays here, so callers
    // fetch it afresh after an install().
    std::lock_guard g(services().lock);
    return services().share.get();
}

void PavoShareService::install(std::shared_ptr<PavoShareService> service)
{
    std::lock_guard g(services().lock);
    // When this drops the last reference, the old service's destructor runs under the lock and
    // must not call shared() or install().
    services().share = std::move(service);
}
