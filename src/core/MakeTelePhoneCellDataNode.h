/*
 * Holds one entry as five texts; the last two start as "n" until decode() replaces them with the
 * map's values.
 */
#pragma once

#include <QString>
#include <QVariantMap>

// One earn-credit entry.
class MakeTelePhoneCellDataNode {
public:
    static constexpr const char* kClassName = "MakeTelePhoneCellDataNode";

    QString name = QString("");
    QString title = QString("");
    QString subtitle = QString("");
    QString isRecommondCell = "n";
    QString isshow = "n";

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
};
