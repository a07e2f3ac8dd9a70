/*
 * Wraps the C RC4 functions for Qt strings. Texts and keys become UTF-8 bytes cut at the first
 * NUL, the C layer ciphers them, and the result comes back as Latin-1 text. Null marks refused
 * input or a failed call and is kept apart from an empty result.
 */
#include "core/pavo_rc4.h"

#include "core/rc4.h"

#include <cstdlib>

namespace {
// UTF-8 bytes up to the first NUL, as the C layer sees them.
QByteArray cBytes(const QString& s)
{
    QByteArray b = s.toUtf8();
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    return b;
}

QByteArray cipherBytes(const QString& text, const QString& key)
{
    const QByteArray k = cBytes(key);
    if (text.isNull() || k.isEmpty())
        return {};
    const QByteArray in = cBytes(text);
    QByteArray out(in.size(), '\0');
    size_t n = 0;
    if (rc4_crypt(reinterpret_cast<const unsigned char*>(in.constData()), size_t(in.size()),
                  reinterpret_cast<const unsigned char*>(k.constData()), size_t(k.size()),
                  reinterpret_cast<unsigned char*>(out.data()), &n) != 0)
        return {};
    // An empty text must yield an empty array that is not null, because RC4EncryptEx reads null as
    // failure.
    return out.isNull() ? QByteArray("") : out;
}
} // namespace

QString pavo_rc4::RC4Encrypt(const QString& text, const QString& key)
{
    const QByteArray k = cBytes(key);
    if (text.isNull() || k.isEmpty())
        return {};
    char* hex = rc4_encrypt_to_hex(cBytes(text).constData(), k.constData());
    if (!hex)
        return {};
    QString out = QString::fromLatin1(hex);
    // The buffer came from malloc in the C layer, so it goes back through free, after its text was
    // copied.
    std::free(hex);
    return out;
}

QString pavo_rc4::RC4EncryptEx(const QString& text, const QString& key)
{
    const QByteArray bytes = cipherBytes(text, key);
    return bytes.isNull() ? QString() : QString::fromLatin1(bytes);
}

QString pavo_rc4::RC4Decrypt(const QString& hex, const QString& key)
{
    const QByteArray k = cBytes(key);
    if (hex.isNull() || k.isEmpty())
        return {};
    // The temporary byte array lives until the call returns, which keeps its pointer valid.
    char* plain = rc4_decrypt_from_hex(cBytes(hex).constData(), k.constData());
    if (!plain)
        return {};
    QString out = QString::fromLatin1(plain);
    std::free(plain);
    return out;
}

QString pavo_rc4::RC4DecryptEx(const QString& hex, const QString& key) { return RC4Decrypt(hex, key); }
