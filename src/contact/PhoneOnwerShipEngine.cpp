/*
 * Loads a binary region file into memory and tells which place a phone number belongs to. The
 * bytes are checked and decoded by parse, and finishLoad publishes the result under the lock
 * before raising the finished flag that lookups test first. A lookup holds its own reference to
 * the tables, so a reload can replace them meanwhile. Chinese mobile numbers are found by their
 * first seven digits, landlines by area code and foreign numbers by country code. Calls that start
 * or await a load must not run concurrently, since the lock does not cover the loader thread
 * object.
 */
#include "PhoneOnwerShipEngine.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <new>

namespace {

const QString kChinesePrefix = QStringLiteral("0086");

// A bounds-checked little-endian reader over the file's bytes.
class Reader {
public:
    // Keeps only a pointer into the array, which must outlive the reader and stay unmodified.
    explicit Reader(const QByteArray& bytes) : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(size_t(bytes.size())) {}
    // The position has already moved when the value is fetched, hence the step back; when too few
    // bytes are left, the target keeps its old value.
    bool u8(quint8* v) { return take(1) && (*v = m_data[m_pos - 1], true); }
    bool u16(quint16* v) { return take(2) && (*v = qFromLittleEndian<quint16>(m_data + m_pos - 2), true); }
    bool u32(quint32* v) { return take(4) && (*v = qFromLittleEndian<quint32>(m_data + m_pos - 4), true); }
    bool bytes(size_t n, const uchar** p) { return take(n) && (*p = m_data + m_pos - n, true); }
    size_t pos() const { return m_pos; }
    size_t size() const { return m_size; }

private:
    bool take(size_t n)
    {
        // The position never passes the size, so this subtraction cannot wrap, whereas adding n to
        // the position could overflow.
        if (n > m_size - m_pos)
            return false;
        m_pos += n;
        return true;
    }
    const uchar* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads one list from the reader's current position: a 16-bit count, then per area a 16-bit code,
// an 8-bit name length in bytes and the UTF-16 name. On failure the output may already hold the
// areas read so far.
bool readAreas(Reader& r, QList<PhoneOnwerShipEngine::Area>* out, const char* kind, QString* error)
{
    quint16 count = 0;
    if (!r.u16(&count)) {
        *error = QString("region file truncated: no %1 area count at byte %2").arg(kind).arg(r.pos());
        return false;
    }
    // Each area takes at least its code and its name length.
    if (quint64(count) * 3 > quint64(r.size() - r.pos())) {
        *error = QString("region file truncated: %1 %2 areas do not fit in the %3 bytes left")
                     .arg(count).arg(kind).arg(r.size() - r.pos());
        return false;
    }
    out->reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        PhoneOnwerShipEngine::Area area;
        quint8 length = 0;
        const uchar* name = nullptr;
        if (!r.u16(&area.aAttribution) || !r.u8(&length) || !r.bytes(length, &name)) {
            *error = QString("region file truncated: %1 area %2 of %3 ends past byte %4")
                         .arg(kind).arg(i).arg(count).arg(r.size());
            return false;
        }
        if (length % 2) {
            *error = QString("region file malformed: %1 area %2 has a name of odd byte length %3").arg(kind).arg(i).arg(length);
            return false;
        }
        // A fresh decoder per name keeps a detected byte order or a half-read character from
        // carrying over into the next one.
        QStringDecoder decode(QStringDecoder::Utf16);
        area.strCity = decode(QByteArrayView(name, length));
        out->append(area);
    }
    return true;
}

// Sections are separate runs of the file: one that shares bytes with another would make
// the file stand for far more records than it holds (every header may name the same
// block), and loading them would take memory the file size never suggested.
bool disjoint(const QList<PhoneOnwerShipEngine::PhoneAreaSection>& sections, QString* error)
{
    // Indexes are sorted instead of the sections, so the list keeps its file order and the message
    // can name the original positions. Empty sections occupy no bytes and are left out.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (sections[i].lengthInt > 0)
            order.append(i);
    std::stable_sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return sections[a].startInt < sections[b].startInt; });
    // With the starts in order, comparing neighbours is enough. A section at 100 with 30 bytes
    // ends at 130: a next start of 120 is refused, 130 merely touches and passes.
    for (qsizetype k = 1; k < order.size(); ++k) {
        const auto& before = sections[order[k - 1]];
        const auto& after = sections[order[k]];
        if (quint64(before.startInt) + before.lengthInt > after.startInt) {
            *error = QString("region file malformed: sections %1 (prefix %2) and %3 (prefix %4) overlap at byte %5")
                         .arg(order[k - 1]).arg(before.phoneAreaInt).arg(order[k]).arg(after.phoneAreaInt)
                         .arg(after.startInt);
            return false;
        }
    }
    return true;
}

