/*
 * Hashes a text with MD5 through one shared object that holds no data.
 */
#include "core/pavo_md5.h"

#include <QCryptographicHash>

pavo_md5& pavo_md5::shareUtility()
{
    static pavo_md5 instance;
    return instance;
}

QString pavo_md5::md5(const QString& text) const
{
    if (text.isNull())
        return {};
    QByteArray bytes = text.toUtf8();
    // "ab", NUL, "c" thus hashes like "ab".
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
