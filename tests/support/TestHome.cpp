/*
 * Gives the test process one temporary home, made on the first testHome() call and shared by later
 * ones, and locates helper programs. The call has to come before code that reads these environment
 * variables, since values read earlier stay as they were.
 */
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace pavo::test {

namespace {
std::unique_ptr<QTemporaryDir>& homeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

QString testHome()
{
    auto& dir = homeDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/pavo-test-XXXXXX");
        const QString root = dir->path();
        for (const char* sub : {"config", "data", "cache"})
            QDir(root).mkpath(sub);
        // The final 1 replaces a value inherited from the caller's environment.
        setenv("XDG_CONFIG_HOME", qPrintable(root + "/config"), 1);
        setenv("XDG_DATA_HOME", qPrintable(root + "/data"), 1);
        setenv("XDG_CACHE_HOME", qPrintable(root + "/cache"), 1);
        setenv("HOME", qPrintable(root), 1);
    }
    return dir->path();
}

QString helperProgram(const QString& name)
{
    // With PAVO_TEST_BIN_DIR=/b, "x" becomes "/b/x"; unset, the running program's folder is used.
    const QString bin = qEnvironmentVariable("PAVO_TEST_BIN_DIR", QCoreApplication::applicationDirPath());
    return bin + "/" + name;
}

} // namespace pavo::test
