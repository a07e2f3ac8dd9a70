#include "core/SysMessageObj.h"

#include "platform/Clock.h"

QString SysMessageObj::timeTextFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return QString("");
    return date.toTimeZone(Clock::shared().timeZone()).toString(QString::fromLatin1(kTimeFormat));
}

QDateTime SysMessageObj::dateFromTimeText(const QString& text)
{
    // Date and time are read apart so that the process's own zone plays no part.
    if (text.size() != 19 || text[10] != ' ')
        return {};
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, Clock::shared().timeZone());
}
