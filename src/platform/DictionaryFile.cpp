/*
 * Loads and replaces one QVariantMap as a whole file. A caller checks the refusal from open()
 * before handing a map to write(), which does not look for an earlier failure itself.
 */
#include "platform/DictionaryFile.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QFile>

namespace DictionaryFile {

Opened open(const QString& path)
{
    Opened out;
    AtomicFile::removeStaleTemporaries(path);
    if (!QFile::exists(path))
        return out;
    QString error;
    const QVariant v = PropertyList::readFile(path, &error);
    if (v.typeId() == QMetaType::QVariantMap) {
        out.values = v.toMap();
        return out;
    }
    // With no error from the reader, the value's type is what was wrong.
    if (error.isEmpty())
        error = path + ": not a dictionary";
    out.setAsideTo = AtomicFile::setAside(path, &error);
    if (out.setAsideTo.isNull())
        out.refusal = QString("%1 is unreadable (%2) and could not be moved aside").arg(path, error);
    return out;
}

bool write(const QString& path, const QVariantMap& values, QString* error, int* code)
{
    if (code)
        *code = 0;
    const QByteArray bytes = PropertyList::serialize(values, PropertyList::Format::Binary, error);
    // Empty bytes end the call before the file is touched, leaving the code at 0.
    return !bytes.isEmpty() && AtomicFile::write(path, bytes, error, 0600, code);
}

} // namespace DictionaryFile
