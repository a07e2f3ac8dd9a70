#pragma once

#include "app/shell/LinkKey.h"
#include "app/shell/ShellLinks.h"
#include "core/SettingKeys.h"
#include "ui/TypeName.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

class QWidget;
namespace ui {
class ViewController;
}

// How the page router shows a screen that a page code opened.
enum class ScreenPresentation {
    Push,     // pushed, animated, on the tab bar's navigation stack, its bar shown
    Present,  // presented modally over that stack
};

// One condition under which a page code opens a screen: a stored switch on or off, a stored
// text empty or set, or the subscriber logged in.
struct ScreenCondition {
    enum class Kind { On, Off, Empty, Set, LoggedIn };
    Kind kind = Kind::On;
    QString key;  // the setting; empty for LoggedIn

    bool holds() const;
    QString describe() const;  // "kShowHiddenFunction on", for logs and test messages
    bool operator==(const ScreenCondition& other) const = default;

    // The server's feature switch ("kShowHiddenFunction") is on.
    static ScreenCondition featureSwitch();
    static ScreenCondition on(const SettingKey<bool>& key) { return {Kind::On, key.key()}; }
    static ScreenCondition off(const SettingKey<bool>& key) { return {Kind::Off, key.key()}; }
    static ScreenCondition empty(const SettingKey<QString>& key) { return {Kind::Empty, key.key()}; }
    static ScreenCondition set(const SettingKey<QString>& key) { return {Kind::Set, key.key()}; }
    static ScreenCondition loggedIn() { return {Kind::LoggedIn, QString()}; }
};

// What a group's entry says of a screen besides its type (all optional).
struct ScreenOptions {
    QList<int> pageCodes{};             // the page codes that open it; none when only its group or a link does
    ScreenPresentation presentation = ScreenPresentation::Push;
    QList<ScreenCondition> conditions{};  // all must hold for a page code to open it
    std::optional<ScreenKey> linkedAs{};  // the key the shell or other groups open it by
    std::function<std::shared_ptr<ui::ViewController>()> factory{};  // null: a new screen each time
};

// One screen of the client: everything the shell needs to know of it.
struct ScreenEntry {
    using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

    QString className{};                // the screen's class, also its layout's name
    std::type_index type = typeid(void);
    QList<int> pageCodes{};
    ScreenPresentation presentation = ScreenPresentation::Push;
    QList<ScreenCondition> conditions{};
    std::optional<ScreenKey> linkedAs{};
    Factory factory{};

    bool conditionsHold() const;
};

// A new screen of a class.
template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}

// The client's screens, one entry each, and the links between screen groups. Each group
// adds its entries in one place, src/screens/<group>/<Group>Screens.cpp, by type:
//
//   ScreenCatalogue::add<QueryBalanceViewController>({.pageCodes = {504}, .linkedAs = links::balance});
//
// The class's name (for logs and tests) comes from the type; a screen is made new each time
// unless the entry gives a factory (the tabs that live for the process). The page router,
// the shell's tabs and login, and the links read the entries; the shell never includes a
// screen. A test holds every page code of the packaged page table to the router or an
// entry, and every declared link key to an offer. Main thread only.
class ScreenCatalogue {
public:
    using Screen = std::shared_ptr<ui::ViewController>;

    ScreenCatalogue() = delete;

    // Adds the entry of a screen class (replacing the class's entry, keeping its place); its
    // custom views join the layout loader and its key is offered.
    template <typename T>
    static void add(ScreenOptions options = {})
    {
        ScreenEntry e;
        e.className = ui::typeName<T>();
        e.type = typeid(T);
        e.pageCodes = std::move(options.pageCodes);
        e.presentation = options.presentation;
        e.conditions = std::move(options.conditions);
        e.linkedAs = options.linkedAs;
        e.factory = std::move(options.factory);
        if constexpr (std::is_default_constructible_v<T>)
            if (!e.factory)
                e.factory = makeNew<T>;
        add(std::move(e));
    }
    // Adds an entry made by hand (a test's stand-in under a class's entry).
    static void add(ScreenEntry entry);
    // Takes a class's entry away (and withdraws its key).
    template <typename T>
    static void remove()
    {
        removeEntry(typeid(T));
    }

