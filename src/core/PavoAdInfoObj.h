#pragma once

#include <QString>
#include <QVariantMap>

// One ad of the stored ad list.
class PavoAdInfoObj {
public:
    QString adType;        // position id ("adpid")
    qint32 adSort = 0;     // "sortid"
    QString adName;        // "name"
    QString adDesc;        // "des"
    QString adImgUrl;      // "img"; null when the ad has none
    QString adTargetUrl;   // "url"
    QString adID;          // "adid", as text
    qint32 adTargetType = 1;  // 0 a page inside the client, 2 a web page, 1 outside

    void createDataWithJsonDict(const QVariantMap& entry);
    // The key its image is stored under: "%@_%@" of the position id and the ad id as a
    // decimal integer.
    QString imageKey() const;
    static QString imageKeyOf(const QVariant& positionId, const QVariant& adId);
};
