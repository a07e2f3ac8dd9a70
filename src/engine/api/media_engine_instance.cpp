/*
 * Holds the process-wide media engine pointer, null until something assigns it.
 */
#include "engine/api/media_engine_interface.h"

qm_media_engine::MediaEngineInterface* media_engine_instance = nullptr;
