#pragma once

#include "platform/Weak.h"

// Hears how a network test ended. An echo that could not be sent at all (no ICMP socket
// on this system) is neither normal nor abnormal: it is unknown.
class AddressPingHelperDelegate : public lifetime::Referent {
public:
    virtual ~AddressPingHelperDelegate() = default;
    virtual void testNetDidNormal() {}
    virtual void testNetDidAbnormal() {}
    virtual void testNetDidUnknown() {}
};
