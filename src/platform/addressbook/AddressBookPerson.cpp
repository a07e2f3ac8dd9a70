/*
 * Converts a person to the JSON object kept in the store and back. Both directions spell out the
 * same keys, so a key changed in toJson() must change in fromJson() too, or saved values are no
 * longer found. The record id and the image take no part.
 */
#include "platform/addressbook/AddressBookPerson.h"

#include <QJsonArray>

namespace {

void putText(QJsonObject& o, const char* key, const QString& value)
{
    // A null text leaves its key out, and text() turns a missing key back into a null QString. An
    // empty but non-null text is still written.
    if (!value.isNull())
        o.insert(QLatin1String(key), value);
}

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QJsonArray labeled(const QList<AddressBookPerson::LabeledValue>& values)
{
    QJsonArray a;
    for (const auto& v : values)
        a.append(QJsonArray{v.label, v.value});
    return a;
}

QList<AddressBookPerson::LabeledValue> labeledFrom(const QJsonValue& v)
{
    QList<AddressBookPerson::LabeledValue> out;
    // toArray() gives an empty array for a missing or non-array value, so such a list reads as
    // empty.
    for (const QJsonValue& e : v.toArray()) {
        const QJsonArray pair = e.toArray();
        if (pair.size() == 2 && pair[0].isString() && pair[1].isString())
            out.append({pair[0].toString(), pair[1].toString()});
    }
    return out;
}

} // namespace

QJsonObject AddressBookPerson::toJson() const
{
    QJsonObject o;
    putText(o, "first", firstName);
    putText(o, "middle", middleName);
    putText(o, "last", lastName);
    putText(o, "nick", nickname);
    putText(o, "firstPhonetic", firstNamePhonetic);
    putText(o, "middlePhonetic", middleNamePhonetic);
    putText(o, "lastPhonetic", lastNamePhonetic);
    putText(o, "org", organization);
    putText(o, "dept", department);
    putText(o, "title", jobTitle);
    // Milliseconds since the epoch fit a double exactly up to 2^53, so a birthday loses nothing as
    // a JSON number.
    if (birthday.isValid())
        o.insert(QStringLiteral("birthday"), double(birthday.toMSecsSinceEpoch()));
    if (!phones.isEmpty())
        o.insert(QStringLiteral("phones"), labeled(phones));
    if (!emails.isEmpty())
        o.insert(QStringLiteral("emails"), labeled(emails));
    if (!addresses.isEmpty()) {
        QJsonArray a;
        for (const auto& ad : addresses)
            a.append(QJsonArray{ad.label, ad.street, ad.city, ad.state, ad.zip, ad.country});
        o.insert(QStringLiteral("addresses"), a);
    }
    return o;
}

AddressBookPerson AddressBookPerson::fromJson(const QJsonObject& o)
{
    AddressBookPerson p;
    p.firstName = text(o, "first");
    p.middleName = text(o, "middle");
    p.lastName = text(o, "last");
    p.nickname = text(o, "nick");
    p.firstNamePhonetic = text(o, "firstPhonetic");
    p.middleNamePhonetic = text(o, "middlePhonetic");
    p.lastNamePhonetic = text(o, "lastPhonetic");
    p.organization = text(o, "org");
    p.department = text(o, "dept");
    p.jobTitle = text(o, "title");
    const QJsonValue b = o.value(QStringLiteral("birthday"));
    if (b.isDouble())
        p.birthday = QDateTime::fromMSecsSinceEpoch(qint64(b.toDouble()), Qt::UTC);
    p.phones = labeledFrom(o.value(QStringLiteral("phones")));
    p.emails = labeledFrom(o.value(QStringLiteral("emails")));
    for (const QJsonValue& e : o.value(QStringLiteral("addresses")).toArray()) {
        const QJsonArray a = e.toArray();
        // The six elements are positional, in the order toJson() writes them. An entry of another
        // length is dropped, while a non-string element only becomes a null string.
        if (a.size() != 6)
            continue;
        p.addresses.append({a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                            a[5].toString()});
    }
    return p;
}
