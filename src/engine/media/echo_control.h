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
// A desktop's speakers and microphone: the full canceller with its gentlest suppression
// and our double-talk gate before it, whose linear output goes on while we talk over the
// far end (the suppressor alone took a quarter of our words then); the microphone's noise
// suppression low, which keeps the weak edges of words (bench/echo_control has the figures).
extern const echo_control kSpeakerEchoControl;
// A device whose microphone cannot hear its speaker (files, headsets): nothing to take out,
// and nothing of the near end taken away when the far end talks or echoes us; noise
// suppression low, as on speakers.
extern const echo_control kNoEchoControl;

class AudioDevice;
// What a call on `device` needs: kSpeakerEchoControl, or kNoEchoControl without an echo path.
const echo_control& echo_control_for(const AudioDevice& device);

int apply_echo_control(voice_engine& engine, const echo_control& setting);
