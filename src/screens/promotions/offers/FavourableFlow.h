#pragma once

#include <QDateTime>
#include <QString>

// The offers page's decisions, without a view: which text it shows, and whether the
// once-a-day tip for accounts that never recharged is due.
class FavourableFlow {
public:
    // The server's text while the feature switch is on and it has one, else the packaged
    // one; without carriage returns.
    static QString offersText(bool featureSwitch, const QString& stored, const QString& packaged);
    // The tip is due when none was shown yet, or when today's day of the month, month or
    // year is greater than those of the day it was last shown (in the device's zone).
    static bool isTipDue(const QDateTime& lastShown, const QDateTime& now);
};
