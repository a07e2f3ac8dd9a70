#pragma once

#include <QString>

// One goods choice, carried from the recharge list to the payment screens, which copy it
// into records of their own.
struct MoneyInfoNode {
    QString moneyStr;          // the price as shown ("30", "0.5")
    QString goodIDStr;         // the goods id in decimal
    QString moneyNameStr;      // the goods name
    QString moneyDescriptStr;  // the goods description
    QString payKindStr;        // the chosen pay kind ("701" to "707")
    QString paytypeStr;        // the pay-type code sent to the server
    QString payCodeStr;        // the chosen pay type's description
};
