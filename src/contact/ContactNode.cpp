/*
 * Converts one contact between an address-book person, the backup document's JSON and a compact
 * form in memory. Numbers live in two parallel arrays, with those under longer codes in the shared
 * Extra part; phoneDict() rebuilds a map by code from them and setPhoneDict() splits such a map
 * again, so loading, merging and JSON reading each build a whole map and hand it over at the end.
 * The rarer fields go through mutableExtra(), which copies the part before a write when another
 * node shares it. Sort key and comparison both start from the display name and its upper-case
 * pinyin.
 */
#include "contact/ContactNode.h"

#include "contact/ChineseToPinyin.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "platform/addressbook/AddressBookPerson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>

namespace {

using json = nlohmann::ordered_json;

// Number codes in the order of the number list.
const char* const kAllPhoneOrder[] = {"4", "1", "3", "2", "8", "6", "5", "7"};

// Backup document members of the e-mail and number codes, in the order written.
const std::pair<const char*, const char*> kEmailMembers[] = {
    {"emailGeneral", "2"}, {"emailWork", "1"}, {"emailHome", "0"}};
// Covers the codes "0" to "8"; numbers under another code stay out of the backup document.
const std::pair<const char*, const char*> kPhoneMembers[] = {
    {"phoneWork", "3"}, {"phoneHome", "2"},  {"phoneGeneral", "8"}, {"faxWork", "6"},        {"faxHome", "5"},
    {"faxGeneral", "7"}, {"mobileWork", "0"}, {"mobileHome", "1"},  {"mobileGeneral", "4"}};

// Tests upper case only, because the callers pass text that upperPinyin() has already raised.
bool isLetterAZ(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

QString upperPinyin(const QString& name) { return ChineseToPinyin::pinyinFromChiniseString(name).toUpper(); }

// Copies an address-book text into storage of the node's own, so that the store's copy
// of the persons goes whole when the load lets it go; an absent one stays absent.
QString copied(const QString& v) { return v.isEmpty() ? v : QString(v.constData(), v.size()); }

// Keeps the non-empty strings of a list, so ["a", 5, ""] gives ["a"]. A bare string or a missing
// value gives an empty list, which the JSON reader takes as nothing to change.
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

// Checks UTF-16 units one by one against the single range U+4E00 to U+9FFF; characters stored as
// surrogate pairs fall outside it and do not count.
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
    // The ordinary space and "-" are not in the set, so streets and cities keep them and
    // cleanPhoneNumber() has to drop them itself. The "+" is in it, which is why that method puts
    // it back.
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
    // "+44 (20) 123-456" loses its plus and brackets here, then "-" and the spaces, which leaves
    // "4420123456"; the look at the untouched input below makes it "+4420123456".
    QString cleaned = screenSpecialCharacterFromString(number);
    cleaned.remove(QLatin1Char('-'));
    cleaned.remove(QLatin1Char(' '));
    // Returning before the plus is restored keeps a text of mere punctuation, such as "+", from
    // becoming a lone "+".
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
    // The position in the list is the code: "5" gives the home fax label. "8" lies just past the
    // eight entries and so gets kOther, as does text that is not a number.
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
    contactID_ = person->recordID;
    firstName_ = copied(person->firstName);
    setMiddleName(copied(person->middleName));
    lastName_ = copied(person->lastName);
    setNickName(copied(person->nickname));
    setFirstPinyin(copied(person->firstNamePhonetic));
    setMiddlepinyin(copied(person->middleNamePhonetic));
    setLastPinyin(copied(person->lastNamePhonetic));
    setBirthday(person->birthday);
    setCompanyName(copied(person->organization));
    setDepartmentName(copied(person->department));
    setPositionName(copied(person->jobTitle));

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
        // The dictionary holds one address for each key, so of several work addresses the last one
        // stays; the same goes for "0", which takes every other label.
        const bool work = AddressBookLabel::localizedLabel(a.label) == QStringLiteral("工作");
        mutableExtra().addressDict.insert(work ? QStringLiteral("1") : QStringLiteral("0"), node);
    }

