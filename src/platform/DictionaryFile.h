#pragma once

#include <QString>
#include <QVariantMap>

// A dictionary kept whole in one owner-only binary property-list file, the way the
// settings and credential stores keep theirs. A file that cannot be read as a dictionary
// is moved aside on opening, never replaced by the next write, so that what it holds can
// still be recovered by hand.
namespace DictionaryFile {

struct Opened {
    QVariantMap values;   // empty when there was no file or it was unreadable
    QString setAsideTo;   // where an unreadable file went
    // Set when an unreadable file could not be moved aside: the file must not be written.
    QString refusal;
};

// Reads `path`, first removing temporary files of writers killed before their rename.
Opened open(const QString& path);

// Replaces the file with `values` atomically; false (and `error`) when they are no
// property-list values or could not be made durable (`code`: the system's error number, 0
// when the values were at fault).
bool write(const QString& path, const QVariantMap& values, QString* error, int* code = nullptr);

} // namespace DictionaryFile
