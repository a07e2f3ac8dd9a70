/*
 * Converts between property lists and QVariant trees with libplist, from memory or from a file.
 * Reading parses the bytes into a node tree and copies it by recursion in toVariant(); writing
 * builds a node tree in fromVariant() and prints it as binary or XML. Both directions are all or
 * nothing: one value that cannot be converted fails the whole tree. storable() repeats the checks
 * of fromVariant() without building nodes, so the two must be changed together.
 */
#include "platform/PropertyList.h"
#include "platform/VariantTypes.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

// Seconds between the Unix epoch and the property-list epoch, 2001-01-01T00:00:00Z.
constexpr qint64 kPlistEpoch = 978307200;

// plist_t is itself a void pointer, hence the unique_ptr to void. Freeing the root frees the whole
// tree under it.
struct PlistDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QVariant toVariant(plist_t node, int depth)
{
    // An invalid QVariant is the failure signal throughout, here for a missing node or for nesting
    // beyond 64, which also bounds the recursion.
    if (!node || depth > 64)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Undoes the cast in fromVariant(): -1 is stored as 18446744073709551615 and becomes -1
        // again here.
        return qint64(v);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        QString text = QString::fromUtf8(s ? s : "");
        // libplist hands out a malloc'ed copy that the caller has to free; the same holds for
        // data, dictionary keys and the iterator.
        std::free(s);
        return text;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray bytes(d, qsizetype(len));
        std::free(d);
        return bytes;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist counts seconds from 2001, so sec 1 and usec 500000 give 978307201500 ms since
        // 1970.
        return QDateTime::fromMSecsSinceEpoch((kPlistEpoch + sec) * 1000 + usec / 1000, QTimeZone::utc());
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            QVariant v = toVariant(plist_array_get_item(node, i), depth + 1);
            // Fails the whole list instead of skipping the item, which would shift the indexes of
            // those after it.
            if (!v.isValid())
                return {};
            list.append(v);
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            // A null value marks the end of the dictionary.
            if (!val) {
                std::free(key);
                break;
            }
            QVariant v = toVariant(val, depth + 1);
            const QString k = QString::fromUtf8(key ? key : "");
            std::free(key);
            if (!v.isValid()) {
                std::free(it);
                return {};
            }
            map.insert(k, v);
        }
        std::free(it);
        return map;
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // A UID turns into a plain integer, so writing it back yields an integer node.
        return qint64(v);
    }
    default:
        return {};
    }
}

// libplist takes texts as C strings: one holding a NUL would be cut there without a word,
// so it is refused instead.
constexpr char kNulText[] = "a text holding a NUL character cannot be stored";

