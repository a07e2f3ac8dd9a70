#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Reading server values the way the handset's JSON reader hands them out: numbers and
// texts read alike, and anything of another kind (JSON null, a list where a text was
// expected) reads as empty, never as a crash.
class ReplyValue {
public:
    ReplyValue() = delete;
    // The integer value of a number or of a text's leading digits; 0 for anything else.
    static qint64 integerValue(const QVariant& v);
    // The leading integer of a text, as a text value reads above.
    static qint64 integerOfText(QStringView text);
    // Texts as they are, numbers in decimal, anything else the empty text.
    static QString text(const QVariant& v);
    static QVariantMap map(const QVariant& v);
    static QVariantList list(const QVariant& v);
    static bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }
    // The value without JSON nulls (a property list has none): they leave dictionaries
    // and lists; an invalid QVariant for a null or a value of another kind.
    static QVariant propertyListSafe(const QVariant& v);
    // The reply's "result" when it is a whole number, or a text of one ("0", "-1"); false
    // for anything else, missing included, so that no such reply reads as a success.
    static bool resultCode(const QVariantMap& reply, qint64* code);
    // "result" is a whole number (as resultCode reads it) equal to `code`.
    static bool resultIs(const QVariantMap& reply, qint64 code);
};
