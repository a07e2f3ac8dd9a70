#pragma once

#include <QString>
#include <QVariantMap>

// One goods entry of the server's goods lists.
class RechargeCellNode {
public:
    static constexpr const char* kClassName = "RechargeCellNode";

    QString totalFlagStr;
    QString nameStr;
    qint32 goodsID = 0;
    QString bidStr;
    QString desStr;
    qint32 buyLimit = 0;
    QString appleIdStr;
    qint32 sortID = 0;
    QString goodsTypeStr;
    QString priceNumStr;
    QString recommendFlag;
    QString jumpURL;
    QString adImageURL;
    QString jumpFlag;
    QString minuteStr;

    RechargeCellNode();

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);

    // Both records have their missing texts (all but the price) set to "" first, then the
    // fields are compared in a fixed order. A missing price equals no price, not even
    // another missing one.
    bool isEqualRechargeCell(RechargeCellNode& other);
};
