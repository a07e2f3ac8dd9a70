#pragma once
#include "engine/media/audio_device.h"
