#pragma once

#include "platform/Weak.h"

#include <QString>
#include <QVariantMap>

// Receives the outcome of one API request. Both are optional.
class NetPhoneServerControllerDelegate : public lifetime::Referent {
public:
    virtual ~NetPhoneServerControllerDelegate() = default;
    virtual void requestNetPhoneServerFinish(const QVariantMap& reply, const QString& feedback, int serverType)
    {
        (void)reply;
        (void)feedback;
        (void)serverType;
    }
    virtual void requestNetPhoneServerFailed(int serverType) { (void)serverType; }
};
