#pragma once

#include <QByteArray>
#include <QString>

#include "core/ServerSecurity.h"

// The request signature shared with the API server: 32 lower-case hex digits, or the
// empty text for a mode other than 1 and 2. `text` is the joined signed fields, `token`
// the stored signing token (empty: none, the table key stands in for it). Keeps no state,
// so it may run on any thread.
//   mode 1: md5hex( md5hex(text + T) + K )
//   mode 2: md5hex( rc4_T(text) + K )
// with K the key of `keyIndex` and T the token, or K without one.
QString make_request_sign(const QByteArray& text, const QByteArray& token, int mode, int keyIndex,
                          const ServerSecurity& security);
QString make_request_sign(const QByteArray& text, const QByteArray& token, int mode, int keyIndex);

// MD5 of bytes as 32 lower-case hex digits.
QString md5_hex(const QByteArray& bytes);