// Accepts ASCII digits only and refuses empty text, so callers can convert the result with toInt
// without checking for failure.
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

PhoneOnwerShipEngine::PhoneOnwerShipEngine() = default;

// Destroying a joinable std::thread ends the process, and the loader still writes to this object's
// members, so the load is awaited here.
PhoneOnwerShipEngine::~PhoneOnwerShipEngine()
{
    if (m_loader.joinable())
        m_loader.join();
}

// Fills a local Data and moves it out only at the end, so a failed parse leaves the caller's
// object untouched. A null output just checks the bytes; a null error is allowed too.
bool PhoneOnwerShipEngine::parse(const QByteArray& bytes, Data* out, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    Data data;
    Reader r(bytes);
    quint16 sections = 0;
    if (!r.u16(&sections)) {
        *error = QString("region file truncated: %1 bytes, no section count").arg(bytes.size());
        return false;
    }
    // The count was read, so there are at least 2 bytes and the subtraction cannot wrap. A header
    // takes 2 + 4 + 4 bytes: three sections need a file of at least 32.
    if (quint64(sections) * 10 > quint64(bytes.size()) - 2) {
        *error = QString("region file truncated: %1 section headers do not fit in %2 bytes").arg(sections).arg(bytes.size());
        return false;
    }
    data.phoneAreaList.reserve(sections);
    for (quint16 i = 0; i < sections; ++i) {
        PhoneAreaSection s;
        if (!r.u16(&s.phoneAreaInt) || !r.u32(&s.startInt) || !r.u32(&s.lengthInt)) {
            *error = QString("region file truncated: section header %1 of %2 ends past byte %3").arg(i).arg(sections).arg(bytes.size());
            return false;
        }
        // The sum is taken in 64 bits: start 4294967295 with length 3 would wrap to 2 in 32 bits
        // and pass the check.
        if (quint64(s.startInt) + s.lengthInt > quint64(bytes.size())) {
            *error = QString("region file malformed: section %1 (prefix %2) claims bytes %3..%4 of a %5-byte file")
                         .arg(i).arg(s.phoneAreaInt).arg(s.startInt).arg(quint64(s.startInt) + s.lengthInt).arg(bytes.size());
            return false;
        }
        if (s.lengthInt % 3) {
            *error = QString("region file malformed: section %1 (prefix %2) has %3 bytes, not whole 3-byte records")
                         .arg(i).arg(s.phoneAreaInt).arg(s.lengthInt);
            return false;
        }
        data.phoneAreaList.append(s);
    }
    // Must come before the records are unpacked, because only separate sections keep their total
    // within the file's size.
    if (!disjoint(data.phoneAreaList, error))
        return false;
    // Both lists follow the headers directly, so the reader's position and this order of calls
    // decide which list is which.
    if (!readAreas(r, &data.chineseArealList, "Chinese", error) || !readAreas(r, &data.interArealList, "foreign", error))
        return false;
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    data.recordSectionList.reserve(data.phoneAreaList.size());
    for (qsizetype i = 0; i < data.phoneAreaList.size(); ++i) {
        const PhoneAreaSection& s = data.phoneAreaList[i];
        QList<Record> records;
        records.reserve(s.lengthInt / 3);
        for (quint32 at = 0; at < s.lengthInt; at += 3) {
            const uchar* p = raw + s.startInt + at;
            // The 24-bit little-endian value holds the number suffix in its upper 14 bits and the
            // area index in its lower 10. Bytes 05 04 00 give 1029, which is suffix 1 and area 5.
            const quint32 v = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16);
            const Record rec{quint16(v >> 10), quint16(v & 0x3FF)};
            // The binary search relies on ascending suffixes; a repeated suffix is refused as
            // well.
            if (!records.isEmpty() && rec.aPhone <= records.last().aPhone) {
                *error = QString("region file malformed: section %1 (prefix %2) records are not in ascending order at %3")
                             .arg(i).arg(s.phoneAreaInt).arg(rec.aPhone);
                return false;
            }
            records.append(rec);
        }
        // Appended even when empty, since binarySearch uses one index for both section lists.
        data.recordSectionList.append(std::move(records));
    }
    if (out)
        *out = std::move(data);
    error->clear();
    return true;
}

