#pragma once

#include <QString>

// The API server's request types 1 to 43: the path format applied to the address prefix
// (empty: the prefix itself) and the reply notification (empty: none of the facade's own).
struct NetPhoneRequestType {
    int type;
    const char* path;
    const char* notification;

    static constexpr int kFirst = 1;
    static constexpr int kLast = 43;

    // Null for a type outside 1 to 43.
    static const NetPhoneRequestType* find(int type);
    // The request address for a type under a prefix ("%@/account/reg" style formats).
    static QString addressFor(int type, const QString& prefix);
};

// Request types that other code refers to by number.
enum NetPhoneServerType {
    kNetPhoneTypeGetNum = 4,
    kNetPhoneTypeLogin = 7,
    kNetPhoneTypeCallBack = 8,
    kNetPhoneTypeDefaultConfig = 23,
    kNetPhoneTypeTemplateConfig = 25,
    kNetPhoneTypeGoodsConfig = 28,
    kNetPhoneTypeContactRecovery = 39,
    kNetPhoneTypeAdList = 41,
    kNetPhoneTypeTestServer = 43,
};
