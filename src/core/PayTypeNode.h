#pragma once

#include <QString>
#include <QVariantMap>

// One pay type of the server's list.
class PayTypeNode {
public:
    static constexpr const char* kClassName = "PayTypeNode";

    QString descStr;
    QString payKindStr;
    QString payTypeStr;
    QString leftIconImageName;

    QVariantMap encode() const;
    void decode(const QVariantMap& fields);
    // The icon is not compared.
    bool isEqualPayTypeCell(const PayTypeNode& other) const;
};
