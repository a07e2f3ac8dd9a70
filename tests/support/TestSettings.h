#pragma once

#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pavo::test {

// Installs as the standard store the settings and credentials a test keeps as files in
// `folder` (settings.plist, cred.plist), read afresh as a new process would find them.
inline std::shared_ptr<SettingsStore> useSettingsIn(const QString& folder)
{
    // The store before, let go first: what it still had on its way to the disk is there
    // when the new one reads the files.
    SettingsStore::setStandard(nullptr);
    const QDir dir(folder);
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.plist")),
                                                 CredentialStore::createFileStore(dir.filePath(QStringLiteral("cred.plist"))));
    SettingsStore::setStandard(store);
    return store;
}

// Stores a setting in the standard store, as start-up or an earlier run left it.
inline void seed(const QString& key, const QString& value) { SettingsStore::standard().setValue(key, value); }

// Lets go of the standard store a test installed.
inline void dropSettings() { SettingsStore::setStandard(nullptr); }

// A test with a settings store of its own in a temporary folder (`dir`), let go at its end.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useSettingsIn(dir.path());
    }
    void TearDown() override { dropSettings(); }
    QTemporaryDir dir;
};

} // namespace pavo::test
