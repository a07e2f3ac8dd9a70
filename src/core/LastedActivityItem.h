#pragma once

#include <QString>
#include <QVariantMap>

// One entry of the latest activities: a tile or a row, with the page it leads to. Kept in
// the settings store as a keyed archive (the jump type is not archived: 0 after reading);
// the operator's lists come with the default configuration ("dial_activity").
class LastedActivityItem {
public:
    static constexpr const char* kClassName = "LastedActivityItem";

    QString itemTitle = QString("");
    QString itemDesc = QString("");
    QString itemJumpUrl = QString("");
    QString itemNotRechargeUrl = QString("");
    QString itemWaitRechargeUrl = QString("");
    QString itemRechargeUrl = QString("");
    // "0" always shown, "1" shown only while the feature switch is on.
    QString itemHiden = QStringLiteral("1");
    int itemJumpType = 0;

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
};
