#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// A keyed archive of one record: a binary property list naming the record's class and
// holding each field under its archive key. Readers ignore keys they do not know and
// leave fields whose keys are missing at their defaults, so archives written by one
// version of the client stay readable by later ones.
namespace KeyedArchive {

constexpr int kVersion = 1;

QByteArray archive(const QString& className, const QVariantMap& fields);

struct Unarchived {
    QString className;
    QVariantMap fields;
    bool ok = false;
};
Unarchived unarchive(const QByteArray& bytes);

// Field readers that tolerate a missing key or a value of another type.
QString text(const QVariantMap& fields, const QString& key);
qint32 int32(const QVariantMap& fields, const QString& key);

} // namespace KeyedArchive
