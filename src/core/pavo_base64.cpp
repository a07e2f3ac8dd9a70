/*
 * Turns texts and byte arrays into base64 and back, text by way of UTF-8; decoding is strict, so
 * one bad character voids the whole result.
 */
#include "core/pavo_base64.h"

QString pavo_base64::encrypt_base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString pavo_base64::decrypt_Base64(const QString& text)
{
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? QString::fromUtf8(*r) : QString();
}

QByteArray pavo_base64::encrypt_Base64Data(const QByteArray& data) { return data.toBase64(); }

QByteArray pavo_base64::decrypt_Base64Data(const QByteArray& data)
{
    // Bad input and empty input both come back as an empty array.
    auto r = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}
