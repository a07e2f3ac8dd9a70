/*
 * Forwards each media-engine call to the process's Conductor, to which one engine object holds at
 * most one reference. Init takes that reference and routes the conductor's events into forward,
 * which hands them to the registered callback; Uninit undoes both and also runs from the
 * destructor. StartAudio and ReserveAudioPort call Init themselves when the state reads as not
 * created. The mutex guards just the conductor pointer and the callback, which are copied out
 * under it before use. Without a conductor most calls return -1, while StartAudio and StopAudio
 * still return 0.
 */
#include "engine/conductor/mirn_engine.h"

#include "engine/conductor/conductor.h"

#include <cstring>

MirnEngine::~MirnEngine()
{
    Uninit();
}

Conductor* MirnEngine::conductor() const
{
    std::lock_guard lk(mutex_);
    return conductor_;
}

// The operation runs with the mutex already released, so it may take as long as it needs and may
// call back into this object.
int32_t MirnEngine::with_conductor(const std::function<int32_t(Conductor&)>& op) const
{
    Conductor* c = conductor();
    return c != nullptr ? op(*c) : -1;
}

// The callback is copied under the lock and called outside it: the mutex is not recursive, so a
// callback that called the engine again would otherwise deadlock. Events that arrive before a
// callback is set are dropped.
void MirnEngine::forward(int kind, int code, const char* text)
{
    MediaEventCallback cb = nullptr;
    {
        std::lock_guard lk(mutex_);
        cb = callback_;
    }
    if (cb != nullptr)
        cb(kind, code, text);
}

int32_t MirnEngine::Init()
{
    Conductor* c = Conductor::Create();
    if (c == nullptr)
        return -1;
    {
        std::lock_guard lk(mutex_);
        // Create has just added a reference, so a second Init would hold two while Uninit gives
        // back one; releasing here brings the count back to one.
        if (conductor_ != nullptr) {
            // Already held: keep one reference per engine object.
            Conductor::Release();
        }
        conductor_ = c;
    }
    // The lambda captures this, so the output has to be cleared before this object goes away;
    // Uninit does that.
    c->SetEventOutput([this](int kind, int code, const char* text) { forward(kind, code, text); });
    return 0;
}

int32_t MirnEngine::Uninit()
{
    Conductor* c = nullptr;
    {
        std::lock_guard lk(mutex_);
        c = conductor_;
        // Clearing the pointer under the lock makes a repeated Uninit, such as the destructor's
        // after an explicit one, find null and release nothing twice.
        conductor_ = nullptr;
    }
    if (c != nullptr) {
        // The output is detached while the reference is still held, since after Release the
        // conductor may no longer exist.
        c->SetEventOutput(nullptr);
        Conductor::Release();
    }
    return 0;
}

int32_t MirnEngine::SetEventCallback(MediaEventCallback callback)
{
    // Null is refused, so a callback once set can be replaced but not removed.
    if (callback == nullptr)
        return -1;
    std::lock_guard lk(mutex_);
    callback_ = callback;
    return 0;
}

int32_t MirnEngine::StartAudio(const MediaStreamParams* params)
{
    if (params == nullptr)
        return -1;
    if (GetState() == MEDIA_ENGINE_NOT_CREATED)
        Init();
    Conductor* c = conductor();
    if (c == nullptr)
        return 0; // the call goes on without sound
    negotiated_media negotiated;
    // The length is bounded by the field's size, so text that fills the field without a terminator
    // is not read past its end.
    negotiated.fmtp.assign(params->fmtp, strnlen(params->fmtp, sizeof params->fmtp));
    negotiated.cn_payload_type = params->cn_payload_type;
    negotiated.telephone_event_payload_type = params->telephone_event_payload_type;
    negotiated.codec_name.assign(params->codec_name, strnlen(params->codec_name, sizeof params->codec_name));
    // Port 0 means the caller has no preference and becomes 15004, the first entry of the
    // handset's port table.
    return c->StartSound(params->payload_type, params->local_port == 0 ? 15004 : params->local_port,
                         params->remote_addr, params->remote_port, negotiated);
}