plist_t fromVariant(const QVariant& v, int depth, QString* why)
{
    // The result is a new node owned by the caller, or null with the reason in why, which must not
    // be null.
    if (depth > 64) {
        *why = "values nested more than 64 deep cannot be stored";
        return nullptr;
    }
    switch (VariantTypes::storedNumberType(v.typeId())) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool());
    case QMetaType::LongLong:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::ULongLong:
        return plist_new_uint(uint64_t(v.toULongLong()));
    case QMetaType::Double:
        return plist_new_real(v.toDouble());
    case QMetaType::QString: {
        const QString text = v.toString();
        if (text.contains(QChar::Null)) {
            *why = kNulText;
            return nullptr;
        }
        return plist_new_string(text.toUtf8().constData());
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpoch * 1000;
        qint64 sec = ms / 1000, rem = ms % 1000;
        // Division rounds toward zero, but the fraction must not be negative. One millisecond
        // before 2001 gives sec 0 and rem -1, corrected to sec -1 and rem 999.
        if (rem < 0) {
            rem += 1000;
            --sec;
        }
        return plist_new_date(int32_t(sec), int32_t(rem * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t arr = plist_new_array();
        for (const QVariant& item : v.toList()) {
            // A list cannot leave a gap without moving later items, so a null item is stored as an
            // empty text. Null strings and byte arrays go the normal way and come out empty.
            plist_t child = item.isNull() && item.typeId() != QMetaType::QString && item.typeId() != QMetaType::QByteArray
                                ? plist_new_string("")
                                : fromVariant(item, depth + 1, why);
            if (!child) {
                // Also frees the children appended so far.
                plist_free(arr);
                return nullptr;
            }
            // The array now owns the child, so it is not freed separately; the same goes for a
            // dictionary's entries.
            plist_array_append_item(arr, child);
        }
        return arr;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QVariant& item = it.value();
            // An entry without a value is left out together with its key, so it is absent when
            // read back.
            if (!item.isValid() || item.typeId() == QMetaType::Nullptr)
                continue;
            if (it.key().contains(QChar::Null)) {
                *why = kNulText;
                plist_free(dict);
                return nullptr;
            }
            plist_t child = fromVariant(item, depth + 1, why);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        *why = QString("a value of type %1 cannot be stored in a property list").arg(v.typeName());
        return nullptr;
    }
}

// What fromVariant takes, told without building the list: a check on every write of the
// settings, which may hold a text of a megabyte.
bool storable(const QVariant& v, int depth, QString* why)
{
    if (depth > 64) {
        *why = "values nested more than 64 deep cannot be stored";
        return false;
    }
    switch (VariantTypes::storedNumberType(v.typeId())) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    case QMetaType::QString:
        if (v.toString().contains(QChar::Null)) {
            *why = kNulText;
            return false;
        }
        return true;
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        for (const QVariant& item : v.toList()) {
            // fromVariant() stores such an item as an empty text, so it is no obstacle, whatever
            // its type.
            if (item.isNull() && item.typeId() != QMetaType::QString && item.typeId() != QMetaType::QByteArray)
                continue;
            if (!storable(item, depth + 1, why))
                return false;
        }
        return true;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QVariant& item = it.value();
            if (!item.isValid() || item.typeId() == QMetaType::Nullptr)
                continue;
            if (it.key().contains(QChar::Null)) {
                *why = kNulText;
                return false;
            }
            if (!storable(item, depth + 1, why))
                return false;
        }
        return true;
    }
    default:
        *why = QString("a value of type %1 cannot be stored in a property list").arg(v.typeName());
        return false;
    }
}

} // namespace

namespace PropertyList {

QVariant parse(const QByteArray& bytes, QString* error)
{
    plist_t root = nullptr;
    // Empty input leaves root null, which toVariant() answers with an invalid value, so it is
    // reported like any unreadable input.
    if (!bytes.isEmpty())
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // Frees the nodes on return; the QVariants hold their own copies of the data.
    PlistPtr guard(root);
    QVariant v = toVariant(root, 0);
    if (!v.isValid() && error)
        *error = "not a property list";
    return v;
}

QByteArray serialize(const QVariant& value, Format format, QString* error)
{
    // fromVariant() writes its reason without testing the pointer, so it gets a local string and
    // the caller's error may be null.
    QString why;
    PlistPtr root(fromVariant(value, 0, &why));
    if (!root) {
        if (error)
            *error = why;
        return {};
    }
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(static_cast<plist_t>(root.get()), &out, &len);
    else
        plist_to_xml(static_cast<plist_t>(root.get()), &out, &len);
    // Copies the bytes, so libplist's buffer can be freed before returning.
    QByteArray bytes(out, qsizetype(len));
    std::free(out);
    return bytes;
}

QVariant readFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + ": " + f.errorString();
        return {};
    }
    QVariant v = parse(f.readAll(), error);
    // Puts the path before the reason set by parse(), as in "/x/a.plist: not a property list".
    if (!v.isValid() && error)
        *error = path + ": " + *error;
    return v;
}

bool isPropertyListValue(const QVariant& value, QString* why)
{
    QString reason;
    const bool ok = storable(value, 0, &reason);
    // The caller's string is written only on refusal and keeps its content otherwise.
    if (!ok && why)
        *why = reason;
    return ok;
}

} // namespace PropertyList
