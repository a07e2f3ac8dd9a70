#pragma once

#include <QString>

// Ad image keys come from the server ("%@_%@" of a slot id and an ad id) and name files in
// the ad folder, so only plain names pass: ASCII letters, digits, "_", "-" and "." (not
// leading), at most 128 characters. Anything else (a slash, "..", a NUL, a "null" from a
// missing member) is refused.
class AdImageFileName {
public:
    AdImageFileName() = delete;
    static bool isSafe(const QString& name);
};
