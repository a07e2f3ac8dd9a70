/*
 * Holds five values, all kept as text even where a name suggests a flag or an index, with their
 * map conversion.
 */
#pragma once

#include <QString>
#include <QVariantMap>

class HappyListCellNode {
public:
    static constexpr const char* kClassName = "HappyListCellNode";

    QString happyListIsNeedImage = QString("");
    QString happyListJumpViewIndex = QString("");
    QString happyListSubTitle = QString("");
    QString happyListTitle = QString("");
    QString happyListCellType = QString("");

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
};
