#include "contact/ContactNode.h"

#include "contact/ChineseToPinyin.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "platform/addressbook/AddressBookPerson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using json = nlohmann::ordered_json;

// Number codes in the order of the number list.
const char* const kAllPhoneOrder[] = {"4", "1", "3", "2", "8", "6", "5", "7"};

// Backup document members of the e-mail and number codes, in the order written.
const std::pair<const char*, const char*> kEmailMembers[] = {
    {"emailGeneral", "2"}, {"emailWork", "1"}, {"emailHome", "0"}};
const std::pair<const char*, const char*> kPhoneMembers[] = {
    {"phoneWork", "3"}, {"phoneHome", "2"},  {"phoneGeneral", "8"}, {"faxWork", "6"},        {"faxHome", "5"},
    {"faxGeneral", "7"}, {"mobileWork", "0"}, {"mobileHome", "1"},  {"mobileGeneral", "4"}};

bool isLetterAZ(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

QString upperPinyin(const QString& name) { return ChineseToPinyin::pinyinFromChiniseString(name).toUpper(); }

// Copies an address-book text; an absent one stays absent.
QString copied(const QString& v) { return v; }

QStringList textList(const QVariant& v)
{
    QStringList out;
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return out;
    for (const QVariant& item : v.toList())
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            out.append(item.toString());
    return out;
}

} // namespace

bool ContactNode::containsChineseCharacter(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

QString ContactNode::screenSpecialCharacterFromString(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    static const QString removed = QStringLiteral("!*'();:&=+$,/?%#[]\\\".") + QChar(0x00A0);
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!removed.contains(c))
            out.append(c);
    return out;
}

QString ContactNode::cleanPhoneNumber(const QString& number)
{
    QString cleaned = screenSpecialCharacterFromString(number);
    cleaned.remove(QLatin1Char('-'));
    cleaned.remove(QLatin1Char(' '));
    if (cleaned.isEmpty())
        return cleaned;
    // The "+" of an international number is part of its meaning: "+44 20 ..." must not
    // become the domestic-looking "4420...".
    const QString head = number.trimmed();
    if (head.startsWith(QLatin1Char('+')) || head.startsWith(QChar(0xFF0B)))
        cleaned.prepend(QLatin1Char('+'));
    return cleaned;
}

QString ContactNode::phoneLabelForCode(const QString& code)
{
    static const QStringList labels = {AddressBookLabel::kMobile,  AddressBookLabel::kIPhone,
                                       AddressBookLabel::kHome,    AddressBookLabel::kWork,
                                       AddressBookLabel::kMain,    AddressBookLabel::kHomeFax,
                                       AddressBookLabel::kWorkFax, AddressBookLabel::kOtherFax};
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 0 && n < labels.size() ? labels[n] : AddressBookLabel::kOther;
}

void ContactNode::createContactDataWithPerson(const AddressBookPerson* person)
{
    if (!person)
        return;
    phoneList_.clear();
    contactID_ = person->recordID;
    firstName_ = copied(person->firstName);
    middleName_ = copied(person->middleName);
    lastName_ = copied(person->lastName);
    nickName_ = copied(person->nickname);
    firstPinyin_ = copied(person->firstNamePhonetic);
    middlepinyin_ = copied(person->middleNamePhonetic);
    lastPinyin_ = copied(person->lastNamePhonetic);
    birthday_ = person->birthday;
    companyName_ = copied(person->organization);
    departmentName_ = copied(person->department);
    positionName_ = copied(person->jobTitle);

    for (const auto& mail : person->emails)
        if (!mail.value.isEmpty())
            emailDict_[QStringLiteral("1")].append(mail.value);

    for (const auto& a : person->addresses) {
        ContactAddressNode node;
        node.setCountryName(screenSpecialCharacterFromString(a.country));
        node.setStateName(screenSpecialCharacterFromString(a.state));
        node.setCityName(screenSpecialCharacterFromString(a.city));
        node.setStreetName(screenSpecialCharacterFromString(a.street));
        node.setPostCode(screenSpecialCharacterFromString(a.zip));
        const bool work = AddressBookLabel::localizedLabel(a.label) == QStringLiteral("工作");
        addressDict_.insert(work ? QStringLiteral("1") : QStringLiteral("0"), node);
    }

    for (const auto& phone : person->phones) {
        const QString number = cleanPhoneNumber(phone.value);
        if (number.isEmpty())
            continue;
        const QString text = AddressBookLabel::localizedLabel(phone.label);
        QString code = QStringLiteral("8");
        if (text == QStringLiteral("工作"))
            code = QStringLiteral("3");
        else if (text == QStringLiteral("住宅"))
            code = QStringLiteral("2");
        else if (text == QStringLiteral("住宅传真"))
            code = QStringLiteral("5");
        else if (text == QStringLiteral("工作传真"))
            code = QStringLiteral("6");
        phoneDict_[code].append(number);
    }
}

