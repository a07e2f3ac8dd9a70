#pragma once

#include <QString>

// MD5 digests as 32 lower-case hex digits.
class pavo_md5 {
public:
    static pavo_md5& shareUtility();
    // Null for a null text. The digest covers the text's UTF-8 bytes up to the first NUL.
    QString md5(const QString& text) const;

private:
    pavo_md5() = default;
};
