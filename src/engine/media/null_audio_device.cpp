/*
 * Builds the silent device on the paced base, which owns the thread and takes its period from the
 * options.
 */
#include "engine/media/null_audio_device.h"

null_audio_device::null_audio_device() : null_audio_device(options{}) {}

null_audio_device::null_audio_device(options opts, std::shared_ptr<audio_session> session,
                                     std::shared_ptr<media_clock> clock)
    : paced_audio_device(std::move(session), std::move(clock), opts.period_ms), opts_(opts)
{
}

null_audio_device::~null_audio_device()
{
    // Joined here because the thread calls this class's read_block and write_block, which must not
    // outlive the object's derived part.
    stop_thread();
}
