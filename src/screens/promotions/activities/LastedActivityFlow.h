#pragma once

#include "core/LastedActivityItem.h"

#include <QList>
#include <QRectF>
#include <QVariant>

#include <memory>

// The latest activities without their views: the tiles and rows from the stored lists
// ("kDialActivityInfoList", "kDialActivityOperatorList") or the built-in ones, where the
// tiles stand, and where an entry leads.
class LastedActivityFlow {
public:
    using Items = QList<std::shared_ptr<LastedActivityItem>>;
    static constexpr double kTileWidth = 151, kTileHeight = 90;
    static constexpr double kHeaderWidth = 305;

    // The stored list's entries that show now (all with the switch on, else those whose
    // hidden flag is "0"); the built-in tiles when nothing is stored.
    static Items tileItems(const QVariant& stored, bool featureSwitch);
    static Items tableItems(const QVariant& stored, bool featureSwitch);
    // The tile header: two tiles a row.
    static double headerHeight(int tiles);
    static QRectF tileFrame(int index);
    // The page a tile leads to: its target, or its target before a recharge; empty: none.
    static QString tileTarget(const LastedActivityItem& item);

private:
    static Items fromStore(const QVariant& stored, bool featureSwitch);
};
