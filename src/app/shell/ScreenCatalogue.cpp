#include "app/shell/ScreenCatalogue.h"

#include "app/shell/PavoClientDelegate.h"
#include "core/PublicFunction.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewController.h"

#include <QHash>
#include <QLoggingCategory>

#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcScreens)

namespace {

using Condition = ScreenCondition;

// The screens the page table and the links name that no group has built yet. A group
// that builds one moves its line into its own <Group>Screens.cpp, with a factory.
QList<ScreenEntry> plannedScreens()
{
    [[maybe_unused]] auto planned = [](const char* className, QList<int> codes, QList<Condition> conditions = {},
                      ScreenPresentation presentation = ScreenPresentation::Push) {
        ScreenEntry e;
        e.className = QString::fromLatin1(className);
        e.pageCodes = std::move(codes);
        e.conditions = std::move(conditions);
        e.presentation = presentation;
        return e;
    };
    return {
    };
}

struct Ask {
    QString signature;
    QList<std::function<void(const std::any&)>> binders;
};
struct Offer {
    QString signature;
    std::any fn;
};

struct Catalogue {
    std::recursive_mutex lock;
    QList<ScreenEntry> entries = plannedScreens();
    QHash<QString, Ask> asks;
    QHash<QString, Offer> offers;

    qsizetype indexOf(const QString& className) const
    {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].className == className)
                return i;
        return -1;
    }
};

Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

} // namespace

bool ScreenCondition::holds() const
{
    switch (kind) {
    case Kind::On:
        return PublicFunction::getLocalDataBoolen(key);
    case Kind::Off:
        return !PublicFunction::getLocalDataBoolen(key);
    case Kind::Empty:
        return PublicFunction::getLocalStringDataValue(key).isEmpty();
    case Kind::Set:
        return !PublicFunction::getLocalStringDataValue(key).isEmpty();
    case Kind::LoggedIn: {
        const PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
        return d && d->userIsLogined();
    }
    }
    return false;
}

QString ScreenCondition::describe() const
{
    switch (kind) {
    case Kind::On:
        return key + QStringLiteral(" on");
    case Kind::Off:
        return key + QStringLiteral(" off");
    case Kind::Empty:
        return key + QStringLiteral(" empty");
    case Kind::Set:
        return key + QStringLiteral(" set");
    case Kind::LoggedIn:
        return QStringLiteral("logged in");
    }
    return QString();
}

ScreenCondition ScreenCondition::featureSwitch() { return on(settings::showHiddenFunction); }

bool ScreenEntry::conditionsHold() const
{
    for (const ScreenCondition& c : conditions)
        if (!c.holds())
            return false;
    return true;
}

void ScreenCatalogue::add(ScreenEntry entry)
{
    if (entry.className.isEmpty())
        return;
    for (const CustomView& view : entry.customViews)
        if (!view.name.isEmpty() && view.make)
            ui::LayoutLoader::registerClass(view.name, view.make);
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    const qsizetype at = c.indexOf(entry.className);
    if (at >= 0)
        c.entries[at] = std::move(entry);
    else
        c.entries.append(std::move(entry));
}

void ScreenCatalogue::add(const QList<ScreenEntry>& entries)
{
    for (const ScreenEntry& e : entries)
        add(e);
}

void ScreenCatalogue::remove(const QString& className)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    const qsizetype at = c.indexOf(className);
    if (at >= 0)
        c.entries[at].factory = nullptr;
}

std::optional<ScreenEntry> ScreenCatalogue::entry(const QString& className)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    const qsizetype at = c.indexOf(className);
    if (at < 0)
        return std::nullopt;
    return c.entries[at];
}

bool ScreenCatalogue::has(const QString& className)
{
    const auto e = entry(className);
    return e && e->built();
}

QStringList ScreenCatalogue::builtClasses()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    QStringList names;
    for (const ScreenEntry& e : c.entries)
        if (e.built())
            names << e.className;
    names.sort();
    return names;
}

QList<ScreenEntry> ScreenCatalogue::entries()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    return c.entries;
}

ScreenCatalogue::Screen ScreenCatalogue::make(const QString& className)
{
    const auto e = entry(className);
    if (!e || !e->built()) {
        qCInfo(lcScreens).noquote() << "no screen" << className << "in this build";
        return nullptr;
    }
    return e->factory();
}

QList<ScreenEntry> ScreenCatalogue::entriesForPageCode(int code)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    QList<ScreenEntry> found;
    for (const ScreenEntry& e : c.entries)
        if (e.pageCodes.contains(code))
            found << e;
    return found;
}

ScreenCatalogue::Screen ScreenCatalogue::makeForPageCode(int code)
{
    for (const ScreenEntry& e : entriesForPageCode(code)) {
        if (!e.conditionsHold())
            continue;
        if (!e.built()) {
            qCInfo(lcScreens).noquote() << "page" << code << "names" << e.className << ", not in this build";
            return nullptr;
        }
        return e.factory();
    }
    return nullptr;
}

ScreenPresentation ScreenCatalogue::presentationOf(const QString& className)
{
    const auto e = entry(className);
    return e ? e->presentation : ScreenPresentation::Push;
}

const QList<ScreenEntry>& ScreenCatalogue::notBuiltYet()
{
    static const QList<ScreenEntry> planned = plannedScreens();
    return planned;
}

const QStringList& ScreenCatalogue::linksNotBuiltYet()
{
    static const QStringList names{};
    return names;
}

std::function<ScreenCatalogue::Screen()> ScreenCatalogue::screenLink(const QString& className)
{
    {
        Catalogue& c = catalogue();
        std::lock_guard g(c.lock);
        c.asks[className].signature = QStringLiteral("screen");
    }
    return [className] { return make(className); };
}

void ScreenCatalogue::offerAny(const QString& name, const char* signature, std::any fn)
{
    QList<std::function<void(const std::any&)>> binders;
    {
        Catalogue& c = catalogue();
        std::lock_guard g(c.lock);
        c.offers.insert(name, Offer{QString::fromLatin1(signature), fn});
        binders = c.asks.value(name).binders;
    }
    for (const auto& bind : binders)
        bind(fn);
}

void ScreenCatalogue::askAny(const QString& name, const char* signature, std::function<void(const std::any&)> bind)
{
    std::optional<std::any> offered;
    {
        Catalogue& c = catalogue();
        std::lock_guard g(c.lock);
        Ask& ask = c.asks[name];
        ask.signature = QString::fromLatin1(signature);
        ask.binders.append(bind);
        if (c.offers.contains(name))
            offered = c.offers.value(name).fn;
    }
    if (offered)
        bind(*offered);
}

void ScreenCatalogue::wrongSignature(const QString& name)
{
    qCWarning(lcScreens).noquote() << "the link" << name << "is offered with another signature than it is asked for";
}

QStringList ScreenCatalogue::askedNames()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    QStringList names = c.asks.keys();
    names.sort();
    return names;
}

QStringList ScreenCatalogue::offeredNames()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    QStringList names = c.offers.keys();
    names.sort();
    return names;
}

QString ScreenCatalogue::askedSignature(const QString& name)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    return c.asks.value(name).signature;
}

QString ScreenCatalogue::offeredSignature(const QString& name)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    return c.offers.value(name).signature;
}

void ScreenCatalogue::clear()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    c.entries = plannedScreens();
    c.asks.clear();
    c.offers.clear();
}
