#pragma once

#include "core/SettingKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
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

// A custom view class that a screen's layout names, with its factory.
struct CustomView {
    QString name;
    std::function<QWidget*()> make;
};
template <typename View>
CustomView customView(const char* name)
{
    return CustomView{QString::fromLatin1(name), [] { return static_cast<QWidget*>(new View); }};
}

// One screen of the client: everything the shell needs to know of it.
struct ScreenEntry {
    using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

    QString className{};                // the screen's class, also its layout's name
    QList<int> pageCodes{};             // the page codes that open it; none when only its group or a link does
    ScreenPresentation presentation = ScreenPresentation::Push;
    QList<ScreenCondition> conditions{};  // all must hold for a page code to open it
    Factory factory{};                  // null: not built yet
    QList<CustomView> customViews{};    // registered with the layout loader when the entry is added

    bool built() const { return bool(factory); }
    bool conditionsHold() const;
};

// The client's screens, one entry each, and the links between screen groups. Each group
// adds its entries in one place (src/screens/<group>/<Group>Screens.cpp, called by the
// program at start-up); the page router, the tab bar's and login's registry
// (PavoScreenRegistry) and the links read them. The shell never includes a screen.
//
//   ScreenCatalogue::add({
//       .className = QStringLiteral("QueryBalanceViewController"),
//       .pageCodes = {504},
//       .conditions = {ScreenCondition::loggedIn()},
//       .factory = [] { return std::make_shared<QueryBalanceViewController>(); },
//   });
//
// Until a group adds its entry, a screen the page table or a link names stands on the "not
// built yet" list below, with its page codes, presentation and conditions: its codes open
// nothing (and say so in the log). Building the screen moves its line from that list into
// the group's file, with a factory. A test holds every page code of the packaged page
// table and every name a link asks for to one of the two. Main thread only.
class ScreenCatalogue {
public:
    using Screen = std::shared_ptr<ui::ViewController>;

    ScreenCatalogue() = delete;

    // Adds an entry (replacing the entry of the same class, keeping its place); its custom
    // views join the layout loader.
    static void add(ScreenEntry entry);
    static void add(const QList<ScreenEntry>& entries);
    // Forgets a class's factory (its entry stays, not built).
    static void remove(const QString& className);

    // The entry of a class, built or not.
    static std::optional<ScreenEntry> entry(const QString& className);
    // Whether the class has been built (added with a factory).
    static bool has(const QString& className);
    // The classes with a factory, sorted.
    static QStringList builtClasses();
    // Every entry, the not-built-yet ones included, in order.
    static QList<ScreenEntry> entries();
    // A new screen of the class (or the one instance of a screen that lives for the
    // process), or null (and a line in the log) when the class is not built.
    static Screen make(const QString& className);

    // The entries that list a page code, in order.
    static QList<ScreenEntry> entriesForPageCode(int code);
    // The screen a page code opens now: the first of its entries whose conditions hold,
    // made; null when none holds or that one is not built yet.
    static Screen makeForPageCode(int code);
    // How a class is shown when a page code opens it (Push for a class it does not know).
    static ScreenPresentation presentationOf(const QString& className);

    // The screens the page table or a link names that no group has built yet: their page
    // codes, presentation and conditions, no factory. The catalogue starts from them.
    static const QList<ScreenEntry>& notBuiltYet();
    // The names of views and services other groups ask for that no group offers yet.
    static const QStringList& linksNotBuiltYet();

    // ---- links between groups ----
    // A group offers a view or service of its own under a name, typed by its signature:
    //   ScreenCatalogue::offer<void(const QString&)>("ShareText", [](const QString& text) { ... });
    template <typename Signature>
    static void offer(const QString& name, std::function<Signature> fn)
    {
        offerAny(name, typeid(Signature).name(), std::any(std::move(fn)));
    }
    // Another group asks for it into a slot of its own that lives for the process (its links
    // struct): filled now when offered, else when the offer comes; empty until then (the
    // asker does without). A slot of the wrong signature stays empty (and says so).
    template <typename Signature>
    static void link(const QString& name, std::function<Signature>& slot)
    {
        askAny(name, typeid(Signature).name(), [&slot, name](const std::any& offered) {
            if (const auto* fn = std::any_cast<std::function<Signature>>(&offered))
                slot = *fn;
            else
                wrongSignature(name);
        });
    }
    // A link to a screen of another group by its class: makes it when asked (null while it
    // is not built).
    static std::function<Screen()> screenLink(const QString& className);

    // Every name a link has asked for (screens and offers), sorted; the offers made.
    static QStringList askedNames();
    static QStringList offeredNames();
    // The signature a name was asked for and offered with ("" when not).
    static QString askedSignature(const QString& name);
    static QString offeredSignature(const QString& name);

    // Back to the not-built-yet entries, no offers and no links (tests).
    static void clear();

private:
    static void offerAny(const QString& name, const char* signature, std::any fn);
    static void askAny(const QString& name, const char* signature, std::function<void(const std::any&)> bind);
    static void wrongSignature(const QString& name);
};
