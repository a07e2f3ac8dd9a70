// The media engine as the SIP core sees it: one abstract interface. The voice engine's
// facade implements it; the core holds the one in use (linphone_core_set_engine, set by
// the engine's linphonec_set_media_engine) and only ever calls through it.
#pragma once

#include <cstdint>

struct MediaStreamParams {
    int32_t payload_type = 0;
    char remote_addr[32] = {0};
    int32_t remote_port = 0;
    int32_t local_port = 0; // 0: the default 15004
    uint8_t enabled = 0;    // video only
    // What the session negotiated beside the codec: the codec's format parameters as the
    // far end wrote them (SDP fmtp), and the payload numbers of comfort noise and of
    // telephone events, -1 for none. Only what was negotiated is sent.
    char fmtp[64] = {0};
    int32_t cn_payload_type = -1;
    int32_t telephone_event_payload_type = -1;
    // The codec's name (SDP encoding name): the payload number is the session's, which
    // for a codec offered in two forms (AMR) is not the codec set's own. Empty: the
    // payload number names the codec.
    char codec_name[32] = {0};
};

constexpr int MEDIA_CODEC_LIST_MAX = 20;

struct MediaCodecInfo {
    int32_t payload_type;
    char name[32];
    int32_t clock_rate;
    int32_t packet_size; // samples
    int32_t channels;
    int32_t bit_rate;
    int32_t enabled;     // always 1
};

struct MediaCodecList {
    int32_t count;
    MediaCodecInfo codecs[MEDIA_CODEC_LIST_MAX];
};

struct MediaStatisticsGroup {
    int32_t valid;
    int32_t count;
    double sum;
    double mean;
    double minimum;
    double maximum;
    double last;
};

// Groups in order: listening quality (MOS), round-trip time (ms), packet loss (%),
// burst ratio, codec impairment.
struct MediaStatistics {
    MediaStatisticsGroup groups[5];
};

// What a media engine reports through its event callback (the `kind` argument).
enum media_event_kind {
    MEDIA_EVENT_RECEIVE_TIMEOUT = 0, // no voice received for too long: the call is dead
    MEDIA_EVENT_UPLINK_FAILURE = 1,
    MEDIA_EVENT_MEDIA = 2,
    MEDIA_EVENT_QUALITY = 3,
    MEDIA_EVENT_FIRST_VOICE = 4,     // the first voice packet of the call arrived
    MEDIA_EVENT_DIAGNOSTIC = 6       // a diagnostic text
};

// Kinds are media_event_kind values. Called on the media engine's timer thread.
typedef void (*MediaEventCallback)(int kind, int code, const char* text);

// Media engine states.
enum MediaEngineState {
    MEDIA_ENGINE_NOT_CREATED = 0,
    MEDIA_ENGINE_INITIALISED = 1,
    MEDIA_ENGINE_SOUND_STOPPED = 2,
    MEDIA_ENGINE_SOUND_STARTED = 3
};

namespace qm_media_engine {

// Every operation returns 0 for success and -1 for failure unless stated.
class MediaEngineInterface {
public:
    virtual int32_t Init() = 0;
    virtual int32_t Uninit() = 0;
    virtual int32_t SetEventCallback(MediaEventCallback callback) = 0;
    virtual int32_t StartAudio(const MediaStreamParams* params) = 0;
    virtual int32_t StopAudio() = 0;
    virtual int32_t StartVideo(const MediaStreamParams* params) = 0;
    virtual int32_t StopVideo() = 0;
    virtual int32_t IsAudioStarted() = 0;                 // 1 or 0
    virtual int32_t SendDtmf(char key) = 0;
    virtual int32_t SetMute(bool mute) = 0;
    virtual int32_t SetLoudspeaker(bool on) = 0;
    virtual int32_t SetTraceLevel(uint32_t filter) = 0;
    virtual int32_t GetVersion(char* buffer) = 0;         // at least 9 bytes
    virtual int32_t GetState() = 0;                       // MediaEngineState
    virtual void SetState(int32_t state) = 0;
    virtual int32_t IsCodecSupported(const char* text, bool by_number) = 0; // 1, 0, -1
    virtual int32_t GetCodecList(MediaCodecList* list) = 0;                  // count or -1
    virtual int32_t SetTraceFile(const char* path) = 0;
    virtual int32_t GetStatistics(MediaStatistics* stats) = 0;
    virtual int32_t GetRtpConfig(int32_t* packet_mode, void* reserved, uint8_t* switches, int32_t* timeouts) = 0;
    virtual int32_t SetRtpConfig(const int32_t* packet_mode, const void* reserved, const uint8_t* switches,
                                 const int32_t* timeouts) = 0;
    virtual int32_t SetAudioDevices(int32_t recording_index, int32_t playout_index) = 0;
    virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
    virtual int32_t SetMicVolume(uint32_t volume) = 0;
    virtual int32_t Reserved() = 0;
    // Binds the local RTP port of the next call before the core advertises it, so that
    // the port in the offer is the port that receives. The port, or -1 when this engine
    // binds at call start (the core then advertises its own choice).
    virtual int32_t ReserveAudioPort() { return -1; }
    virtual ~MediaEngineInterface() = default;
};

} // namespace qm_media_engine
