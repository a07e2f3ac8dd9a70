/*
 * Declares callbacks with empty default bodies, so a listener overrides just the events it
 * handles, and derives from lifetime::Referent because the search holds it through a weak
 * reference.
 */
#pragma once

#include "platform/Weak.h"

// Hears the API-server search. All optional.
class MutilPointDetectControllerDelegate : public lifetime::Referent {
public:
    virtual ~MutilPointDetectControllerDelegate() = default;
    virtual void startDetectPoint(int index) { (void)index; }
    virtual void endDetectPoint(int index, int state) { (void)index, (void)state; }
    virtual void failedDetectPoint() {}
    virtual void netDidNormal() {}
    virtual void appDidCloseWeb() {}
};
