#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists (XML or binary) as Qt values: text QString, boolean bool, integer qint64,
// real double, data QByteArray, date QDateTime (UTC), array QVariantList, dictionary
// QVariantMap. A property list has no null: null values inside a dictionary are left out,
// inside an array they become the empty text.
namespace PropertyList {

enum class Format { Binary, Xml };

// Parses XML or binary property-list bytes; an invalid QVariant and an error text when
// the bytes are not a property list.
QVariant parse(const QByteArray& bytes, QString* error = nullptr);

// Serialises a value; empty bytes and an error text when the value holds a type that a
// property list cannot carry, or a text (or dictionary key) holding a NUL character.
QByteArray serialize(const QVariant& value, Format format = Format::Binary, QString* error = nullptr);

QVariant readFile(const QString& path, QString* error = nullptr);

// True when a value (recursively) holds only what a property list can carry; else false
// and, when `why` is given, the reason.
bool isPropertyListValue(const QVariant& value, QString* why = nullptr);

} // namespace PropertyList
