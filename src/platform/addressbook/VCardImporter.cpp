/*
 * Reads vCard text into persons and adds them to an address book. Bytes pass through LogicalLines,
 * which joins continued lines, then parseLine(), which splits off name and parameters, then
 * readProperty(), which decodes the value into the current CardReading. When a card ends,
 * finished() settles what depends on several lines, such as names and custom labels. parse()
 * touches no address book; importFile() queues its cards and their groups on the handle and saves
 * them together.
 */
#include "platform/addressbook/VCardImporter.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <iconv.h>

namespace {

// One logical line taken apart. The value stays raw bytes because its encoding and character set
// are known only from the parameters; decodeText() or photoBytes() interprets it later.
struct Property {
    QByteArray group;
    QByteArray name;                          // upper case
    QHash<QByteArray, QList<QByteArray>> params;  // upper-case names; bare 2.1 params under "TYPE"
    QByteArray rawValue;
};

// Physical lines to logical lines, one at a time: a line that starts with a space or a
// tab continues the one before; a quoted-printable value ending in "=" continues on the
// next line. Each byte is looked at a bounded number of times, however long the value.
class LogicalLines {
public:
    explicit LogicalLines(const QByteArray& data) : data_(data) {}

    bool next(QByteArray* line)
    {
        if (pos_ >= data_.size())
            return false;
        *line = physical().toByteArray();
        // Decided once from the first physical line, so the growing value is not searched again
        // for each continuation.
        const bool quotedPrintable = isQuotedPrintable(*line);
        while (pos_ < data_.size()) {
            // Whether a line continues the current one shows only after reading it, so its start
            // is remembered and restored below when it belongs to the next logical line.
            const qsizetype mark = pos_;
            const QByteArrayView more = physical();
            if (!more.isEmpty() && (more[0] == ' ' || more[0] == '\t')) {
                line->append(more.sliced(1));
            } else if (quotedPrintable && line->endsWith('=')) {
                // The final "=" is a soft line break and not part of the value: "AB=" followed by
                // "CD" becomes "ABCD". physical() has already removed a "\r", which would
                // otherwise hide the "=".
                line->chop(1);
                line->append(more);
            } else {
                pos_ = mark;
                break;
            }
        }
        return true;
    }

private:
    QByteArrayView physical()
    {
        qsizetype end = data_.indexOf('\n', pos_);
        if (end < 0)
            end = data_.size();
        QByteArrayView line(data_.constData() + pos_, end - pos_);
        // Without a final newline this leaves pos_ at size() + 1, which is why next() tests for
        // the end with ">=".
        pos_ = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }
    // Judged by the name and parameters, before the value.
    static bool isQuotedPrintable(const QByteArray& line)
    {
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView head = colon < 0 ? QByteArrayView(line) : QByteArrayView(line).first(colon);
        return head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
    }

