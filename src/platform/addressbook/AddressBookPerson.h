#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// One person of the address book: name parts, organisation, birthday, image and the
// labelled multi-values. Absent texts are null QStrings.
struct AddressBookPerson {
    static constexpr int kInvalidID = -1;

    struct LabeledValue {
        QString label;  // an AddressBookLabel constant or the user's own text
        QString value;
        bool operator==(const LabeledValue&) const = default;
    };
    struct PostalAddress {
        QString label;
        QString street;
        QString city;
        QString state;
        QString zip;
        QString country;
        bool operator==(const PostalAddress&) const = default;
    };

    int recordID = kInvalidID;
    QString firstName;
    QString middleName;
    QString lastName;
    QString nickname;
    QString firstNamePhonetic;
    QString middleNamePhonetic;
    QString lastNamePhonetic;
    QString organization;
    QString department;
    QString jobTitle;
    QDateTime birthday;  // invalid when none
    QByteArray imageData;
    QList<LabeledValue> phones;
    QList<LabeledValue> emails;
    QList<PostalAddress> addresses;

    bool operator==(const AddressBookPerson&) const = default;

    // The stored form of everything but the id and the image.
    QJsonObject toJson() const;
    // Reads the stored form; unknown members and values of the wrong type are ignored.
    static AddressBookPerson fromJson(const QJsonObject& object);
};
