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
// A desktop's sound card, whatever is plugged in: our linear stage, which measures whether
// the microphone hears the speaker at all, and the full canceller with its gentlest
// suppression behind it. Until the echo is heard (a headset, the first moments of a call)
// the microphone goes out as it is; then the canceller's output, and the linear stage's
// own while we talk over the far end on a model it has learnt (the suppressor alone took
// a quarter of our words then). The microphone's noise suppression low, which keeps the
// weak edges of words (bench/echo_control has the figures).
extern const echo_control kSpeakerEchoControl;
// Echo control switched off: nothing taken out; noise suppression low, as on speakers.
extern const echo_control kNoEchoControl;

int apply_echo_control(voice_engine& engine, const echo_control& setting);
