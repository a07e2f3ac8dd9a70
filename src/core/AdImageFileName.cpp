/*
 * Accepts a name only when every character passes an ASCII whitelist, after the length and
 * first-character tests; "a_1.png" passes, "a/b" does not.
 */
#include "core/AdImageFileName.h"

bool AdImageFileName::isSafe(const QString& name)
{
    if (name.isEmpty() || name.size() > 128 || name.startsWith('.'))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}