    // Collected in full first, because setPhoneDict() replaces all numbers of the node rather than
    // adding to them.
    LabelDict phones;
    for (const auto& phone : person->phones) {
        QString number = cleanPhoneNumber(phone.value);
        number.squeeze();  // held for as long as the contact is loaded
        if (number.isEmpty())
            continue;
        const QString text = AddressBookLabel::localizedLabel(phone.label);
        // Any label text other than the four below stays under "8", which phoneLabelForCode()
        // turns into the "other" label when the contact is written back.
        QString code = QStringLiteral("8");
        if (text == QStringLiteral("工作"))
            code = QStringLiteral("3");
        else if (text == QStringLiteral("住宅"))
            code = QStringLiteral("2");
        else if (text == QStringLiteral("住宅传真"))
            code = QStringLiteral("5");
        else if (text == QStringLiteral("工作传真"))
            code = QStringLiteral("6");
        phones[code].append(number);
    }
    setPhoneDict(phones);
}

void ContactNode::insertDataIntoPerson(AddressBookPerson* person) const
{
    if (!person)
        return;
    // An empty field leaves the person's value alone, so writing a node back can fill or change a
    // field but not clear it.
    auto set = [](QString& target, const QString& value) {
        if (!value.isEmpty())
            target = value;
    };
    set(person->firstName, firstName_);
    set(person->lastName, lastName_);
    const Extra& x = extra();
    set(person->middleName, x.middleName);
    set(person->nickname, x.nickName);
    set(person->organization, x.companyName);
    set(person->department, x.departmentName);
    set(person->jobTitle, x.positionName);
    if (x.birthday.isValid())
        person->birthday = x.birthday;
    if (!x.photoData.isEmpty())
        person->imageData = x.photoData;
    // The person's numbers are replaced as a whole, not merged, and only if the node has some.
    // They come out in the map's key order, "0" first, not in the order of contactAllPhone().
    if (const LabelDict phones = phoneDict(); !phones.isEmpty()) {
        person->phones.clear();
        for (auto it = phones.cbegin(); it != phones.cend(); ++it)
            for (const QString& number : it.value())
                person->phones.append({phoneLabelForCode(it.key()), number});
    }
    if (!x.addressDict.isEmpty()) {
        person->addresses.clear();
        for (auto it = x.addressDict.cbegin(); it != x.addressDict.cend(); ++it) {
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
    // One Han character in either name or its pinyin puts the last name first: "三" and "张" give "张
    // 三", while "Ann" and "Lee" give "Ann Lee".
    const bool lastFirst = containsChineseCharacter(first) || containsChineseCharacter(extra().firstPinyin) ||
                           containsChineseCharacter(last) || containsChineseCharacter(extra().lastPinyin);
    const QString& a = lastFirst ? last : first;
    const QString& b = lastFirst ? first : last;
    QString name = a;
    // One space between the parts whenever both are there, Han names included ("张 三").
    if (!name.isEmpty() && !b.isEmpty())
        name += QLatin1Char(' ');
    name += b;
    // A nameless contact is shown by its first listed number. Code "0" is not among the listed
    // ones, so a contact with such numbers alone still gets an empty name.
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
    // The first letter of the pinyin is the index key: "ZHANG SAN" files under "Z", and pinyin
    // that starts with a digit files under "#".
    const QString pinyin = upperPinyin(name);
    if (!pinyin.isEmpty() && isLetterAZ(pinyin[0]))
        return QString(pinyin[0]);
    return QStringLiteral("#");
}

// The resulting order is: empty names, then pinyin that starts with something other than A to Z,
// then the letters by character code, and last the names without any pinyin. 0 comes only from two
// equal pinyin texts that start with a letter.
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

const ContactNode::Extra& ContactNode::extra() const
{
    // One empty part serves all nodes that have none, so readers get a valid reference without an
    // allocation.
    static const Extra none;
    return extra_ ? *extra_ : none;
}

ContactNode::Extra& ContactNode::mutableExtra()
{
    // Copies of a node share the part, so a write must first make it this node's own, or it would
    // change the others too. Do not keep the returned reference across a copy of the node, for the
    // same reason.
    if (!extra_)
        extra_ = std::make_shared<Extra>();
    else if (extra_.use_count() > 1)
        extra_ = std::make_shared<Extra>(*extra_);
    return *extra_;
}

ContactNode::LabelDict ContactNode::phoneDict() const
{
    // Numbers keep their order within a code: a, b, c with the codes "442" give "4" with a, b and
    // "2" with c. The map is built anew on each call, so callers that need it twice hold on to it.
    LabelDict dict = extra().otherPhones;
    for (qsizetype i = 0; i < numbers_.size(); ++i)
        dict[QString(QLatin1Char(numberCodes_.at(i)))].append(numbers_.at(i));
    return dict;
}

// Sorts the codes into three groups: the listed ones in list order, other single ASCII characters,
// and the rest for otherPhones. {"0": x, "2": y, "4": z} is kept as z, y, x with the codes "420".
// contactAllPhone() relies on the listed ones coming first.
void ContactNode::setPhoneDict(const LabelDict& v)
{
    numbers_.clear();
    numberCodes_.clear();
    LabelDict other;
    // Both arrays grow together, so numberCodes_[i] is the code of numbers_[i]. A code with an
    // empty list leaves no trace here and is gone from the next phoneDict().
    auto keep = [&](const QString& code, const QStringList& numbers) {
        for (const QString& n : numbers) {
            numbers_.append(n);
            numberCodes_.append(char(code.at(0).unicode()));
        }
    };
    for (const char* code : kAllPhoneOrder)
        if (auto it = v.constFind(QLatin1String(code)); it != v.constEnd())
            keep(it.key(), it.value());
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        const bool listed = std::any_of(std::begin(kAllPhoneOrder), std::end(kAllPhoneOrder),
                                        [&](const char* code) { return it.key() == QLatin1String(code); });
        if (listed)
            continue;
        // Only such a code fits the one byte numberCodes_ has for it; an empty key goes with the
        // longer ones.
        if (it.key().size() == 1 && it.key().at(0).unicode() < 0x80)
            keep(it.key(), it.value());
        else
            other.insert(it.key(), it.value());
    }
    numbers_.squeeze();
    numberCodes_.squeeze();
    // An existing part is written even when the map is empty, otherwise long codes from an earlier
    // call would come back through phoneDict().
    if (extra_ || !other.isEmpty())
        setExtra(&Extra::otherPhones, other);
}

QStringList ContactNode::contactAllPhone() const
{
    // Those of the listed codes come first, so they are a prefix of the numbers.
    qsizetype listed = 0;
    // The characters must be the same set as kAllPhoneOrder. With the codes "420" the count stops
    // at 2, and the number under "0" is left out.
    while (listed < numberCodes_.size() && std::strchr("41328657", numberCodes_.at(listed)))
        ++listed;
    return listed == numbers_.size() ? numbers_ : numbers_.mid(0, listed);
}

bool ContactNode::containsPhoneNumber(const QString& number) const
{
    // Both sides are cleaned, since setPhoneDict() and the JSON reader store numbers as they are
    // given. "020-12 34" therefore finds "0201234".
    const QString wanted = cleanPhoneNumber(number);
    if (wanted.isEmpty())
        return false;
    for (const QStringList& list : phoneDict())
        for (const QString& n : list)
            if (cleanPhoneNumber(n) == wanted)
                return true;
    return false;
}

bool ContactNode::isContainsAllPhoneInOthers(const ContactNode& other) const
{
    const LabelDict own = phoneDict(), theirs = other.phoneDict();
    // The sizes count codes, not numbers: this node needs at least as many codes as the other
    // before its numbers are compared at all.
    if (theirs.isEmpty() || own.size() < theirs.size())
        return false;
    // From here the code no longer matters, only the exact text of the number; nothing is cleaned.
    QStringList mine;
    for (const QStringList& list : own)
        mine += list;
    for (const QStringList& list : theirs)
        for (const QString& n : list)
            if (!mine.contains(n))
                return false;
    return true;
}

void ContactNode::megerOtherContactPhones(const ContactNode* other)
{
    const LabelDict theirs = other ? other->phoneDict() : LabelDict();
    if (theirs.isEmpty())
        return;
    LabelDict own = phoneDict();
    // Holds the numbers of every code, so one already kept under a different code is not added
    // again: own {"4": a} with their {"2": a, b} gives {"2": b, "4": a}. Added numbers join it,
    // which also drops repeats within the other contact.
    QStringList held;
    for (const QStringList& list : own)
        held += list;
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        QStringList merged = own.value(it.key());
        for (const QString& n : it.value()) {
            if (!held.contains(n)) {
                merged.append(n);
                held.append(n);
            }
        }
        own.insert(it.key(), merged);
    }
    setPhoneDict(own);
}

