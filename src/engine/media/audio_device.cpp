/*
 * Runs the shared life cycle of a sound device whose backend supplies the hardware checks and one
 * start/stop unit. Recording and playout are each initialised, then started; the first to start
 * brings the unit up and the last to stop takes it down, all under the recursive device lock.
 * Interruptions stop the unit but leave the direction flags set, which is how the end of one knows
 * whether to restart. Audio blocks pass through to the registered transport under a separate lock.
 */
#include "engine/media/audio_device.h"

#include "engine/media/media_trace.h"

#include <cstring>

AudioDevice::AudioDevice(std::shared_ptr<audio_session> session)
    : session_(session ? std::move(session) : std::make_shared<local_audio_session>())
{
}

AudioDevice::~AudioDevice() = default;

int32_t AudioDevice::Init()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (initialized_)
        return 0;
    // A positive result still counts as usable; which hardware is missing is asked of the backend
    // below, once the device is marked initialised.
    const int32_t result = backend_init();
    if (result < 0)
        return -1;
    session_->set_interruption_listener([this](audio_session::interruption what) { on_interruption(what); });
    initialized_ = true;
    if (!backend_has_microphone())
        return 2;
    if (!backend_has_speaker())
        return 4;
    return 0;
}

int32_t AudioDevice::Terminate()
{
    // Clearing both directions first lets the unit stop before the backend is torn down.
    StopRecording();
    StopPlayout();
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!initialized_)
        return 0;
    // The listener captures this object, so it is taken back here.
    session_->set_interruption_listener(nullptr);
    backend_terminate();
    initialized_ = false;
    rec_initialized_ = play_initialized_ = false;
    return 0;
}

int32_t AudioDevice::RegisterAudioCallback(audio_transport* transport)
{
    // The audio callbacks hold this same lock while they call the transport, so once this returns
    // the previous transport is no longer being called. Null detaches it.
    std::lock_guard<std::mutex> lock(transport_lock_);
    transport_ = transport;
    return 0;
}

// Sets one direction up: a missing microphone or speaker is looked for anew (the cards read
// again) while no unit runs; the session turns to play-and-record with the first direction.
int32_t AudioDevice::init_direction(bool (AudioDevice::*has_hardware)() const, bool& direction_initialized)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (initialized_ && !(this->*has_hardware)() && !unit_running_)
        backend_look_again();
    if (!initialized_ || !(this->*has_hardware)())
        return -1;
    if (!rec_initialized_ && !play_initialized_)
        session_->set_category_play_and_record();
    direction_initialized = true;
    return 0;
}

int32_t AudioDevice::InitRecording() { return init_direction(&AudioDevice::backend_has_microphone, rec_initialized_); }
int32_t AudioDevice::InitPlayout() { return init_direction(&AudioDevice::backend_has_speaker, play_initialized_); }

int32_t AudioDevice::start_unit_for_direction()
{
    if (unit_running_)
        return 0;
    session_->set_active(true);
    const int32_t result = unit_start();
    if (result != 0) {
        // The running flag stays false here, so a later start tries the unit again.
        media_trace(kTraceError, "  Error starting AU Remote IO (result=%d)", result);
        return -1;
    }
    unit_running_ = true;
    return 0;
}

void AudioDevice::stop_unit_if_idle()
{
    if (recording_ || playing_ || !unit_running_)
        return;
    unit_stop();
    unit_running_ = false;
    session_->set_active(false);
}

// Starts one direction (recording or playout) once it is initialised; the unit runs while
// either direction does.
int32_t AudioDevice::start_direction(bool initialized, std::atomic<bool>& running)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!initialized)
        return -1;
    if (running)
        return 0;
    // The unit comes up before the flag is set: until then captured blocks are dropped and playout
    // gets silence, and a failed start leaves the direction off.
    if (start_unit_for_direction() != 0)
        return -1;
    running = true;
    return 0;
}

int32_t AudioDevice::stop_direction(std::atomic<bool>& running)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The flag has to fall before the idle check, which would otherwise still count this direction
    // as running.
    running = false;
    stop_unit_if_idle();
    return 0;
}

