#pragma once

#include <QByteArray>
#include <QString>

// base64 of RFC 4648 with padding and no line breaks.
class pavo_base64 {
public:
    pavo_base64() = delete;
    static QString encrypt_base64(const QString& text);
    // Null when the text is not base64.
    static QString decrypt_Base64(const QString& text);
    static QByteArray encrypt_Base64Data(const QByteArray& data);
    static QByteArray decrypt_Base64Data(const QByteArray& data);
};
