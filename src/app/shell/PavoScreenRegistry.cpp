#include "app/shell/PavoScreenRegistry.h"

#include "ui/ViewController.h"

#include <QHash>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcScreens, "pavo.screens")

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, PavoScreenRegistry::Factory> factories;
    std::shared_ptr<PavoShareService> share;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void PavoScreenRegistry::registerScreen(const QString& className, Factory factory)
{
    if (className.isEmpty())
        return;
    std::lock_guard g(registry().lock);
    if (factory)
        registry().factories.insert(className, std::move(factory));
    else
        registry().factories.remove(className);
}

bool PavoScreenRegistry::hasScreen(const QString& className)
{
    std::lock_guard g(registry().lock);
    return registry().factories.contains(className);
}

std::shared_ptr<ui::ViewController> PavoScreenRegistry::makeScreen(const QString& className)
{
    Factory factory;
    {
        std::lock_guard g(registry().lock);
        factory = registry().factories.value(className);
    }
    if (!factory) {
        qCInfo(lcScreens).noquote() << "no screen" << className << "in this build";
        return nullptr;
    }
    return factory();
}

QStringList PavoScreenRegistry::registeredScreens()
{
    std::lock_guard g(registry().lock);
    QStringList names = registry().factories.keys();
    names.sort();
    return names;
}

void PavoScreenRegistry::clear()
{
    std::lock_guard g(registry().lock);
    registry().factories.clear();
}

PavoShareService* PavoShareService::shared()
{
    std::lock_guard g(registry().lock);
    return registry().share.get();
}

void PavoShareService::install(std::shared_ptr<PavoShareService> service)
{
    std::lock_guard g(registry().lock);
    registry().share = std::move(service);
}
