#pragma once

#include <QByteArray>
#include <QString>

// Durable, atomic replacement of a whole file: the bytes go to a temporary file beside
// it, are flushed to the disk, and the temporary file is renamed over the target, so a
// crash or kill at any moment leaves either the old or the new content, never a mix.
namespace AtomicFile {
// Writes `bytes` to `path` with the given permissions (owner-only by default).
// On failure returns false and, when `error` is given, says why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr, int mode = 0600);
} // namespace AtomicFile