void ContactNode::insertDataIntoPerson(AddressBookPerson* person) const
{
    if (!person)
        return;
    auto set = [](QString& target, const QString& value) {
        if (!value.isEmpty())
            target = value;
    };
    set(person->firstName, firstName_);
    set(person->lastName, lastName_);
    set(person->middleName, middleName_);
    set(person->nickname, nickName_);
    set(person->organization, companyName_);
    set(person->department, departmentName_);
    set(person->jobTitle, positionName_);
    if (birthday_.isValid())
        person->birthday = birthday_;
    if (!photoData_.isEmpty())
        person->imageData = photoData_;
    if (!phoneDict_.isEmpty()) {
        person->phones.clear();
        for (auto it = phoneDict_.cbegin(); it != phoneDict_.cend(); ++it)
            for (const QString& number : it.value())
                person->phones.append({phoneLabelForCode(it.key()), number});
    }
    if (!addressDict_.isEmpty()) {
        person->addresses.clear();
        for (auto it = addressDict_.cbegin(); it != addressDict_.cend(); ++it) {
            const QString label = it.key() == QStringLiteral("0")   ? AddressBookLabel::kHome
                                  : it.key() == QStringLiteral("1") ? AddressBookLabel::kWork
                                                                    : AddressBookLabel::kOther;
            const ContactAddressNode& a = it.value();
            person->addresses.append({label, a.streetName(), a.cityName(), a.stateName(), a.postCode(),
                                      a.countryName()});
        }
    }
    if (!emailDict_.isEmpty()) {
        person->emails.clear();
        for (auto it = emailDict_.cbegin(); it != emailDict_.cend(); ++it) {
            const QString label = it.key() == QStringLiteral("0")   ? AddressBookLabel::kHome
                                  : it.key() == QStringLiteral("1") ? AddressBookLabel::kWork
                                                                    : AddressBookLabel::kOther;
            for (const QString& mail : it.value())
                person->emails.append({label, mail});
        }
    }
}

QString ContactNode::getContactFullName() const
{
    const QString first = firstName_.isNull() ? QStringLiteral("") : firstName_;
    const QString last = lastName_.isNull() ? QStringLiteral("") : lastName_;
    const bool lastFirst = containsChineseCharacter(first) || containsChineseCharacter(firstPinyin_) ||
                           containsChineseCharacter(last) || containsChineseCharacter(lastPinyin_);
    const QString& a = lastFirst ? last : first;
    const QString& b = lastFirst ? first : last;
    QString name = a;
    if (!name.isEmpty() && !b.isEmpty())
        name += QLatin1Char(' ');
    name += b;
    if (name.isEmpty()) {
        const QStringList phones = contactAllPhone();
        return phones.isEmpty() ? QStringLiteral("") : phones.first();
    }
    return name;
}

QString ContactNode::getContactSortKey() const
{
    const QString name = getContactFullName();
    if (name.isEmpty())
        return QStringLiteral("#");
    const QString pinyin = upperPinyin(name);
    if (!pinyin.isEmpty() && isLetterAZ(pinyin[0]))
        return QString(pinyin[0]);
    return QStringLiteral("#");
}

