/*
 * Tests a name character by character and builds a path only from one that passes; an empty reason
 * means success throughout.
 */
#include "core/SafeName.h"

namespace {
bool isAllowed(QChar c)
{
    const char16_t u = c.unicode();
    // Explicit ASCII ranges, since QChar's own letter test would also admit letters of other
    // scripts.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}
} // namespace

QString SafeName::check(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name.size() > kMaxLength)
        return QStringLiteral("the name is longer than %1 characters").arg(kMaxLength);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!isAllowed(c))
            return QStringLiteral("the name holds the character U+%1 at %2; only letters, digits, \"_\" and \"-\" are allowed")
                .arg(uint(c.unicode()), 4, 16, QChar('0'))
                .arg(i);
    }
    return {};
}

QString SafeName::childPath(const QString& folder, const QString& name, QString* error)
{
    const QString why = check(name);
    // Written on success too, which clears an older message.
    if (error)
        *error = why;
    // A bad name is reported ahead of a missing folder.
    if (!why.isEmpty() || folder.isEmpty()) {
        if (error && why.isEmpty())
            *error = QStringLiteral("no folder given");
        return {};
    }
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}
