#pragma once

// The machine's sound devices as the client's sound output and the voice engine find them
// through PortAudio.
namespace SoundDevices {

// Keeps the sound libraries under PortAudio (ALSA, JACK) from printing their own messages
// on the terminal while PortAudio probes them: dozens of lines on a machine without a sound
// card or a JACK server, none of them the client's business. Called before PortAudio starts;
// once is enough, more is harmless.
void quietLibraries();

// Says once per process, in one warning, what of the sound devices is missing (no output:
// no sound is played and the far end of a call is not heard; no input: the far end hears
// nothing). Says nothing when both are there. Later calls say nothing.
void reportMissing();

} // namespace SoundDevices