int32_t MirnEngine::StopAudio()
{
    // The result of StopSound is not passed on; stopping without a conductor or a call counts as
    // success.
    if (Conductor* c = conductor())
        c->StopSound();
    return 0;
}

int32_t MirnEngine::StartVideo(const MediaStreamParams*) { return 0; }
int32_t MirnEngine::StopVideo() { return 0; }

int32_t MirnEngine::IsAudioStarted()
{
    Conductor* c = conductor();
    return c != nullptr && c->HasChannel() ? 1 : 0;
}

int32_t MirnEngine::SendDtmf(char key)
{
    return with_conductor([&](Conductor& c) { return c.SendDtmf(key); });
}

int32_t MirnEngine::SetMute(bool mute)
{
    return with_conductor([&](Conductor& c) { return c.SetMute(mute); });
}

int32_t MirnEngine::SetLoudspeaker(bool on)
{
    return with_conductor([&](Conductor& c) { return c.SetLoudspeaker(on); });
}

int32_t MirnEngine::SetTraceLevel(uint32_t filter)
{
    return with_conductor([&](Conductor& c) { return c.SetTraceLevel(filter); });
}

int32_t MirnEngine::GetVersion(char* buffer)
{
    // Nine bytes are the eight characters and the terminating zero, so the caller's buffer must
    // hold at least nine.
    if (buffer != nullptr)
        memcpy(buffer, "k_v2.2.0", 9);
    return 0;
}

int32_t MirnEngine::GetState()
{
    Conductor* c = conductor();
    // A missing conductor is reported as a state rather than as -1; StartAudio and
    // ReserveAudioPort compare with it to decide whether to call Init.
    return c != nullptr ? c->GetState() : MEDIA_ENGINE_NOT_CREATED;
}

void MirnEngine::SetState(int32_t state)
{
    if (Conductor* c = conductor())
        c->SetState(state);
}

int32_t MirnEngine::IsCodecSupported(const char* text, bool by_number)
{
    return with_conductor([&](Conductor& c) { return c.IsCodecSupported(text, by_number); });
}

int32_t MirnEngine::GetCodecList(MediaCodecList* list)
{
    // A null list and a missing conductor both give -1, so the caller cannot tell them apart.
    return list != nullptr ? with_conductor([&](Conductor& c) { return c.GetCodecList(list); }) : -1;
}

int32_t MirnEngine::SetTraceFile(const char* path)
{
    return with_conductor([&](Conductor& c) { return c.SetTraceFile(path); });
}

int32_t MirnEngine::GetStatistics(MediaStatistics* stats)
{
    return stats != nullptr ? with_conductor([&](Conductor& c) { return c.GetStatistics(stats); }) : -1;
}

int32_t MirnEngine::GetRtpConfig(int32_t* packet_mode, void*, uint8_t* switches, int32_t* timeouts)
{
    return with_conductor([&](Conductor& c) { return c.GetRtpConfig(packet_mode, switches, timeouts); });
}

int32_t MirnEngine::SetRtpConfig(const int32_t* packet_mode, const void*, const uint8_t* switches,
                                 const int32_t* timeouts)
{
    return with_conductor([&](Conductor& c) { return c.SetRtpConfig(packet_mode, switches, timeouts); });
}

int32_t MirnEngine::SetAudioDevices(int32_t recording_index, int32_t playout_index)
{
    return with_conductor([&](Conductor& c) { return c.SetAudioDevices(recording_index, playout_index); });
}

int32_t MirnEngine::SetSpeakerVolume(uint32_t volume)
{
    return with_conductor([&](Conductor& c) { return c.SetSpeakerVolume(volume); });
}

int32_t MirnEngine::SetMicVolume(uint32_t volume)
{
    return with_conductor([&](Conductor& c) { return c.SetMicVolume(volume); });
}

int32_t MirnEngine::Reserved() { return 0; }

int32_t MirnEngine::ReserveAudioPort()
{
    // A port may be reserved before any call has started audio, so the engine is created on demand
    // here as in StartAudio. Unlike there, a failed Init shows up as -1, because there is no port
    // to advertise.
    if (GetState() == MEDIA_ENGINE_NOT_CREATED)
        Init();
    return with_conductor([&](Conductor& c) { return c.ReserveAudioPort(); });
}