    // Held by reference, so the caller's array must outlive this reader.
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// Splits a line into group, name, parameters and raw value. "item1.TEL;type=cell:123" gives group
// "ITEM1", name "TEL", params["TYPE"] = {"CELL"} and rawValue "123". Upper-casing everything but
// the value lets later code compare exactly.
bool parseLine(const QByteArray& line, Property& out)
{
    // The value starts at the first ":" outside a quoted parameter value.
    bool quoted = false;
    int colon = -1;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Rejects a line without a separating colon as well as one with nothing before it.
    if (colon <= 0)
        return false;
    out.rawValue = line.mid(colon + 1);
    QList<QByteArray> parts;
    QByteArray cur;
    quoted = false;
    for (char c : line.left(colon)) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ';' && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    parts.append(cur);
    QByteArray name = parts.takeFirst().trimmed().toUpper();
    const int dot = name.indexOf('.');
    if (dot >= 0) {
        out.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    out.name = name;
    for (const QByteArray& p : parts) {
        const int eq = p.indexOf('=');
        const QByteArray key = eq < 0 ? QByteArray("TYPE") : p.left(eq).trimmed().toUpper();
        const QByteArray values = eq < 0 ? p : p.mid(eq + 1);
        // Quotes are already gone here, so TYPE="home,work" yields the two values HOME and WORK.
        // Repeated parameters add to the same list.
        for (const QByteArray& v : values.split(','))
            if (!v.trimmed().isEmpty())
                out.params[key].append(v.trimmed().toUpper());
    }
    return !out.name.isEmpty();
}

QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        // An escape needs two characters after the "=": "=41" becomes the byte 0x41. An "=" too
        // near the end or not followed by a hex number is copied as it stands.
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(in[i]);
    }
    return out;
}

// Converts text of a character set Qt has no decoder for; false when iconv knows none either
// or the bytes are not valid in it.
bool convertWithIconv(const QByteArray& bytes, const QByteArray& charset, QString* out)
{
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray input = bytes;
    // A UTF-8 character takes at most four bytes, so this leaves room even when each input byte is
    // a character of its own. If space did run out, iconv would report an error and the conversion
    // would return false.
    QByteArray output(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char* o = output.data();
    size_t outLeft = size_t(output.size());
    const size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || inLeft != 0)
        return false;
    // iconv counts outLeft down as it writes. Ten input bytes give a buffer of 44; with 14 left,
    // the text is the first 30 bytes.
    output.truncate(output.size() - qsizetype(outLeft));
    *out = QString::fromUtf8(output);
    return true;
}

// Turns the raw value into text, still with its backslash escapes. Those are removed afterwards by
// components() or unescaped(), because separators can only be told from escaped ones while the
// backslashes are there.
QString decodeText(const Property& p)
{
    QByteArray bytes = p.rawValue;
    const QList<QByteArray> enc = p.params.value("ENCODING");
    // This comes before the character set, which describes the bytes that the quoted-printable
    // text stands for.
    if (enc.contains("QUOTED-PRINTABLE"))
        bytes = decodeQuotedPrintable(bytes);
    const QList<QByteArray> charset = p.params.value("CHARSET");
    if (!charset.isEmpty() && charset.first() != "UTF-8") {
        if (auto decoder = QStringDecoder(charset.first().constData()); decoder.isValid()) {
            QString s = decoder(bytes);
            if (!decoder.hasError())
                return s;
        } else if (QString s; convertWithIconv(bytes, charset.first(), &s)) {
            return s;  // GBK, GB18030, Big5 and the like from older phones
        }
    }
    // Reached when no character set is named, when it is UTF-8, or when the named one failed.
    // Latin-1 maps every byte to a character, so the last resort cannot fail, though it may show
    // wrong letters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

// Splits a structured value at unescaped separators and removes the escapes.
QStringList components(const QString& value, QChar separator)
{
    // The result has at least one element, even for an empty value. Split at ";", the text
    // "a\;b;c" gives "a;b" and "c".
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Taking the next character here keeps an escaped separator from splitting. A lone
        // backslash at the very end has nothing to escape and is kept.
        if (c == '\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            cur.append(n == 'n' || n == 'N' ? QChar('\n') : n);
        } else if (c == separator) {
            out.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    out.append(cur);
    return out;
}

// Reuses the escape handling of components() with NUL as separator, so ordinary text is not split;
// a NUL in the text is dropped by the join.
QString unescaped(const QString& value) { return components(value, QChar(0)).join(QString()); }

// The type must be given in upper case, as parseLine() stores parameter values that way.
bool hasType(const Property& p, const char* type) { return p.params.value("TYPE").contains(type); }

// Picks one label where a number may carry several types, so the order of the tests decides. Fax
// comes first, or a work fax would be labelled a plain work number; CELL with WORK gives mobile
// because the device kinds precede the places.
QString phoneLabel(const Property& p)
{
    const bool fax = hasType(p, "FAX");
    if (fax && hasType(p, "WORK"))
        return AddressBookLabel::kWorkFax;
    if (fax && hasType(p, "HOME"))
        return AddressBookLabel::kHomeFax;
    if (fax)
        return AddressBookLabel::kOtherFax;
    if (hasType(p, "IPHONE"))
        return AddressBookLabel::kIPhone;
    if (hasType(p, "CELL") || hasType(p, "MOBILE"))
        return AddressBookLabel::kMobile;
    if (hasType(p, "MAIN"))
        return AddressBookLabel::kMain;
    if (hasType(p, "PAGER"))
        return AddressBookLabel::kPager;
    if (hasType(p, "WORK"))
        return AddressBookLabel::kWork;
    if (hasType(p, "HOME"))
        return AddressBookLabel::kHome;
    return AddressBookLabel::kOther;
}

QString placeLabel(const Property& p)
{
    if (hasType(p, "WORK"))
        return AddressBookLabel::kWork;
    if (hasType(p, "HOME"))
        return AddressBookLabel::kHome;
    return AddressBookLabel::kOther;
}

// Keeps the date alone: "1990-05-17T08:30:00Z" is cut at the "T" and matches the second format.
// Noon UTC is used so that the day stays the same in zones from 12 hours behind UTC to just under
// 12 hours ahead. Other forms give an invalid QDateTime.
QDateTime parseBirthday(const QString& text)
{
    QString t = text.trimmed();
    const qsizetype cut = t.indexOf('T');
    if (cut >= 0)
        t = t.left(cut);
    for (const char* format : {"yyyyMMdd", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return QDateTime(d, QTime(12, 0), Qt::UTC);
    }
    return {};
}

// Works on the raw bytes, since image data must not go through text decoding. Base64 is recognised
// by the ENCODING parameter or by a "data:...;base64," prefix; any other value, such as a web
// address, gives no image.
QByteArray photoBytes(const Property& p)
{
    const QList<QByteArray> enc = p.params.value("ENCODING");
    if (enc.contains("B") || enc.contains("BASE64"))
        return QByteArray::fromBase64(p.rawValue);
    const int comma = p.rawValue.indexOf(',');
    if (p.rawValue.startsWith("data:") && comma > 0 && p.rawValue.left(comma).endsWith(";base64"))
        return QByteArray::fromBase64(p.rawValue.mid(comma + 1));
    return {};
}

// A card as its lines are read.
struct CardReading {
    int number = 0;  // the card's place in the file, from 1
    VCardImporter::Card card;
    QString formattedName;
    bool hasN = false;
    QHash<QByteArray, QString> customLabels;  // "item1" -> the label of its X-ABLABEL
    // Each grouped number with its index in person.phones. An index stays good when the list
    // grows, where a pointer into it might not.
    QList<std::pair<QByteArray, int>> phoneGroups;

    // The card as the file gave it: named by FN when it has no N, its numbers labelled by
    // their groups' X-ABLABELs.
    VCardImporter::Card finished()
    {
        if (!hasN && !formattedName.trimmed().isEmpty())
            card.person.firstName = formattedName.trimmed();
        // Done at the end because a group's label line may come before or after its number. The
        // custom label replaces the one phoneLabel() chose from the types.
        for (const auto& [group, index] : phoneGroups)
            if (customLabels.contains(group))
                card.person.phones[index].label = customLabels.value(group);
        return card;
    }
};

// Takes a property of the card being read; properties not taken are skipped.
void readProperty(const Property& p, CardReading& r, QStringList& warnings)
{
    AddressBookPerson& person = r.card.person;
    if (p.name == "N") {
        // "Doe;Jane" gives last name "Doe" and first name "Jane". QStringList::value() returns an
        // empty string past the end, so short values need no length check.
        const QStringList n = components(decodeText(p), ';');
        person.lastName = n.value(0).trimmed();
        person.firstName = n.value(1).trimmed();
        person.middleName = n.value(2).trimmed();
        // Empty parts become null, the mark of an absent text. An N with three empty parts
        // therefore leaves hasN false, and finished() falls back to FN.
        for (QString* s : {&person.lastName, &person.firstName, &person.middleName})
            if (s->isEmpty())
                *s = QString();
        r.hasN = !person.firstName.isNull() || !person.lastName.isNull() || !person.middleName.isNull();
    } else if (p.name == "FN") {
        r.formattedName = unescaped(decodeText(p));
    } else if (p.name == "NICKNAME") {
        person.nickname = components(decodeText(p), ',').value(0).trimmed();
    } else if (p.name == "ORG") {
        const QStringList org = components(decodeText(p), ';');
        person.organization = org.value(0).trimmed();
        if (org.size() > 1 && !org.value(1).trimmed().isEmpty())
            person.department = org.value(1).trimmed();
    } else if (p.name == "TITLE") {
        person.jobTitle = unescaped(decodeText(p)).trimmed();
    } else if (p.name == "X-PHONETIC-FIRST-NAME") {
        person.firstNamePhonetic = unescaped(decodeText(p)).trimmed();
    } else if (p.name == "X-PHONETIC-MIDDLE-NAME") {
        person.middleNamePhonetic = unescaped(decodeText(p)).trimmed();
    } else if (p.name == "X-PHONETIC-LAST-NAME") {
        person.lastNamePhonetic = unescaped(decodeText(p)).trimmed();
    } else if (p.name == "BDAY") {
        person.birthday = parseBirthday(decodeText(p));
        if (!person.birthday.isValid())
            warnings.append(QStringLiteral("card %1: birthday not understood").arg(r.number));
    } else if (p.name == "TEL") {
        QString number = unescaped(decodeText(p)).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        if (!number.isEmpty()) {
            person.phones.append({phoneLabel(p), number});
            // Recorded right after the append, so the last index is this number's.
            if (!p.group.isEmpty())
                r.phoneGroups.append({p.group, int(person.phones.size() - 1)});
        }
    } else if (p.name == "EMAIL") {
        const QString mail = unescaped(decodeText(p)).trimmed();
        if (!mail.isEmpty())
            person.emails.append({placeLabel(p), mail});
    } else if (p.name == "ADR") {
        // The fields of ADR are positional. The first two, post office box and extended address,
        // are not taken; street starts at index 2.
        const QStringList a = components(decodeText(p), ';');
        AddressBookPerson::PostalAddress address{placeLabel(p), a.value(2).trimmed(), a.value(3).trimmed(),
                                                 a.value(4).trimmed(), a.value(5).trimmed(), a.value(6).trimmed()};
        // An address whose taken fields are all empty is dropped, so ";;;;;;" adds nothing.
        if (!(address.street + address.city + address.state + address.zip + address.country).isEmpty())
            person.addresses.append(address);
    } else if (p.name == "PHOTO") {
        person.imageData = photoBytes(p);
    } else if (p.name == "CATEGORIES") {
        // Duplicates are left out after trimming, so importFile() queues a person's membership in
        // a category once.
        for (const QString& c : components(decodeText(p), ','))
            if (!c.trimmed().isEmpty() && !r.card.categories.contains(c.trimmed()))
                r.card.categories.append(c.trimmed());
    } else if (p.name == "X-ABLABEL" && !p.group.isEmpty()) {
        // In "_$!<Work>!$_" the markers take four characters at each end: 12 - 8 = 4 leaves
        // "Work", lower-cased to match the AddressBookLabel constant "work". A label of the user's
        // own keeps its case.
        QString label = unescaped(decodeText(p)).trimmed();
        // Standard labels travel as "_$!<Work>!$_"; keep the inner word.
        if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
            label = label.mid(4, label.size() - 8).toLower();
        if (!label.isEmpty())
            r.customLabels.insert(p.group, label);
    }
}

} // namespace

VCardImporter::Result VCardImporter::parse(const QByteArray& data)
{
    Result result;
    LogicalLines lines(data);
    bool inCard = false;
    // Counts the cards nested inside the current one, so that an inner END:VCARD does not close
    // the outer card.
    int depth = 0;
    int cardNumber = 0;
    CardReading reading;
    for (QByteArray line; lines.next(&line);) {
        if (line.trimmed().isEmpty())
            continue;
        Property p;
        if (!parseLine(line, p)) {
            if (inCard)
                result.warnings.append(QStringLiteral("card %1: unreadable line skipped").arg(cardNumber));
            continue;
        }
        const QByteArray value = p.rawValue.trimmed().toUpper();
        if (p.name == "BEGIN" && value == "VCARD") {
            if (inCard) {
                ++depth;  // an embedded card (AGENT) is skipped with its owner's line
                continue;
            }
            // Tested before the count goes up, so exactly kMaxCards cards are accepted. The next
            // BEGIN discards those already read and returns an error in place of a partial list.
            if (cardNumber == kMaxCards) {
                result.cards.clear();
                result.error = QStringLiteral("more than %1 contacts").arg(kMaxCards);
                return result;
            }
            inCard = true;
            ++cardNumber;
            reading = CardReading{};
            reading.number = cardNumber;
            continue;
        }
        if (!inCard)
            continue;
        if (p.name == "END" && value == "VCARD") {
            if (depth > 0) {
                --depth;
                continue;
            }
            result.cards.append(reading.finished());
            inCard = false;
            continue;
        }
        // Properties of a nested card are passed over; otherwise its name would overwrite the
        // owner's.
        if (depth == 0)
            readProperty(p, reading, result.warnings);
    }
    // A card still open at the end of the data may be incomplete, so it is reported and not added
    // to the result.
    if (inCard)
        result.warnings.append(QStringLiteral("card %1: no END:VCARD, card skipped").arg(cardNumber));
    return result;
}

// Returns the number of cards imported, or -1 with the reason in `error`. The save covers
// everything waiting in the handle, so changes queued before this call are saved along with the
// import.
int VCardImporter::importFile(const QString& path, AddressBook& book, QString* error, QStringList* warnings)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return -1;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Checked before readAll(), so an oversized file is not loaded into memory. The shift by 20
    // turns bytes into megabytes for the message.
    if (file.size() > kMaxFileSize)
        return fail(QStringLiteral("%1 is larger than %2 MB; nothing was imported").arg(path).arg(kMaxFileSize >> 20));
    Result parsed = parse(file.readAll());
    // Handed over before the checks below, so the caller gets the warnings even when the import
    // then fails.
    if (warnings)
        *warnings = parsed.warnings;
    if (!parsed.error.isEmpty())
        return fail(QStringLiteral("%1 holds %2; nothing was imported").arg(path, parsed.error));
    if (parsed.cards.isEmpty())
        return fail(QStringLiteral("%1 holds no vCard").arg(path));

    // Lets categories join existing groups of exactly the same name. If two groups share a name,
    // the later one in the list is used.
    QHash<QString, int> groupIds;
    for (const AddressBookGroup& g : book.copyArrayOfAllGroups())
        groupIds.insert(g.name, g.recordID);
    for (Card& card : parsed.cards) {
        // addRecord() sets the record id in the card's own person, and the memberships below need
        // that id; hence the non-const loop variable.
        if (!book.addRecord(card.person)) {
            book.revert();
            return fail(book.lastError());
        }
        for (const QString& category : card.categories) {
            int gid = groupIds.value(category, -1);
            if (gid < 0) {
                // The new id is remembered at once, as reads do not show queued groups: the next
                // card with this category must find it here to avoid a second group of that name.
                gid = book.addGroup(category);
                groupIds.insert(category, gid);
            }
            book.addGroupMember(gid, card.person.recordID);
        }
    }
    QString why;
    if (!book.save(&why))
        return fail(why);
    return int(parsed.cards.size());
}
