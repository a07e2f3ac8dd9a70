#pragma once
// What the benchmarks that run the client's screens in a process of their own share: a home
// of the run's own, the settings store in it, and virtual time (the tests' own).

#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/VirtualTime.h"
#include "ui/Animator.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace bench {

// The run's own folders for the settings, data and caches, and no display unless one is
// named; called before the application starts.
inline void useTheRunsFolders(const QTemporaryDir& home)
{
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The settings store, and the credentials beside it, in the run's home.
inline void useTheRunsSettings(const QTemporaryDir& home)
{
    SettingsStore::setStandard(std::make_shared<SettingsStore>(
        home.filePath("settings.plist"), CredentialStore::createFileStore(home.filePath("credentials.plist"))));
}

// Time that moves only when the benchmark moves it, installed while this lives, and no
// animations.
class VirtualTime : public pavo::test::VirtualTime {
public:
    VirtualTime() { ui::Animator::setAnimationsEnabled(false); }
};

} // namespace bench
