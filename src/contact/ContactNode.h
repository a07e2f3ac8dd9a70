#pragma once

#include "contact/ContactAddressNode.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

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
    QMap<QString, QString> groupDict() const { return groupDict_; }
    void setGroupDict(const QMap<QString, QString>& v) { groupDict_ = v; }
    QString firstName() const { return firstName_; }
    void setFirstName(const QString& v) { firstName_ = v; }
    QString middleName() const { return middleName_; }
    void setMiddleName(const QString& v) { middleName_ = v; }
    QString lastName() const { return lastName_; }
    void setLastName(const QString& v) { lastName_ = v; }
    QString nickName() const { return nickName_; }
    void setNickName(const QString& v) { nickName_ = v; }
    QString firstPinyin() const { return firstPinyin_; }
    void setFirstPinyin(const QString& v) { firstPinyin_ = v; }
    QString middlepinyin() const { return middlepinyin_; }
    void setMiddlepinyin(const QString& v) { middlepinyin_ = v; }
    QString lastPinyin() const { return lastPinyin_; }
    void setLastPinyin(const QString& v) { lastPinyin_ = v; }
    LabelDict phoneDict() const { return phoneDict_; }
    void setPhoneDict(const LabelDict& v)
    {
        phoneDict_ = v;
        phoneList_.clear();
    }
    LabelDict emailDict() const { return emailDict_; }
    void setEmailDict(const LabelDict& v) { emailDict_ = v; }
    QVariantMap socialDict() const { return socialDict_; }
    void setSocialDict(const QVariantMap& v) { socialDict_ = v; }
    QMap<QString, ContactAddressNode> addressDict() const { return addressDict_; }
    void setAddressDict(const QMap<QString, ContactAddressNode>& v) { addressDict_ = v; }
    QString companyName() const { return companyName_; }
    void setCompanyName(const QString& v) { companyName_ = v; }
    QString departmentName() const { return departmentName_; }
    void setDepartmentName(const QString& v) { departmentName_ = v; }
    QString positionName() const { return positionName_; }
    void setPositionName(const QString& v) { positionName_ = v; }
    int sex() const { return sex_; }
    void setSex(int v) { sex_ = v; }
    QDateTime birthday() const { return birthday_; }
    void setBirthday(const QDateTime& v) { birthday_ = v; }
    QByteArray photoData() const { return photoData_; }
    void setPhotoData(const QByteArray& v) { photoData_ = v; }
    // The number cache: filled by fillPhoneList() (the engine does it before sharing a
    // node), emptied whenever the numbers change.
    QStringList phoneList() const { return phoneList_; }
    void fillPhoneList() { phoneList_ = contactAllPhone(); }

private:
    int contactID_ = kNoContactID;
    QMap<QString, QString> groupDict_;
    QString firstName_ = QStringLiteral("");
    QString middleName_ = QStringLiteral("");
    QString lastName_ = QStringLiteral("");
    QString nickName_ = QStringLiteral("");
    QString firstPinyin_ = QStringLiteral("");
    QString middlepinyin_ = QStringLiteral("");
    QString lastPinyin_ = QStringLiteral("");
    LabelDict phoneDict_;
    LabelDict emailDict_;
    QVariantMap socialDict_;
    QMap<QString, ContactAddressNode> addressDict_;
    QString companyName_ = QStringLiteral("");
    QString departmentName_ = QStringLiteral("");
    QString positionName_ = QStringLiteral("");
    int sex_ = 0;
    QDateTime birthday_;
    QByteArray photoData_;
    QStringList phoneList_;
};

using ContactNodePtr = std::shared_ptr<const ContactNode>;
