#pragma once

#include <QString>

// RC4 of texts under text keys, the cipher bytes carried as hex text. An empty or null
// key is refused: the result is then null.
class pavo_rc4 {
public:
    pavo_rc4() = delete;
    // Upper-case hex of the cipher bytes of the text's UTF-8 bytes.
    static QString RC4Encrypt(const QString& text, const QString& key);
    // The cipher bytes as ISO 8859-1 text, one character per byte.
    static QString RC4EncryptEx(const QString& text, const QString& key);
    // Deciphers a hex text (upper- or lower-case, not mixed): the bytes up to the first
    // NUL as ISO 8859-1 text; "" when the text is not hex; null for an odd length or a
    // missing key.
    static QString RC4Decrypt(const QString& hex, const QString& key);
    static QString RC4DecryptEx(const QString& hex, const QString& key);
};