QString ContactNode::createJsonString() const
{
    if (contactID_ == kNoContactID)
        return QStringLiteral("");
    // The ordered JSON type keeps members in the order they are set below. Middle name, addresses
    // and photo are not written.
    json o = json::object();
    o["contactid"] = contactID_;
    const Extra& x = extra();
    if (!x.groupDict.isEmpty()) {
        json gid = json::array();
        for (const QString& key : x.groupDict.keys())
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
    text("nickname", x.nickName);
    // Rounds to whole seconds, halves away from zero: 1500 ms gives 2 and -1500 ms gives -2.
    if (x.birthday.isValid())
        o["birthday"] = static_cast<long long>(std::llround(x.birthday.toMSecsSinceEpoch() / 1000.0));
    text("company", x.companyName);
    text("department", x.departmentName);
    text("position", x.positionName);
    for (const auto& [member, code] : kEmailMembers)
        list(member, emailDict_.value(QLatin1String(code)));
    const LabelDict phones = phoneDict();
    for (const auto& [member, code] : kPhoneMembers)
        list(member, phones.value(QLatin1String(code)));
    return QString::fromStdString(o.dump());
}

// Works as an overlay: a missing or empty list and a missing text leave what the node already
// holds, while a list that is present replaces that code's list.
void ContactNode::createContactDataWithJsonDict(const QVariantMap& dict)
{
    auto text = [&](const char* member, const std::function<void(const QString&)>& set) {
        const QVariant v = dict.value(QLatin1String(member));
        if (v.typeId() == QMetaType::QString)
            set(v.toString());
    };
    const QVariant id = dict.value(QStringLiteral("contactid"));
    bool ok = false;
    const qlonglong idValue = id.toLongLong(&ok);
    // The range is tested before the cast, as a larger id would be cut to a different one; the
    // node then keeps its present id. Decimal text is accepted too.
    if (id.isValid() && ok && idValue >= INT_MIN && idValue <= INT_MAX)
        contactID_ = int(idValue);
    text("firstname", [this](const QString& v) { setFirstName(v); });
    text("lastname", [this](const QString& v) { setLastName(v); });
    text("nickname", [this](const QString& v) { setNickName(v); });
    text("company", [this](const QString& v) { setCompanyName(v); });
    text("department", [this](const QString& v) { setDepartmentName(v); });
    text("position", [this](const QString& v) { setPositionName(v); });
    // Any written birthday comes back, also one before 1970 (a negative number).
    const QVariant birth = dict.value(QStringLiteral("birthday"));
    const qlonglong seconds = birth.toLongLong(&ok);
    if (birth.isValid() && birth.typeId() != QMetaType::QString && ok)
        setBirthday(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    for (const auto& [member, code] : kEmailMembers) {
        const QStringList values = textList(dict.value(QLatin1String(member)));
        if (!values.isEmpty())
            emailDict_.insert(QLatin1String(code), values);
    }
    LabelDict phones = phoneDict();
    QStringList others;
    for (const auto& [member, code] : kPhoneMembers) {
        // Code "4" waits until the other members are read, because it takes only numbers that none
        // of them has.
        if (QLatin1String(code) == QLatin1String("4"))
            continue;
        const QStringList values = textList(dict.value(QLatin1String(member)));
        if (!values.isEmpty()) {
            phones.insert(QLatin1String(code), values);
            others += values;
        }
    }
    QStringList general;
    // With a under phoneWork, a mobileGeneral of a, b, b leaves only b for code "4". If nothing is
    // left, the node's present "4" list stays.
    for (const QString& n : textList(dict.value(QStringLiteral("mobileGeneral"))))
        if (!general.contains(n) && !others.contains(n))
            general.append(n);
    if (!general.isEmpty())
        phones.insert(QStringLiteral("4"), general);
    setPhoneDict(phones);
}
