/*
 * Stands in for a real media engine by logging requests and returning simple, predictable answers.
 * Most operations that change something append a Call under lock_, and a small state machine moves
 * between not created, initialised, started and stopped as they arrive. A test drives the engine
 * through the interface, then reads the log with calls() or count(). It can also steer the outcome
 * beforehand with the setters at the end, or push an event out through the stored callback.
 */
#include "engine/mediaengine/recording_media_engine.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

// The codecs the voice engine carries, in its order.
const MediaCodecInfo kCodecs[] = {
    {107, "AMR", 8000, 160, 1, 12200, 1},
    {18, "G729", 8000, 160, 1, 8000, 1},
    {101, "telephone-event", 8000, 160, 1, 0, 1},
};

} // namespace


// The caller must already hold lock_, which is not recursive, so this must not take it again. The
// parameters are copied, so the log stays valid after the caller's struct is gone.
void RecordingMediaEngine::record(const std::string& op, const MediaStreamParams* params, int value)
{
    Call c;
    c.op = op;
    if (params != nullptr)
        c.params = *params;
    c.value = value;
    calls_.push_back(c);
}

int32_t RecordingMediaEngine::Init()
{
    // Logged before the forced failure, so failed attempts count too. A repeated Init leaves a
    // later state, such as sound started, as it is.
    std::lock_guard g(lock_);
    record("Init");
    if (fail_init_)
        return -1;
    if (state_ == MEDIA_ENGINE_NOT_CREATED)
        state_ = MEDIA_ENGINE_INITIALISED;
    return 0;
}

int32_t RecordingMediaEngine::Uninit()
{
    std::lock_guard g(lock_);
    record("Uninit");
    state_ = MEDIA_ENGINE_NOT_CREATED;
    return 0;
}

int32_t RecordingMediaEngine::SetEventCallback(MediaEventCallback callback)
{
    std::lock_guard g(lock_);
    if (callback == nullptr)
        return -1;
    record("SetEventCallback");
    callback_ = callback;
    return 0;
}

int32_t RecordingMediaEngine::StartAudio(const MediaStreamParams* params)
{
    std::lock_guard g(lock_);
    // A null request is refused before logging and leaves no entry.
    if (params == nullptr)
        return -1;
    record("StartAudio", params);
    audio_started_ = true;
    state_ = MEDIA_ENGINE_SOUND_STARTED;
    return 0;
}

int32_t RecordingMediaEngine::StopAudio()
{
    std::lock_guard g(lock_);
    record("StopAudio");
    audio_started_ = false;
    // Stopping without a start keeps the state: an engine that is merely initialised stays so.
    if (state_ == MEDIA_ENGINE_SOUND_STARTED)
        state_ = MEDIA_ENGINE_SOUND_STOPPED;
    return 0;
}

int32_t RecordingMediaEngine::StartVideo(const MediaStreamParams* params)
{
    std::lock_guard g(lock_);
    record("StartVideo", params);
    return 0;
}

int32_t RecordingMediaEngine::StopVideo()
{
    std::lock_guard g(lock_);
    record("StopVideo");
    return 0;
}

int32_t RecordingMediaEngine::IsAudioStarted()
{
    std::lock_guard g(lock_);
    return audio_started_ ? 1 : 0;
}

int32_t RecordingMediaEngine::SendDtmf(char key)
{
    std::lock_guard g(lock_);
    record("SendDtmf", nullptr, key);
    // The zero test is needed because strchr also finds the string's terminator. Refused keys are
    // in the log by now, and lower-case letters are among them.
    if (!audio_started_ || strchr("0123456789*#ABCD", key) == nullptr || key == 0)
        return -1;
    return 0;
}

int32_t RecordingMediaEngine::SetMute(bool mute)
{
    std::lock_guard g(lock_);
    record("SetMute", nullptr, mute ? 1 : 0);
    return state_ == MEDIA_ENGINE_NOT_CREATED ? -1 : 0;
}

int32_t RecordingMediaEngine::SetLoudspeaker(bool on)
{
    std::lock_guard g(lock_);
    record("SetLoudspeaker", nullptr, on ? 1 : 0);
    return 0;
}

