/*
 * Packs a record's class name and fields into one binary property list and unpacks them again.
 * Class and version sit beside the fields under reserved keys, which are taken out before the
 * fields are handed back.
 */
#include "platform/KeyedArchive.h"

#include "platform/PropertyList.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcArchive, "pavo.archive")

namespace {
const QString kClassKey = QStringLiteral("$class");
const QString kVersionKey = QStringLiteral("$version");
} // namespace

namespace KeyedArchive {

QByteArray archive(const QString& className, const QVariantMap& fields)
{
    QVariantMap root = fields;
    // Inserted after the copy, so a field of the same name is overwritten.
    root.insert(kClassKey, className);
    root.insert(kVersionKey, kVersion);
    QString error;
    const QByteArray bytes = PropertyList::serialize(root, PropertyList::Format::Binary, &error);
    if (bytes.isEmpty())
        qCWarning(lcArchive).noquote() << "a" << className << "record cannot be archived:" << error;
    return bytes;
}

Unarchived unarchive(const QByteArray& bytes)
{
    Unarchived out;
    const QVariant v = PropertyList::parse(bytes);
    // Input that does not parse to a dictionary returns with ok false, as does one naming no
    // class.
    if (v.typeId() != QMetaType::QVariantMap)
        return out;
    QVariantMap root = v.toMap();
    out.className = root.take(kClassKey).toString();
    root.remove(kVersionKey);
    out.fields = root;
    out.ok = !out.className.isEmpty();
    return out;
}

QString text(const QVariantMap& fields, const QString& key)
{
    const QVariant v = fields.value(key);
    return v.isValid() ? v.toString() : QString();
}

qint32 int32(const QVariantMap& fields, const QString& key)
{
    // A missing key reads as 0, and only the low 32 bits are kept: 4294967295 becomes -1.
    return qint32(fields.value(key).toLongLong());
}

} // namespace KeyedArchive
