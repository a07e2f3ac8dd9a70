// The tour's program plays its voice from a file through the engine's file device, a header
// its rule names.
#include "TourDriver.h"
#include "engine/media/file_audio_device.h"
// Breaks the layering on purpose: the rule names no other header of the engine's media.
#include "engine/media/audio_device.h"