// Waits for a load still running, drops the old tables and returns while the new file is read in
// the background. Lookups find nothing until that load succeeds.
void PhoneOnwerShipEngine::loadDataWithFilePath(const QString& path)
{
    if (m_loader.joinable())
        m_loader.join();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_data.reset();
        m_lastError.clear();
    }
    m_bLoadDataFinished = false;
    m_bLoadDataing = true;
    m_loader = std::thread(&PhoneOnwerShipEngine::loadThread, this, path);
}

void PhoneOnwerShipEngine::waitUntilLoaded()
{
    if (m_loader.joinable())
        m_loader.join();
}

void PhoneOnwerShipEngine::loadThread(QString path)
{
    m_bLoadDataFinished = false;
    m_bLoadDataing = true;
    QString error;
    std::shared_ptr<Data> data;
    try {
        data = std::make_shared<Data>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QString("region file %1 cannot be read: %2").arg(path, file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty())
                error = QString("region file %1 is empty").arg(path);
            else if (!parse(bytes, data.get(), &error))
                error = QString("%1 (%2)").arg(error, path);
        }
    } catch (const std::bad_alloc&) {
        // Nothing may leave this thread: an exception here would end the process.
        data.reset();
        error = QString("region file %1 needs more memory than there is").arg(path);
    }
    finishLoad(std::move(data), error);
}

// Both ways of loading end here. The error text alone decides the outcome: when it is not empty,
// the passed data is discarded and the finished flag stays down.
void PhoneOnwerShipEngine::finishLoad(std::shared_ptr<const Data> data, const QString& error)
{
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastError = error;
        m_data = error.isEmpty() ? std::move(data) : nullptr;
    }
    m_bLoadDataing = false;
    // Raised last: readers see either nothing or the complete data.
    m_bLoadDataFinished = error.isEmpty();
}

// Parses on the calling thread. The old tables stay stored meanwhile, but the lowered flag hides
// them, and a failure replaces them with nothing.
bool PhoneOnwerShipEngine::loadDataWithBytes(const QByteArray& bytes)
{
    if (m_loader.joinable())
        m_loader.join();
    m_bLoadDataFinished = false;
    m_bLoadDataing = true;
    std::shared_ptr<Data> data;
    QString error;
    try {
        data = std::make_shared<Data>();
        // The result can be ignored because parse sets the error text on each failure and clears
        // it on success.
        parse(bytes, data.get(), &error);
    } catch (const std::bad_alloc&) {
        data.reset();
        error = QString("region data of %1 bytes needs more memory than there is").arg(bytes.size());
    }
    finishLoad(std::move(data), error);
    return error.isEmpty();
}

QString PhoneOnwerShipEngine::lastError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastError;
}

// Returns shared ownership, so the tables stay alive for the caller even if a reload drops them
// from the engine.
std::shared_ptr<const PhoneOnwerShipEngine::Data> PhoneOnwerShipEngine::data() const
{
    if (!m_bLoadDataFinished)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data;
}

int PhoneOnwerShipEngine::binarySearch(int number) const
{
    const auto d = data();
    return d ? binarySearch(*d, number) : -1;
}

// Takes the first seven digits of a mobile number and returns an index into the Chinese areas, or
// -1. For 1380013 the prefix is 138 and the suffix 13. A record covers the suffixes up to the next
// one: with records at 0 and 10, suffix 9 uses the first and 13 the second.
int PhoneOnwerShipEngine::binarySearch(const Data& d, int number) const
{
    if (d.phoneAreaList.isEmpty() || number < 0)
        return -1;
    const int prefix = number / 10000;
    const int suffix = number % 10000;
    for (qsizetype i = 0; i < d.phoneAreaList.size(); ++i) {
        if (d.phoneAreaList[i].phoneAreaInt != prefix)
            continue;
        const QList<Record>& records = d.recordSectionList[i];
        // The record at the suffix, or else the one with the largest suffix below it.
        auto it = std::upper_bound(records.begin(), records.end(), suffix,
                                   [](int s, const Record& r) { return s < int(r.aPhone); });
        // Reached when the section is empty or its first record lies above the suffix.
        if (it == records.begin())
            return -1;
        return (it - 1)->aArea;
    }
    return -1;
}

// Drops pluses and leading zeros, so "0044207" with a count of 2 gives "44". The result is shorter
// than the count when too few characters remain.
QString PhoneOnwerShipEngine::getInterSubNumber(const QString& number, int count)
{
    QString s = number;
    s.remove(QLatin1Char('+'));
    qsizetype zeros = 0;
    while (zeros < s.size() && s.at(zeros) == QLatin1Char('0'))
        ++zeros;
    s.remove(0, zeros);
    return s.left(count);
}

