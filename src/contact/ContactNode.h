#pragma once

#include "contact/ContactAddressNode.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <type_traits>

struct AddressBookPerson;

// The client's copy of one address-book contact. Numbers, e-mail and postal addresses
// are grouped by label code, the decimal texts "0" to "8" (see phoneLabelForCode).
//
// The contact engine shares loaded nodes between threads as std::shared_ptr<const
// ContactNode>; every const member is safe to call concurrently.
class ContactNode {
public:
    static constexpr int kNoContactID = -999;
    using LabelDict = QMap<QString, QStringList>;

    ContactNode() = default;

    // Fills the node from an address-book person; nothing for no person.
    void createContactDataWithPerson(const AddressBookPerson* person);
    // Writes the non-empty fields into a person; the caller adds and saves it.
    void insertDataIntoPerson(AddressBookPerson* person) const;

    QString getContactFullName() const;
    QString getContactSortKey() const;
    // -1 when this node comes before `other`, 1 after, 0 the same.
    int compareBynameWithOther(const ContactNode& other) const;

    static bool containsChineseCharacter(const QString& text);
    static QString screenSpecialCharacterFromString(const QString& text);
    // A number as the node keeps it: cleaned, without "-" and spaces, and with a leading
    // "+" kept, so that an international number keeps its meaning.
    static QString cleanPhoneNumber(const QString& number);
    // The address-book label a number code is written back with.
    static QString phoneLabelForCode(const QString& code);

    // Numbers under the codes "4", "1", "3", "2", "8", "6", "5", "7", in that order.
    QStringList contactAllPhone() const;
    bool containsPhoneNumber(const QString& number) const;
    bool isContainsAllPhoneInOthers(const ContactNode& other) const;
    void megerOtherContactPhones(const ContactNode* other);

    // The backup document's object of this contact (JSON text), empty for -999.
    QString createJsonString() const;
    // Reads one object of the backup document; values of the wrong type are ignored.
    void createContactDataWithJsonDict(const QVariantMap& dict);

    int contactID() const { return contactID_; }
    void setContactID(int v) { contactID_ = v; }
    QMap<QString, QString> groupDict() const { return extra().groupDict; }
    void setGroupDict(const QMap<QString, QString>& v) { setExtra(&Extra::groupDict, v); }
    QString firstName() const { return firstName_; }
    void setFirstName(const QString& v) { firstName_ = v; }
    QString middleName() const { return extra().middleName; }
    void setMiddleName(const QString& v) { setExtra(&Extra::middleName, v); }
    QString lastName() const { return lastName_; }
    void setLastName(const QString& v) { lastName_ = v; }
    QString nickName() const { return extra().nickName; }
    void setNickName(const QString& v) { setExtra(&Extra::nickName, v); }
    QString firstPinyin() const { return extra().firstPinyin; }
    void setFirstPinyin(const QString& v) { setExtra(&Extra::firstPinyin, v); }
    QString middlepinyin() const { return extra().middlepinyin; }
    void setMiddlepinyin(const QString& v) { setExtra(&Extra::middlepinyin, v); }
    QString lastPinyin() const { return extra().lastPinyin; }
    void setLastPinyin(const QString& v) { setExtra(&Extra::lastPinyin, v); }
    LabelDict phoneDict() const;
    void setPhoneDict(const LabelDict& v);
    LabelDict emailDict() const { return emailDict_; }
    void setEmailDict(const LabelDict& v) { emailDict_ = v; }
    QVariantMap socialDict() const { return extra().socialDict; }
    void setSocialDict(const QVariantMap& v) { setExtra(&Extra::socialDict, v); }
    QMap<QString, ContactAddressNode> addressDict() const { return extra().addressDict; }
    void setAddressDict(const QMap<QString, ContactAddressNode>& v) { setExtra(&Extra::addressDict, v); }
    QString companyName() const { return extra().companyName; }
    void setCompanyName(const QString& v) { setExtra(&Extra::companyName, v); }
    QString departmentName() const { return extra().departmentName; }
    void setDepartmentName(const QString& v) { setExtra(&Extra::departmentName, v); }
    QString positionName() const { return extra().positionName; }
    void setPositionName(const QString& v) { setExtra(&Extra::positionName, v); }
    int sex() const { return extra().sex; }
    void setSex(int v) { setExtra(&Extra::sex, v); }
    QDateTime birthday() const { return extra().birthday; }
    void setBirthday(const QDateTime& v) { setExtra(&Extra::birthday, v); }
    QByteArray photoData() const { return extra().photoData; }
    void setPhotoData(const QByteArray& v) { setExtra(&Extra::photoData, v); }
    // The numbers in the order of contactAllPhone(), as they are kept: reading them costs
    // nothing.
    QStringList phoneList() const { return contactAllPhone(); }

private:
    // What most contacts lack, kept apart so that a contact of a name and a few numbers
    // stays small (the engine holds a node for each of up to 50,000 contacts): made on the
    // first write of a value, shared by copies until one of them writes. An absent part
    // reads as its empty values.
    struct Extra {
        QMap<QString, QString> groupDict;
        QString middleName = QStringLiteral("");
        QString nickName = QStringLiteral("");
        QString firstPinyin = QStringLiteral("");
        QString middlepinyin = QStringLiteral("");
        QString lastPinyin = QStringLiteral("");
        QVariantMap socialDict;
        QMap<QString, ContactAddressNode> addressDict;
        QString companyName = QStringLiteral("");
        QString departmentName = QStringLiteral("");
        QString positionName = QStringLiteral("");
        int sex = 0;
        QDateTime birthday;
        QByteArray photoData;
        LabelDict otherPhones;  // numbers under codes of more than one character
    };
    const Extra& extra() const;
    Extra& mutableExtra();
    // Writes one part; an empty value where there is no part yet changes nothing.
    template <typename T>
    void setExtra(T Extra::*field, const T& value)
    {
        if (!extra_ && isEmptyValue(value))
            return;
        mutableExtra().*field = value;
    }
    template <typename T>
    static bool isEmptyValue(const T& v)
    {
        if constexpr (std::is_same_v<T, int>)
            return v == 0;
        else if constexpr (std::is_same_v<T, QDateTime>)
            return !v.isValid();
        else
            return v.isEmpty();
    }

    int contactID_ = kNoContactID;
    QString firstName_ = QStringLiteral("");
    QString lastName_ = QStringLiteral("");
    // The numbers, those of the number list's codes first in its order, each with its
    // one-character code: two small arrays where a map of lists would take several
    // allocations a contact.
    QStringList numbers_;
    QByteArray numberCodes_;
    LabelDict emailDict_;
    std::shared_ptr<Extra> extra_;
};

using ContactNodePtr = std::shared_ptr<const ContactNode>;
