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
        if (conductor_ != nullptr) {
            // Already held: keep one reference per engine object.
            Conductor::Release();
        }
        conductor_ = c;
    }
    c->SetEventOutput([this](int kind, int code, const char* text) { forward(kind, code, text); });
    return 0;
}

int32_t MirnEngine::Uninit()
{
    Conductor* c = nullptr;
    {
        std::lock_guard lk(mutex_);
        c = conductor_;
        conductor_ = nullptr;
    }
    if (c != nullptr) {
        c->SetEventOutput(nullptr);
        Conductor::Release();
    }
    return 0;
}

int32_t MirnEngine::SetEventCallback(MediaEventCallback callback)
{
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
    negotiated.fmtp.assign(params->fmtp, strnlen(params->fmtp, sizeof params->fmtp));
    negotiated.cn_payload_type = params->cn_payload_type;
    negotiated.telephone_event_payload_type = params->telephone_event_payload_type;
    return c->StartSound(params->payload_type, params->local_port == 0 ? 15004 : params->local_port,
                         params->remote_addr, params->remote_port, negotiated);
}

int32_t MirnEngine::StopAudio()
{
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
    Conductor* c = conductor();
    return c != nullptr ? c->SendDtmf(key) : -1;
}

int32_t MirnEngine::SetMute(bool mute)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetMute(mute) : -1;
}

int32_t MirnEngine::SetLoudspeaker(bool on)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetLoudspeaker(on) : -1;
}

int32_t MirnEngine::SetTraceLevel(uint32_t filter)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetTraceLevel(filter) : -1;
}

int32_t MirnEngine::GetVersion(char* buffer)
{
    if (buffer != nullptr)
        memcpy(buffer, "k_v2.2.0", 9);
    return 0;
}

int32_t MirnEngine::GetState()
{
    Conductor* c = conductor();
    return c != nullptr ? c->GetState() : MEDIA_ENGINE_NOT_CREATED;
}

void MirnEngine::SetState(int32_t state)
{
    if (Conductor* c = conductor())
        c->SetState(state);
}

int32_t MirnEngine::IsCodecSupported(const char* text, bool by_number)
{
    Conductor* c = conductor();
    return c != nullptr ? c->IsCodecSupported(text, by_number) : -1;
}

int32_t MirnEngine::GetCodecList(MediaCodecList* list)
{
    Conductor* c = conductor();
    return c != nullptr && list != nullptr ? c->GetCodecList(list) : -1;
}

int32_t MirnEngine::SetTraceFile(const char* path)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetTraceFile(path) : -1;
}

int32_t MirnEngine::GetStatistics(MediaStatistics* stats)
{
    Conductor* c = conductor();
    return c != nullptr && stats != nullptr ? c->GetStatistics(stats) : -1;
}

int32_t MirnEngine::GetRtpConfig(int32_t* packet_mode, void*, uint8_t* switches, int32_t* timeouts)
{
    Conductor* c = conductor();
    return c != nullptr ? c->GetRtpConfig(packet_mode, switches, timeouts) : -1;
}

int32_t MirnEngine::SetRtpConfig(const int32_t* packet_mode, const void*, const uint8_t* switches,
                                 const int32_t* timeouts)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetRtpConfig(packet_mode, switches, timeouts) : -1;
}

int32_t MirnEngine::SetAudioDevices(int32_t recording_index, int32_t playout_index)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetAudioDevices(recording_index, playout_index) : -1;
}

int32_t MirnEngine::SetSpeakerVolume(uint32_t volume)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetSpeakerVolume(volume) : -1;
}

int32_t MirnEngine::SetMicVolume(uint32_t volume)
{
    Conductor* c = conductor();
    return c != nullptr ? c->SetMicVolume(volume) : -1;
}

int32_t MirnEngine::Reserved() { return 0; }

int32_t MirnEngine::ReserveAudioPort()
{
    if (GetState() == MEDIA_ENGINE_NOT_CREATED)
        Init();
    Conductor* c = conductor();
    return c != nullptr ? c->ReserveAudioPort() : -1;
}