// Only a leading "0086" selects the Chinese branch, so the number must already be in the "00"
// form. The flag affects just the wording: a city alone, or one marked as being in China.
QString PhoneOnwerShipEngine::getPhoneOnwerShipWithNumber(const QString& number, bool isChineseNumber) const
{
    const auto d = data();
    if (number.isEmpty() || !d || number.size() < 6)
        return QString("");
    if (number.startsWith(kChinesePrefix)) {
        const QString n = number.mid(kChinesePrefix.size());
        if (n.size() < 6)
            return QString("");
        QString city;
        if (n.size() == 11 && n.at(0) == QLatin1Char('1')) {
            const QStringView seven = QStringView(n).left(7);
            if (!allDigits(seven))
                return QString("");
            const int area = binarySearch(*d, seven.toInt());
            // The index comes from 10 bits of the file and parse does not compare it with the
            // number of areas, so the bound is checked here.
            if (area < 0 || area >= d->chineseArealList.size())
                return QString("");
            city = d->chineseArealList[area].strCity;
        } else {
            // A landline needs its leading 0 followed by an area code; a local number without one
            // names no region.
            if (n.at(0) != QLatin1Char('0') || n.at(1) == QLatin1Char('0'))
                return QString("");
            qsizetype found = -1;
            // The shorter code wins. "01012345678" matches at "10", while "075512345678" tries
            // "75" and, if no area has it, goes on to "755".
            for (int digits : {2, 3}) {
                const QStringView code = QStringView(n).mid(1, digits);
                if (code.size() != digits || !allDigits(code))
                    break;
                const int value = code.toInt();
                for (qsizetype i = 0; i < d->chineseArealList.size(); ++i) {
                    if (d->chineseArealList[i].aAttribution == value) {
                        found = i;
                        break;
                    }
                }
                if (found >= 0)
                    break;
            }
            if (found < 0)
                return QString("");
            const auto& areas = d->chineseArealList;
            // When the next entry has the same code, the answer is that entry's name up to its
            // first space, so "广东 深圳" would give "广东".
            if (found + 1 < areas.size() && areas[found + 1].aAttribution == areas[found].aAttribution) {
                const QString& next = areas[found + 1].strCity;
                const qsizetype space = next.indexOf(QLatin1Char(' '));
                city = space < 0 ? next : next.left(space);
            } else {
                city = areas[found].strCity;
            }
        }
        return isChineseNumber ? city : QString("中国(%1)").arg(city);
    }

    // Tries the shortest country code first: "0085212345678" is looked up as 8, 85, 852 and 8521,
    // and the first listed code ends the search.
    for (int n = 1; n <= 4; ++n) {
        const QString sub = getInterSubNumber(number, n);
        if (!allDigits(sub))
            continue;
        const int code = sub.toInt();
        for (const Area& area : d->interArealList) {
            if (area.aAttribution != code)
                continue;
            // Spaces go first, then everything from the first ASCII or full-width bracket on, so
            // "美国 (夏威夷)" becomes "美国".
            QString name = area.strCity;
            name.remove(QLatin1Char(' '));
            name = name.left(name.indexOf(QLatin1Char('(')) < 0 ? name.size() : name.indexOf(QLatin1Char('(')));
            name = name.left(name.indexOf(QChar(0xFF08)) < 0 ? name.size() : name.indexOf(QChar(0xFF08)));
            return name;
        }
    }
    // These fixed names apply only when the foreign list had no match for the first one to four
    // digits.
    const QString three = getInterSubNumber(number, 3);
    if (three == QLatin1String("852"))
        return isChineseNumber ? QString("香港") : QString("中国 香港");
    if (three == QLatin1String("853"))
        return isChineseNumber ? QString("澳门") : QString("中国 澳门");
    if (three == QLatin1String("886"))
        return isChineseNumber ? QString("台湾") : QString("中国 台湾");
    return QString("");
}

// Goes from the number to its city name and back to the code of the first area with exactly that
// name. The flag must be true, because the other wording wraps the city in "中国(...)" and would not
// equal the plain name.
QString PhoneOnwerShipEngine::getCityCode(const QString& number, bool isChineseNumber) const
{
    if (!isChineseNumber)
        return QString("");
    const auto d = data();
    if (!d)
        return QString("");
    const QString city = getPhoneOnwerShipWithNumber(number, isChineseNumber);
    if (city.isEmpty())
        return QString("");
    for (const Area& area : d->chineseArealList) {
        if (area.strCity == city)  // code 0: a place the file knows no area code for
            return area.aAttribution ? QString::number(area.aAttribution) : QString("");
    }
    return QString("");
}
