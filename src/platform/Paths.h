#pragma once

#include <QString>

// The client's folders under the XDG base directories, each ending in "/pavo".
// They are created (owner-only) on first use.
namespace Paths {
QString configDir();  // $XDG_CONFIG_HOME/pavo: the settings store and credentials
QString dataDir();    // $XDG_DATA_HOME/pavo: databases, per-account folders, downloads
QString cacheDir();   // $XDG_CACHE_HOME/pavo: caches ("ContactHead" and the like)

// Makes `path` a folder readable by its owner only (and the folders missing on its way);
// true when it exists afterwards. Else false and, in `why`, the first folder the system
// refused and its reason ("/x/y: Permission denied").
bool ensurePrivateDir(const QString& path, QString* why = nullptr);
} // namespace Paths
