#pragma once

#include "engine/media/audio_processing.h"

class voice_engine;

// How a call's echo control is set up: the library's mobile echo control (kEcAecm) with
// its routing mode, or its full canceller (kEcAec), or none.
struct echo_control {
    const char* name;
    bool on;
    ec_modes mode;
    aecm_modes routing;  // the mobile echo control's
    bool comfort_noise;  // the mobile echo control's
    aec_config aec;      // the full canceller's
    // The microphone path's noise suppression when it is on: the stronger levels also
    // take weak speech at the edges of words.
    ns_modes noise_suppression = kNsHighSuppression;
    int processing_hz = 8000;  // 8000, or 16000 with the audio doubled in rate around it
};

// A handset held to the ear: the mobile echo control in earpiece mode with comfort noise.
// It damps the near end whenever the far end talks, which a quiet earpiece barely needs
// but a desktop's speakers make a call of it unbearable.
extern const echo_control kEarpieceEchoControl;
// A desktop's sound card, whatever is plugged in: our own echo control, the library's
// canceller off. The linear stage learns the echo path from the far end's first words, even
// while we talk over it, and tells whether the microphone hears the speaker at all (a
// headset's never does); the suppressor takes out, band by band, what it may have left,
// and leaves the bands our voice fills (the library's suppressor took a quarter of our
// words under double talk, and until the path was proven the echo went out). The
// microphone's noise suppression low: the high mode takes what the echo control leaves
// for noise to learn, and our words beside it while both talk
// (NoiseSuppression.ItsModeKeepsOurWordsWhileBothTalk).
extern const echo_control kSpeakerEchoControl;
// Echo control switched off: nothing taken out; noise suppression high, which keeps our
// words where no echo comes (a headset).
extern const echo_control kNoEchoControl;

int apply_echo_control(voice_engine& engine, const echo_control& setting);

// The gain control of a call's microphone path, after the echo control: adaptive digital
// (with kAgcAdaptiveDigital), a 6 dBov target, 9 dB of compression gain and the limiter.
agc_config call_gain_control();
