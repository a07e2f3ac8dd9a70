#pragma once

#include <QByteArray>
#include <QString>

// Durable, atomic replacement of a whole file: the bytes go to a temporary file beside
// it, are flushed to the disk, and the temporary file is renamed over the target, so a
// crash or kill at any moment leaves either the old or the new content, never a mix.
namespace AtomicFile {
// Writes `bytes` to `path` with the given permissions (owner-only by default).
// On failure returns false and, when `error` is given, says why; `code` gets the system's
// error number (ENOSPC for a full disk, EROFS for a read-only one...).
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr, int mode = 0600,
           int* code = nullptr);

// Removes the temporary files that writers killed before their rename left beside `path`.
void removeStaleTemporaries(const QString& path);

// Moves a file that cannot be read out of the way, to "<path>.unreadable-<seconds>" (a
// number added when that name is taken), so that the next write cannot replace what may
// still be recovered by hand. The new path, or a null text (and `error`) when it stays.
QString setAside(const QString& path, QString* error = nullptr);
} // namespace AtomicFile
