#pragma once

#include "app/views/AttributedText.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QVariantList>

// The offers page without its views: which text it shows, the parsed text and its height,
// and whether the once-a-day tip for accounts that never recharged is due.
class FavourableFlow {
public:
    static constexpr double kLabelWidth = 300;
    static constexpr double kMinimumHeight = 414;
    static constexpr double kFontSize = 16;

    // The server's text while the feature switch is on and it has one, else the packaged
    // one; without carriage returns.
    static QString offersText(bool featureSwitch, const QString& stored, const QString& packaged);
    // The text parsed, in the page's font ("ArialMT" 16), and its picture records.
    struct Parsed {
        AttributedText text;
        QVariantList images;
    };
    static Parsed parse(const QString& markup);
    static QFont font();
    // The label's height: the laid-out text at the label's width, at least 414.
    static double labelHeight(const AttributedText& text);
    // The tip is due when none was shown yet, or when today's day of the month, month or
    // year is greater than those of the day it was last shown (in the device's zone).
    static bool isTipDue(const QDateTime& lastShown, const QDateTime& now);
};
