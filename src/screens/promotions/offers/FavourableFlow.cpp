/*
 * Picks the offers text, stored or packaged, and decides by calendar day, in the time zone of now,
 * whether the tip may show again.
 */
#include "screens/promotions/offers/FavourableFlow.h"

#include <QTimeZone>

QString FavourableFlow::offersText(bool featureSwitch, const QString& stored, const QString& packaged)
{
    QString text = featureSwitch && !stored.isEmpty() ? stored : packaged;
    text.remove(QLatin1Char('\r'));
    return text;
}

bool FavourableFlow::isTipDue(const QDateTime& lastShown, const QDateTime& now)
{
    if (!lastShown.isValid())
        return true;
    const QDate last = lastShown.toTimeZone(now.timeZone()).date();
    const QDate today = now.date();
    // A later date raises at least one part: 31 January to 1 February passes on the month.
    return today.day() > last.day() || today.month() > last.month() || today.year() > last.year();
}
