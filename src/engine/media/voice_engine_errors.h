#pragma once

// The voice engine's error numbers, as its users read them from LastError().
enum voice_engine_error : int {
    kVeChannelNotValid = 8002,
    kVeInvalidArgument = 8005,
    kVeNotInitialized = 8026,
    kVeInvalidPort = 8029,
    kVeInvalidIpAddress = 8030,
    kVeCodecError = 8085,
    kVeSocketError = 9001,
    kVeCannotStartRecording = 9003,
    kVeCannotStartPlayout = 9004,
    kVeSendError = 8098,
};
