/*
 * Holds three texts, empty at first, which encode() copies to a map and decode() replaces from
 * one.
 */
#pragma once

#include <QString>
#include <QVariantMap>

class FastMakeCallCellNode {
public:
    static constexpr const char* kClassName = "FastMakeCallCellNode";

    QString fastNameStr = QString("");
    QString fastTimerStr = QString("");
    QString fastTitleStr = QString("");

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
};
