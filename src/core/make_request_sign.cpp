#include "core/make_request_sign.h"

#include "core/rc4.h"

#include <QCryptographicHash>

// Qt's own MD5: OpenSSL's digests go through its providers, whose first use costs the
// client about 2 MB for as long as it runs, for a hash that needs none of that.
QString md5_hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString make_request_sign(const QByteArray& text, const QByteArray& token, int mode, int keyIndex,
                          const ServerSecurity& security)
{
    if (mode != 1 && mode != 2)
        return QString("");
    const QByteArray key = security.signKey(keyIndex);
    const QByteArray t = token.isEmpty() ? key : token;
    if (mode == 1) {
        const QByteArray inner = md5_hex(text + t).toLatin1();
        return md5_hex(inner + key);
    }
    // RC4 refuses an empty key; without one (an incomplete key table) the text stands as is.
    QByteArray cipher(text.size(), '\0');
    if (!t.isEmpty() && !text.isEmpty()) {
        size_t outLen = 0;
        rc4_crypt(reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
                  reinterpret_cast<const unsigned char*>(t.constData()), size_t(t.size()),
                  reinterpret_cast<unsigned char*>(cipher.data()), &outLen);
    } else {
        cipher = text;
    }
    return md5_hex(cipher + key);
}

QString make_request_sign(const QByteArray& text, const QByteArray& token, int mode, int keyIndex)
{
    return make_request_sign(text, token, mode, keyIndex, ServerSecurity::current());
}