int32_t AudioDevice::StartRecording()
{
    // Back to zero, so that the first block delivered takes fresh delay figures.
    capture_rounds_ = 0;
    return start_direction(rec_initialized_, recording_);
}
int32_t AudioDevice::StopRecording() { return stop_direction(recording_); }
int32_t AudioDevice::StartPlayout() { return start_direction(play_initialized_, playing_); }
int32_t AudioDevice::StopPlayout() { return stop_direction(playing_); }

int32_t AudioDevice::SetRecordingDevice(int index)
{
    return index == 0 ? 0 : -1;
}

int32_t AudioDevice::SetPlayoutDevice(int index)
{
    return index == 0 ? 0 : -1;
}

int32_t AudioDevice::SetLoudspeakerStatus(bool on)
{
    loudspeaker_ = on;
    return 0;
}

int32_t AudioDevice::SetSpeakerVolume(uint32_t volume)
{
    // Accepts 0 to 255; a larger value is refused and the stored volume stays.
    if (volume > 255)
        return -1;
    speaker_volume_ = volume;
    return 0;
}

int32_t AudioDevice::SetMicrophoneVolume(uint32_t volume)
{
    if (volume > 255)
        return -1;
    mic_volume_ = volume;
    return 0;
}

int32_t AudioDevice::AudioStreamStart()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (unit_running_)
        return 0;
    session_->set_category_play_and_record();
    return start_unit_for_direction();
}

int32_t AudioDevice::AudioStreamStop()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!unit_running_)
        return 0;
    const int32_t result = unit_stop();
    if (result != 0)
        media_trace(kTraceError, "  Error stopping AU Remote IO (result=%d)", result);
    // The recording and playout flags are left alone, unlike in a stop of either direction.
    unit_running_ = false;
    session_->set_active(false);
    return 0;
}

void AudioDevice::on_interruption(audio_session::interruption what)
{
    if (what == audio_session::interruption::began) {
        media_trace(kTraceStateInfo, "StopAudioDevice");
        // Only a unit that was running is marked as interrupted, so the end of an interruption
        // never starts one that was idle.
        if (unit_running_) {
            AudioStreamStop();
            interrupted_ = true;
        }
    } else {
        media_trace(kTraceStateInfo, "StartAudioDevice");
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (interrupted_ && !recording_ && !playing_) {
            // The call ended meanwhile: nothing to bring back.
            interrupted_ = false;
        } else if (interrupted_) {
            // Starting returns at once while the unit runs, so it is stopped first to force a real
            // restart. Both calls take the device lock again, which needs it to be recursive.
            if (unit_running_)
                AudioStreamStop();
            // A unit that does not start again stays interrupted: the next end tries again.
            if (AudioStreamStart() == 0)
                interrupted_ = false;
        }
    }
}

void AudioDevice::deliver_recorded(const int16_t* block, int rec_delay_ms, int play_delay_ms)
{
    if (!recording_)
        return;
    std::lock_guard<std::mutex> lock(transport_lock_);
    // The figures are taken at the first round after a start and every 100 rounds, and
    // held in between: a sound card's time stamps wander by a sample or two from one
    // callback to the next, and nothing the echo control does should follow that.
    if (capture_rounds_++ % kDelayRefreshRounds == 0) {
        // The counter is compared before it increments: rounds 0, 100 and 200 get here, once a
        // second with 10 ms blocks.
        held_rec_delay_ms_ = rec_delay_ms;
        held_play_delay_ms_ = play_delay_ms;
    }
    // The transport takes the playout delay first, the reverse of this method's own parameters.
    if (transport_)
        transport_->RecordedDataIsAvailable(block, kBlockSamples, held_play_delay_ms_, held_rec_delay_ms_);
}

void AudioDevice::fetch_playout(int16_t* block)
{
    // Silence is written first, so the backend has a defined block to play when playout is off or
    // no transport is registered.
    std::memset(block, 0, kBlockSamples * sizeof(int16_t));
    if (!playing_)
        return;
    std::lock_guard<std::mutex> lock(transport_lock_);
    if (transport_)
        transport_->NeedMorePlayData(block, kBlockSamples);
}
