#pragma once

#include <functional>

// What the voice-proxy selection needs of the SIP account: whether it is registered, the
// unregistration, and whether a call is in progress (an unregistration would end it).
// CallManager implements it.
class VoiceAccount {
public:
    virtual ~VoiceAccount() = default;
    virtual bool sp_is_registered() = 0;
    virtual void sp_unregister() = 0;
    virtual bool isCallInProgress() = 0;
    // Runs `fn` once, on the main thread, when the call in progress has ended.
    virtual void afterCurrentCall(std::function<void()> fn) = 0;
};
