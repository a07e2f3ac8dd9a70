/*
 * Keeps one process-wide table of screens by type and one of callables by link name, both behind a
 * single lock. Adding an entry that has a link key also offers a callable under that key, which
 * looks the entry up again when it is called, so a later replacement of the entry takes effect.
 * Page codes, types and keys all lead to a factory that runs on a copy, after the lock has been
 * released. Declared link keys live in a separate list with its own lock, and clearing the
 * catalogue leaves that list alone.
 */
#include "app/shell/ScreenCatalogue.h"

#include "core/PublicFunction.h"
#include "ui/ViewController.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <mutex>

Q_LOGGING_CATEGORY(lcScreens, "pavo.screens")

namespace {

struct Catalogue {
    std::recursive_mutex lock;
    QList<ScreenEntry> entries;
    QHash<QString, std::any> offers;

    // Takes no lock itself: the caller must hold it, and the index is good only while it does.
    // Gives -1 for a type without an entry.
    qsizetype indexOf(std::type_index type) const
    {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].type == type)
                return i;
        return -1;
    }
};

Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

// The keys declared in this program, by name: their signatures (a name declared twice with
// two signatures keeps both, and the catalogue test names it).
struct DeclaredKeys {
    std::mutex lock;
    QList<ScreenCatalogue::DeclaredKey> keys;
};

DeclaredKeys& declared()
{
    // Built on first use, so a key declared during static initialisation in another source file
    // still finds the list ready.
    static DeclaredKeys d;
    return d;
}

} // namespace

void declareLinkKey(const char* name, const char* signature, OfferedBy offeredBy)
{
    DeclaredKeys& d = declared();
    std::lock_guard g(d.lock);
    d.keys.append({QString::fromLatin1(name), QString::fromLatin1(signature), offeredBy});
}

// Reads the stored values afresh at each call, so the answer can change while the client runs.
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
    case Kind::LoggedIn:
        // While nothing is offered under this key, call() gives the empty value, which counts as
        // not logged in.
        return ScreenCatalogue::call(shell::userIsLogined);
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

// An empty list holds, so an entry without conditions opens for its page codes at once.
bool ScreenEntry::conditionsHold() const
{
    for (const ScreenCondition& c : conditions)
        if (!c.holds())
            return false;
    return true;
}

void ScreenCatalogue::add(ScreenEntry entry)
{
    // Copied out first, because the entry is moved into the list below and the offer still needs
    // these three values.
    std::optional<ScreenKey> key = entry.linkedAs;
    const std::type_index type = entry.type;
    const QString className = entry.className;
    {
        Catalogue& c = catalogue();
        std::lock_guard g(c.lock);
        // A known type is replaced where it stands: the order decides which entry
        // makeForPageCode() tries first.
        const qsizetype at = c.indexOf(entry.type);
        if (at >= 0)
            c.entries[at] = std::move(entry);
        else
            c.entries.append(std::move(entry));
    }
    if (key)
        offer(*key, std::function<Screen()>([type, className] { return makeOf(type, className); }));
}

void ScreenCatalogue::removeEntry(std::type_index type)
{
    std::optional<ScreenKey> key;
    {
        Catalogue& c = catalogue();
        std::lock_guard g(c.lock);
        const qsizetype at = c.indexOf(type);
        if (at < 0)
            return;
        // Read before removeAt() destroys the entry that holds it; the key is then withdrawn once
        // the block has given up the lock.
        key = c.entries[at].linkedAs;
        c.entries.removeAt(at);
    }
    if (key)
        offerAny(QString::fromLatin1(key->name()), std::nullopt);
}

std::optional<ScreenEntry> ScreenCatalogue::entryOf(std::type_index type)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    const qsizetype at = c.indexOf(type);
    if (at < 0)
        return std::nullopt;
    return c.entries[at];
}

ScreenCatalogue::Screen ScreenCatalogue::makeOf(std::type_index type, const QString& className)
{
    // Works on a copy, so the factory runs without the lock. Null comes back both for a class
    // without an entry and for an entry without a factory, which add<T>() leaves when T has no
    // default constructor and none was given.
    const auto e = entryOf(type);
    if (!e || !e->factory) {
        qCInfo(lcScreens).noquote() << "no screen" << className << "in this build";
        return nullptr;
    }
    return e->factory();
}

QList<ScreenEntry> ScreenCatalogue::entries()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    return c.entries;
}

QStringList ScreenCatalogue::classNames()
{
    QStringList names;
    for (const ScreenEntry& e : entries())
        names << e.className;
    names.sort();
    return names;
}

QList<ScreenEntry> ScreenCatalogue::entriesForPageCode(int code)
{
    QList<ScreenEntry> found;
    for (const ScreenEntry& e : entries())
        if (e.pageCodes.contains(code))
            found << e;
    return found;
}

ScreenCatalogue::Screen ScreenCatalogue::makeForPageCode(int code)
{
    // The first entry whose conditions hold settles it, even if it has no factory. With two
    // entries for one code, the first needing a switch on and the second needing nothing, the
    // second opens while the switch is off.
    for (const ScreenEntry& e : entriesForPageCode(code))
        if (e.conditionsHold())
            return e.factory ? e.factory() : nullptr;
    return nullptr;
}

ScreenPresentation ScreenCatalogue::presentationOf(const ui::ViewController& screen)
{
    // The match is on the object's exact class, so a class derived from a registered one needs its
    // own entry to be shown other than by Push.
    const auto e = entryOf(typeid(screen));
    return e ? e->presentation : ScreenPresentation::Push;
}

bool ScreenCatalogue::has(const ScreenKey& key)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    return c.offers.contains(QString::fromLatin1(key.name()));
}

ScreenCatalogue::Screen ScreenCatalogue::make(const ScreenKey& key)
{
    // Also empty when what is stored under the name has another signature, since linked() casts to
    // the exact function type.
    const std::function<Screen()> make = linked(key);
    if (!make) {
        qCInfo(lcScreens).noquote() << "no screen" << key.name() << "in this build";
        return nullptr;
    }
    return make();
}

std::optional<std::any> ScreenCatalogue::offeredAny(const QString& name)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    const auto it = c.offers.constFind(name);
    if (it == c.offers.cend())
        return std::nullopt;
    return *it;
}

void ScreenCatalogue::offerAny(const QString& name, std::optional<std::any> fn)
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    // A second offer under the same name replaces the first; no function means withdraw.
    if (fn)
        c.offers.insert(name, *fn);
    else
        c.offers.remove(name);
}

QList<ScreenCatalogue::DeclaredKey> ScreenCatalogue::declaredKeys()
{
    DeclaredKeys& d = declared();
    std::lock_guard g(d.lock);
    QList<DeclaredKey> keys = d.keys;
    // Sorted by name alone, and std::sort is not stable, so two declarations of one name may come
    // in either order.
    std::sort(keys.begin(), keys.end(), [](const DeclaredKey& a, const DeclaredKey& b) { return a.name < b.name; });
    return keys;
}

QStringList ScreenCatalogue::offeredNames()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    QStringList names = c.offers.keys();
    names.sort();
    return names;
}

void ScreenCatalogue::clear()
{
    Catalogue& c = catalogue();
    std::lock_guard g(c.lock);
    c.entries.clear();
    c.offers.clear();
}