int ContactNode::compareBynameWithOther(const ContactNode& other) const
{
    const QString nameA = getContactFullName();
    const QString nameB = other.getContactFullName();
    if (nameB.isEmpty())
        return 1;
    if (nameA.isEmpty())
        return -1;
    const QString pa = upperPinyin(nameA);
    const QString pb = upperPinyin(nameB);
    if (pa.isEmpty())
        return 1;
    if (pb.isEmpty())
        return -1;
    if (!isLetterAZ(pb[0]))
        return 1;
    if (isLetterAZ(pa[0])) {
        const int c = QString::compare(pa, pb, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return -1;
}

QStringList ContactNode::contactAllPhone() const
{
    if (!phoneList_.isEmpty())
        return phoneList_;
    QStringList all;
    for (const char* code : kAllPhoneOrder)
        all += phoneDict_.value(QLatin1String(code));
    return all;
}

bool ContactNode::containsPhoneNumber(const QString& number) const
{
    const QString wanted = cleanPhoneNumber(number);
    if (wanted.isEmpty())
        return false;
    for (const QStringList& list : phoneDict_)
        for (const QString& n : list)
            if (cleanPhoneNumber(n) == wanted)
                return true;
    return false;
}

bool ContactNode::isContainsAllPhoneInOthers(const ContactNode& other) const
{
    if (other.phoneDict_.isEmpty() || phoneDict_.size() < other.phoneDict_.size())
        return false;
    QStringList mine;
    for (const QStringList& list : phoneDict_)
        mine += list;
    for (const QStringList& list : other.phoneDict_)
        for (const QString& n : list)
            if (!mine.contains(n))
                return false;
    return true;
}

void ContactNode::megerOtherContactPhones(const ContactNode* other)
{
    if (!other || other->phoneDict_.isEmpty())
        return;
    QStringList held;
    for (const QStringList& list : phoneDict_)
        held += list;
    for (auto it = other->phoneDict_.cbegin(); it != other->phoneDict_.cend(); ++it) {
        QStringList merged = phoneDict_.value(it.key());
        for (const QString& n : it.value()) {
            if (!held.contains(n)) {
                merged.append(n);
                held.append(n);
            }
        }
        phoneDict_.insert(it.key(), merged);
    }
    phoneList_.clear();
}

QString ContactNode::createJsonString() const
{
    if (contactID_ == kNoContactID)
        return QStringLiteral("");
    json o = json::object();
    o["contactid"] = contactID_;
    if (!groupDict_.isEmpty()) {
        json gid = json::array();
        for (const QString& key : groupDict_.keys())
            gid.push_back(key.toLongLong());
        o["gid"] = gid;
    }
    auto text = [&](const char* member, const QString& value) {
        if (!value.isEmpty())
            o[member] = value.toStdString();
    };
    auto list = [&](const char* member, const QStringList& values) {
        json a = json::array();
        for (const QString& v : values)
            if (!v.isEmpty())
                a.push_back(v.toStdString());
        if (!a.empty())
            o[member] = a;
    };
    text("firstname", firstName_);
    text("lastname", lastName_);
    text("nickname", nickName_);
    if (birthday_.isValid())
        o["birthday"] = static_cast<long long>(std::llround(birthday_.toMSecsSinceEpoch() / 1000.0));
    text("company", companyName_);
    text("department", departmentName_);
    text("position", positionName_);
    for (const auto& [member, code] : kEmailMembers)
        list(member, emailDict_.value(QLatin1String(code)));
    for (const auto& [member, code] : kPhoneMembers)
        list(member, phoneDict_.value(QLatin1String(code)));
    return QString::fromStdString(o.dump());
}

void ContactNode::createContactDataWithJsonDict(const QVariantMap& dict)
{
    auto text = [&](const char* member, QString& target) {
        const QVariant v = dict.value(QLatin1String(member));
        if (v.typeId() == QMetaType::QString)
            target = v.toString();
    };
    const QVariant id = dict.value(QStringLiteral("contactid"));
    bool ok = false;
    const qlonglong idValue = id.toLongLong(&ok);
    if (id.isValid() && ok && idValue >= INT_MIN && idValue <= INT_MAX)
        contactID_ = int(idValue);
    text("firstname", firstName_);
    text("lastname", lastName_);
    text("nickname", nickName_);
    text("company", companyName_);
    text("department", departmentName_);
    text("position", positionName_);
    // Any written birthday comes back, also one before 1970 (a negative number).
    const QVariant birth = dict.value(QStringLiteral("birthday"));
    const qlonglong seconds = birth.toLongLong(&ok);
    if (birth.isValid() && birth.typeId() != QMetaType::QString && ok)
        birthday_ = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    for (const auto& [member, code] : kEmailMembers) {
        const QStringList values = textList(dict.value(QLatin1String(member)));
        if (!values.isEmpty())
            emailDict_.insert(QLatin1String(code), values);
    }
    QStringList others;
    for (const auto& [member, code] : kPhoneMembers) {
        if (QLatin1String(code) == QLatin1String("4"))
            continue;
        const QStringList values = textList(dict.value(QLatin1String(member)));
        if (!values.isEmpty()) {
            phoneDict_.insert(QLatin1String(code), values);
            others += values;
        }
    }
    QStringList general;
    for (const QString& n : textList(dict.value(QStringLiteral("mobileGeneral"))))
        if (!general.contains(n) && !others.contains(n))
            general.append(n);
    if (!general.isEmpty())
        phoneDict_.insert(QStringLiteral("4"), general);
    phoneList_.clear();
}