    // The entry of a class, if it was added.
    template <typename T>
    static std::optional<ScreenEntry> entry()
    {
        return entryOf(typeid(T));
    }
    template <typename T>
    static bool has()
    {
        return entryOf(typeid(T)).has_value();
    }
    // A new screen of the class through its entry (or the one instance of a screen that lives
    // for the process), or null (and a line in the log) when the class has no entry.
    template <typename T>
    static Screen make()
    {
        return makeOf(typeid(T), ui::typeName<T>());
    }

    // Every entry, in order; the classes, sorted.
    static QList<ScreenEntry> entries();
    static QStringList classNames();

    // The entries that list a page code, in order.
    static QList<ScreenEntry> entriesForPageCode(int code);
    // The screen a page code opens now: the first of its entries whose conditions hold,
    // made; null when none holds.
    static Screen makeForPageCode(int code);
    // How a screen is shown when a page code opens it (Push for a class with no entry).
    static ScreenPresentation presentationOf(const ui::ViewController& screen);

    // ---- links between groups ----
    // A group offers a view or service of its own under its key:
    //   ScreenCatalogue::offer(links::shareText, [](const QString& text) { ... });
    template <typename Signature>
    static void offer(const LinkKey<Signature>& key, std::type_identity_t<std::function<Signature>> fn)
    {
        offerAny(QString::fromLatin1(key.name()), std::any(std::move(fn)));
    }
    // What is offered under a key now (empty when nothing is).
    template <typename Signature>
    static std::function<Signature> linked(const LinkKey<Signature>& key)
    {
        const std::optional<std::any> offered = offeredAny(QString::fromLatin1(key.name()));
        const auto* fn = offered ? std::any_cast<std::function<Signature>>(&*offered) : nullptr;
        return fn ? *fn : std::function<Signature>();
    }
    // Calls what is offered under a key now. Without an offer nothing happens, and a key that
    // answers gives its type's empty value (false, null, an empty text or map):
    //   ScreenCatalogue::call(shell::selectTab, 2);
    template <typename R, typename... Args>
    static R call(const LinkKey<R(Args...)>& key, std::type_identity_t<Args>... args)
    {
        const std::function<R(Args...)> fn = linked(key);
        if constexpr (std::is_void_v<R>) {
            if (fn)
                fn(std::forward<Args>(args)...);
        } else {
            return fn ? fn(std::forward<Args>(args)...) : R();
        }
    }
    // Takes back what was offered under a key.
    template <typename Signature>
    static void withdraw(const LinkKey<Signature>& key)
    {
        offerAny(QString::fromLatin1(key.name()), std::nullopt);
    }
    // A screen of another group by its key: whether one is offered; a new one (null while none
    // is, and a line in the log).
    static bool has(const ScreenKey& key);
    static Screen make(const ScreenKey& key);

    // The link keys declared in this program (name and signature), and those offered, sorted.
    struct DeclaredKey {
        QString name;
        QString signature;
        OfferedBy offeredBy = OfferedBy::Group;
    };
    static QList<DeclaredKey> declaredKeys();
    static QStringList offeredNames();

    // No entries and no offers (tests).
    static void clear();

private:
    static void removeEntry(std::type_index type);
    static std::optional<ScreenEntry> entryOf(std::type_index type);
    static Screen makeOf(std::type_index type, const QString& className);
    static void offerAny(const QString& name, std::optional<std::any> fn);
    static std::optional<std::any> offeredAny(const QString& name);
};

// The screen groups, each adding its entries and links in its catalogue file
// src/screens/<group>/<Group>Screens.cpp (defined by the screens library). The program adds
// them all once, before the launch.
void registerCallingScreens();    // dial pad, call log, call starter and call screen, contacts
void registerAccountScreens();    // login, registration, password, phone binding, personal centre
void registerRechargeScreens();   // recharge list, pay types, balance, tariffs, dial assistant
void registerPromotionScreens();  // ads, sign-in, invitations, share service, messages
void registerMoreScreens();       // More tab, settings, help, about, feedback
inline void registerScreens()
{
    registerCallingScreens();
    registerAccountScreens();
    registerRechargeScreens();
    registerPromotionScreens();
    registerMoreScreens();
}
