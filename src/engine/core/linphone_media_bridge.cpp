// The core's way to the media engine: thin wrappers over the one engine set (it is
// process-wide: the voice engine owns the sound device), each -1 when none is set.
#include "engine/mediaengine/media_engine_interface.h"
#include "engine/core/linphone_core.h"
#include "engine/core/linphone_core_internal.h"

#include <mutex>

namespace {

// A function-local static is built on first use, and C++ makes that thread-safe, so the lock
// exists even when another file's static initialiser gets here first.
std::mutex& bridge_lock()
{
    static std::mutex m;
    return m;
}

// Returns a reference so that setting and clearing can assign through it. Hold bridge_lock() for
// as long as the reference is used.
qm_media_engine::MediaEngineInterface*& current()
{
    static qm_media_engine::MediaEngineInterface* e = nullptr;
    return e;
}

// Copies the pointer under the lock and lets go before the caller uses it, so a long engine call
// does not block setting or clearing. The lock therefore guards the pointer, not the engine's
// lifetime: the engine must outlive calls already under way.
qm_media_engine::MediaEngineInterface* engine()
{
    std::lock_guard g(bridge_lock());
    return current();
}

} // namespace

// Null is refused and leaves the present engine in place; unsetting goes through
// linphone_core_clear_engine. A second engine simply replaces the first, which is not
// uninitialised here.
int linphone_core_set_engine(qm_media_engine::MediaEngineInterface* e)
{
    if (e == nullptr)
        return -1;
    std::lock_guard g(bridge_lock());
    current() = e;
    return 0;
}

// Forgets the pointer without calling Uninit or deleting the engine, which stays its owner's
// business.
void linphone_core_clear_engine()
{
    std::lock_guard g(bridge_lock());
    current() = nullptr;
}

int media_engine_get_version(char* buffer)
{
    auto* e = engine();
    return e != nullptr ? e->GetVersion(buffer) : -1;
}

int linphone_core_engine_init()
{
    auto* e = engine();
    return e != nullptr ? e->Init() : -1;
}

int linphone_core_engine_uninit()
{
    auto* e = engine();
    return e != nullptr ? e->Uninit() : -1;
}

// The callback goes to the engine set at this moment and is not remembered here, so an engine set
// later needs its own registration.
int linphone_core_QEL_register_callback(void (*callback)(int, int, const char*))
{
    auto* e = engine();
    return e != nullptr ? e->SetEventCallback(callback) : -1;
}

int linphone_core_engine_start_audio(const MediaStreamParams* params)
{
    auto* e = engine();
    return e != nullptr ? e->StartAudio(params) : -1;
}

int linphone_core_engine_start_video(const MediaStreamParams* params)
{
    auto* e = engine();
    return e != nullptr ? e->StartVideo(params) : -1;
}

int linphone_core_engine_stop_audio()
{
    auto* e = engine();
    return e != nullptr ? e->StopAudio() : -1;
}

int linphone_core_engine_stop_video()
{
    auto* e = engine();
    return e != nullptr ? e->StopVideo() : -1;
}

int linphone_core_engine_send_dtmf(char key)
{
    auto* e = engine();
    return e != nullptr ? e->SendDtmf(key) : -1;
}

int linphone_core_engine_mute(bool mute)
{
    auto* e = engine();
    return e != nullptr ? e->SetMute(mute) : -1;
}

int linphone_core_engine_set_trace_level(unsigned level)
{
    auto* e = engine();
    return e != nullptr ? e->SetTraceLevel(level) : -1;
}

int linphone_core_engine_set_trace_file(const char* path)
{
    auto* e = engine();
    return e != nullptr ? e->SetTraceFile(path) : -1;
}

int linphone_core_engine_get_state()
{
    auto* e = engine();
    return e != nullptr ? e->GetState() : -1;
}

// Without an engine the answer is -1, which counts as true in a plain condition: compare the
// number instead.
int linphone_core_engine_is_codec_supported(const char* name)
{
    auto* e = engine();
    return e != nullptr ? e->IsCodecSupported(name, false) : -1;
}

int linphone_core_engine_reserve_audio_port()
{
    auto* e = engine();
    return e != nullptr ? e->ReserveAudioPort() : -1;
}
