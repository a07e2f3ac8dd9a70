#pragma once

#include "platform/KeyedArchive.h"

#include <QList>
#include <QVariant>
#include <QVariantList>

#include <memory>

// Server lists kept in the settings store: an array with one keyed archive per record.
// T provides `static constexpr const char* kClassName`, `QVariantMap encode() const` and
// `void decode(const QVariantMap&)`.
namespace ArchivedList {

template <typename T>
QByteArray archive(const T& record)
{
    return KeyedArchive::archive(T::kClassName, record.encode());
}

// Null when the data is not an archive of T.
template <typename T>
std::shared_ptr<T> unarchive(const QByteArray& data)
{
    const KeyedArchive::Unarchived u = KeyedArchive::unarchive(data);
    if (!u.ok || u.className != QLatin1String(T::kClassName))
        return nullptr;
    auto record = std::make_shared<T>();
    record->decode(u.fields);
    return record;
}

template <typename T>
QVariantList archiveAll(const QList<std::shared_ptr<T>>& records)
{
    QVariantList out;
    for (const auto& r : records) {
        if (r)
            out.append(archive(*r));
    }
    return out;
}

// Elements that are not archives of T are skipped.
template <typename T>
QList<std::shared_ptr<T>> unarchiveAll(const QVariant& stored)
{
    QList<std::shared_ptr<T>> out;
    for (const QVariant& v : stored.toList()) {
        if (v.typeId() != QMetaType::QByteArray)
            continue;
        if (auto r = unarchive<T>(v.toByteArray()))
            out.append(r);
    }
    return out;
}

} // namespace ArchivedList