int32_t RecordingMediaEngine::SetTraceLevel(uint32_t filter)
{
    std::lock_guard g(lock_);
    record("SetTraceLevel", nullptr, static_cast<int>(filter));
    return 0;
}

int32_t RecordingMediaEngine::GetVersion(char* buffer)
{
    if (buffer == nullptr)
        return -1;
    // Eight characters and the terminator make the 9 bytes the buffer must hold.
    memcpy(buffer, "k_v2.2.0", 9);
    return 0;
}

int32_t RecordingMediaEngine::GetState()
{
    std::lock_guard g(lock_);
    return state_;
}

void RecordingMediaEngine::SetState(int32_t state)
{
    std::lock_guard g(lock_);
    state_ = state;
}

int32_t RecordingMediaEngine::IsCodecSupported(const char* text, bool by_number)
{
    if (text == nullptr)
        return 0;
    std::lock_guard g(lock_);
    if (!by_number && video_ && strcasecmp(text, "VP8") == 0)
        return 1;
    // By number, "18" finds G729, while text without digits becomes 0 and matches no entry. Names
    // match in any case, so "amr" finds AMR.
    for (const MediaCodecInfo& c : kCodecs) {
        if (by_number ? atoi(text) == c.payload_type : strcasecmp(text, c.name) == 0)
            return 1;
    }
    return 0;
}

int32_t RecordingMediaEngine::GetCodecList(MediaCodecList* list)
{
    if (list == nullptr)
        return -1;
    // Clearing first sets count to 0, which the loop then uses as its write index.
    memset(list, 0, sizeof *list);
    for (const MediaCodecInfo& c : kCodecs)
        list->codecs[list->count++] = c;
    return list->count;
}

int32_t RecordingMediaEngine::SetTraceFile(const char* path)
{
    std::lock_guard g(lock_);
    record("SetTraceFile");
    return path != nullptr && *path != 0 ? 0 : -1;
}

int32_t RecordingMediaEngine::GetStatistics(MediaStatistics* stats)
{
    if (stats == nullptr)
        return -1;
    // Zeroing also clears each group's valid field, so no group claims a measurement.
    memset(stats, 0, sizeof *stats);
    return 0;
}

// These six succeed without logging, so calls() does not show them, and GetRtpConfig leaves its
// outputs untouched.
int32_t RecordingMediaEngine::GetRtpConfig(int32_t*, void*, uint8_t*, int32_t*) { return 0; }
int32_t RecordingMediaEngine::SetRtpConfig(const int32_t*, const void*, const uint8_t*, const int32_t*) { return 0; }
int32_t RecordingMediaEngine::SetAudioDevices(int32_t, int32_t) { return 0; }
int32_t RecordingMediaEngine::SetSpeakerVolume(uint32_t) { return 0; }
int32_t RecordingMediaEngine::SetMicVolume(uint32_t) { return 0; }
int32_t RecordingMediaEngine::Reserved() { return 0; }

// Returns a copy, which the caller can go through while other threads keep adding entries.
std::vector<RecordingMediaEngine::Call> RecordingMediaEngine::calls() const
{
    std::lock_guard g(lock_);
    return calls_;
}

int RecordingMediaEngine::count(const std::string& op) const
{
    std::lock_guard g(lock_);
    int n = 0;
    for (const Call& c : calls_)
        n += c.op == op ? 1 : 0;
    return n;
}

// The callback is copied under the lock but called after its release, so it may call back into the
// engine without deadlock. It runs on the thread that called fire_event.
void RecordingMediaEngine::fire_event(int kind, int code, const char* text)
{
    MediaEventCallback cb;
    {
        std::lock_guard g(lock_);
        cb = callback_;
    }
    if (cb != nullptr)
        cb(kind, code, text);
}

// Takes effect at the next Init and stays until changed; the current state is not touched.
void RecordingMediaEngine::set_fail_init(bool fail)
{
    std::lock_guard g(lock_);
    fail_init_ = fail;
}

void RecordingMediaEngine::set_video_supported(bool on)
{
    std::lock_guard g(lock_);
    video_ = on;
}
