/*
 * Holds two texts, both empty at first, that encode and decode carry through a QVariantMap.
 */
#pragma once

#include <QString>
#include <QVariantMap>

class AccountCheckNode {
public:
    static constexpr const char* kClassName = "AccountCheckNode";

    QString linkURLstr = QString("");
    QString descriptstr = QString("");

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
};
