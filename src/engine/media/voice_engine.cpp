/*
 * Connects numbered voice channels to one shared audio device. A control call finds its channel
 * under mutex_, lets the lock go and then works on the channel; failures come back as -1, often
 * with a code for LastError(). The device's audio thread enters through RecordedDataIsAvailable()
 * and NeedMorePlayData(), which walk a list of channels that is replaced, not edited, when a
 * channel comes or goes. Init() must succeed before CreateChannel() can. Device recording and
 * playout start when a channel first needs them and stop once no channel does. Where both are
 * needed, init_mutex_ is taken before mutex_.
 */
#include "engine/media/voice_engine.h"

#include "engine/media/codec_db.h"
#include "engine/media/null_audio_device.h"
#include "engine/media/wav_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// A missing device or clock is replaced here, so later code uses device_ without a null check. The
// snapshot starts as an empty list for the same reason: the audio callbacks dereference it without
// testing it.
voice_engine::voice_engine(std::shared_ptr<AudioDevice> device, std::shared_ptr<media_clock> clock)
    : device_(device ? std::move(device) : std::make_shared<null_audio_device>()),
      clock_(clock ? std::move(clock) : media_clock::shared()),
      snapshot_(std::make_shared<std::vector<std::shared_ptr<voice_channel>>>())
{
}

voice_engine::~voice_engine()
{
    // Does nothing if Init() never succeeded or Terminate() has already run.
    Terminate();
}

// Takes no lock itself: check_init(), channel() and DeleteChannel() call it with mutex_ held, and
// a std::mutex cannot be locked twice by one thread.
void voice_engine::set_error(int code) const
{
    last_error_ = code;
}

int voice_engine::LastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_error_;
}

// The lock is released on return, which lets CreateChannel() and SetSpeakerVolume() take mutex_
// themselves afterwards. The answer therefore describes the moment of the check, not the rest of
// the caller's work.
bool voice_engine::check_init()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_) {
        set_error(kVeNotInitialized);
        return false;
    }
    return true;
}

// Hands out shared ownership, so a channel that another thread deletes meanwhile stays alive until
// the caller is done with it. The two failures leave different codes: engine not initialised, or
// no such id. The name in `operation` serves the trace alone and may be null.
std::shared_ptr<voice_channel> voice_engine::channel(int id, const char* operation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_) {
        set_error(kVeNotInitialized);
        return nullptr;
    }
    auto it = channels_.find(id);
    if (it == channels_.end()) {
        set_error(kVeChannelNotValid);
        if (operation)
            media_trace(kTraceError, "%s() failed to locate channel", operation);
        return nullptr;
    }
    return it->second;
}

// The caller must hold mutex_. A fresh list is built because the audio thread may still be
// iterating over the old one without a lock; changing that one in place would break its loop. Each
// change to channels_ has to be followed by this call, or the audio callbacks keep serving the old
// set.
void voice_engine::rebuild_snapshot()
{
    auto list = std::make_shared<std::vector<std::shared_ptr<voice_channel>>>();
    for (auto& [id, ch] : channels_)
        list->push_back(ch);
    snapshot_ = std::move(list);
}

// The lock covers just the copying of the pointer, so audio processing does not hold up control
// calls. A caller that keeps the pointer keeps the list and its channels alive, and may thus serve
// a just deleted channel for one more block.
std::shared_ptr<const std::vector<std::shared_ptr<voice_channel>>> voice_engine::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

// `op` runs after mutex_ has been released, so it may call set_error() or take time without
// blocking the audio thread's snapshot(). Its result is returned unchanged; an unknown id gives -1
// without running it.
int voice_engine::on_channel(int id, const std::function<int(voice_channel&)>& op, const char* operation)
{
    auto ch = channel(id, operation);
    return ch ? op(*ch) : -1;
}

// Folds any non-zero result into -1 and records `error`. Success leaves the earlier error code in
// place, so LastError() means something only after a failed call.
int voice_engine::failing_with(int error, int result) const
{
    if (result == 0)
        return 0;
    set_error(error);
    return -1;
}

// Keeps the address, not a copy: the observer has to outlive its registration. A second
// registration replaces the first.
int voice_engine::RegisterVoiceEngineObserver(voice_engine_observer& observer)
{
    std::lock_guard<std::mutex> lock(observer_mutex_);
    observer_ = &observer;
    return 0;
}

// Waits for a callback in progress, because channel_report() holds the same mutex while calling.
// Once this returns the observer is no longer used and may be destroyed.
int voice_engine::DeRegisterVoiceEngineObserver()
{
    std::lock_guard<std::mutex> lock(observer_mutex_);
    observer_ = nullptr;
    return 0;
}

void voice_engine::channel_report(int channel, int code)
{
    // Held during the callback as well, so an observer must not register or deregister from inside
    // CallbackOnError(): it would block on a mutex its own thread holds.
    std::lock_guard<std::mutex> lock(observer_mutex_);
    if (observer_)
        observer_->CallbackOnError(channel, code);
}

int voice_engine::Init()
{
    // The device is set up outside the engine's lock: its audio thread takes the
    // device's callback lock first and the engine's lock second.
    std::lock_guard<std::mutex> init_lock(init_mutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated call hands back the first result and leaves the device alone.
        if (initialized_)
            return init_result_;
    }
    if (!apm_.valid())
        return -1;
    const int result = device_->Init();
    // Only a negative result is a failure. A positive one is kept and returned, so callers should
    // test for < 0 and not for != 0.
    if (result < 0)
        return -1;
    // Blocks may arrive from here on, before initialized_ is set. They find no channels, since
    // CreateChannel() refuses until then.
    device_->RegisterAudioCallback(this);
    std::lock_guard<std::mutex> lock(mutex_);
    initialized_ = true;
    init_result_ = result;
    return result;
}

int voice_engine::Terminate()
{
    std::lock_guard<std::mutex> init_lock(init_mutex_);
    // Declared outside the inner block so that the engine's references to the channels are dropped
    // at the end of the function, after the device has been stopped and with mutex_ free.
    std::map<int, std::shared_ptr<voice_channel>> doomed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialized_)
            return 0;
        // Cleared before the device goes down, so calls that look up a channel from now on fail
        // with kVeNotInitialized.
        initialized_ = false;
        doomed.swap(channels_);
        rebuild_snapshot();
    }
    // Done without mutex_, because a callback still running needs that lock in snapshot(). Holding
    // it here could leave the two threads waiting for each other.
    device_->StopRecording();
    device_->StopPlayout();
    device_->RegisterAudioCallback(nullptr);
    device_->Terminate();
    return 0;
}

bool voice_engine::Initialized() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

int voice_engine::CreateChannel()
{
    if (!check_init())
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    // The number is used up even if the channel then fails, and neither DeleteChannel() nor
    // Terminate() gives it back. If channel 3 fails, the next attempt is 4, so an old id never
    // reaches a newer channel.
    const int id = next_channel_++;
    auto ch = std::make_shared<voice_channel>(id, static_cast<voice_channel_listener*>(this), clock_);
    if (!ch->valid()) {
        media_trace(kTraceTerseInfo, "voice create channel fail:failed to initialize channel");
        return -1;
    }
    channels_[id] = ch;
    rebuild_snapshot();
    return id;
}

int voice_engine::DeleteChannel(int id)
{
    std::shared_ptr<voice_channel> ch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialized_) {
            set_error(kVeNotInitialized);
            return -1;
        }
        auto it = channels_.find(id);
        if (it == channels_.end()) {
            set_error(kVeChannelNotValid);
            return -1;
        }
        // This reference keeps the channel alive after the erase, for the stop calls made below
        // without the lock.
        ch = it->second;
        channels_.erase(it);
        rebuild_snapshot();
    }
    // The channel has already left the snapshot, so the count below sees just the remaining ones.
    ch->StopSend();
    ch->StopPlayout();
    ch->StopReceive();
    // Recording and playout stop with the last channel that used them.
    bool sending = false, playing = false;
    for (auto& c : *snapshot()) {
        sending = sending || c->Sending();
        playing = playing || c->Playing();
    }
    if (!sending)
        device_->StopRecording();
    if (!playing)
        device_->StopPlayout();
    return 0;
}

int voice_engine::SetLocalReceiver(int id, int port, const char* ip)
{
    return on_channel(id, [&](voice_channel& ch) { return failing_with(kVeSocketError, ch.SetLocalReceiver(port, ip)); });
}

int voice_engine::GetLocalReceiver(int id, int* port)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.GetLocalReceiver(port); });
}

int voice_engine::SetSendDestination(int id, int port, const char* ip)
{
    return on_channel(id,
                      [&](voice_channel& ch) { return failing_with(kVeInvalidIpAddress, ch.SetSendDestination(port, ip)); });
}

int voice_engine::StartReceive(int id)
{
    return on_channel(id, [&](voice_channel& ch) { return failing_with(kVeSocketError, ch.StartReceive()); });
}

int voice_engine::StopReceive(int id)
{
    return on_channel(id, [](voice_channel& ch) { return ch.StopReceive(); });
}

int voice_engine::StartPlayout(int id)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    // The device is shared, so it is started only if another channel has not done so already. It
    // comes before the channel: if it cannot start, the channel is left as it was.
    if (!device_->Playing()) {
        if (device_->InitPlayout() != 0) {
            media_trace(kTraceTerseInfo, "start play out fail:failed to initialize playout");
            set_error(kVeCannotStartPlayout);
            return -1;
        }
        if (device_->StartPlayout() != 0) {
            media_trace(kTraceTerseInfo, "start play out fail:failed to start playout");
            set_error(kVeCannotStartPlayout);
            return -1;
        }
    }
    return ch->StartPlayout();
}

int voice_engine::StopPlayout(int id)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    ch->StopPlayout();
    // With channels 0 and 1 playing, stopping 0 leaves the device running for 1; stopping 1 as
    // well turns it off.
    bool playing = false;
    for (auto& c : *snapshot())
        playing = playing || c->Playing();
    if (!playing)
        device_->StopPlayout();
    return 0;
}

int voice_engine::StartSend(int id)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    // Recorded blocks drive the encoders, and also the receive side of the channels while the
    // device is not playing; see RecordedDataIsAvailable().
    if (!device_->Recording()) {
        if (device_->InitRecording() != 0 || device_->StartRecording() != 0) {
            media_trace(kTraceTerseInfo, "voice start send preparation fail:failed to start recording");
            set_error(kVeCannotStartRecording);
            return -1;
        }
    }
    if (ch->StartSend() != 0) {
        set_error(kVeSendError);
        return -1;
    }
    return 0;
}

int voice_engine::StopSend(int id)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    ch->StopSend();
    bool sending = false;
    for (auto& c : *snapshot())
        sending = sending || c->Sending();
    if (!sending)
        device_->StopRecording();
    return 0;
}

int voice_engine::GetVersion(char* text, size_t size) const
{
    if (!text || size == 0)
        return -1;
    // snprintf cuts the text to fit and always terminates it: a size of 4 gives three characters.
    // A cut text still returns 0.
    std::snprintf(text, size, "%s", kVersion);
    return 0;
}

// The trace settings live outside the engine object, so these three calls work before Init() too.
int voice_engine::SetTraceFilter(unsigned filter)
{
    media_trace_set_filter(filter);
    return 0;
}

int voice_engine::SetTraceCallback(trace_callback* callback)
{
    media_trace_set_callback(callback);
    return 0;
}

int voice_engine::SetTraceFile(const char* path)
{
    return media_trace_set_file(path);
}

// Counts the whole table, including entries that GetCodec() refuses as unavailable. A caller
// listing codecs must step over a -1 and go on to the next index.
int voice_engine::NumOfCodecs() const
{
    return ACMCodecDB::kNumCodecs;
}

// The entry is copied out before its availability is tested, so *codec may have been filled in
// although the result is -1.
int voice_engine::GetCodec(int index, codec_inst* codec)
{
    if (ACMCodecDB::Codec(index, codec) != 0) {
        media_trace(kTraceTerseInfo, "voice get codec fail:invalid index");
        set_error(kVeInvalidArgument);
        return -1;
    }
    // An entry that cannot run here (SILK without its backend) is no codec of this engine.
    if (!ACMCodecDB::Available(index)) {
        media_trace(kTraceTerseInfo, "voice get codec fail:%s is not available", codec->plname);
        set_error(kVeInvalidArgument);
        return -1;
    }
    return 0;
}

int voice_engine::SetSendCodec(int id, const codec_inst& codec)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    // A codec missing from the table is an invalid argument; one that the channel itself turns
    // down is reported as kVeCodecError below.
    if (ACMCodecDB::CodecNumber(codec) < 0) {
        media_trace(kTraceTerseInfo, "voice set send codec fail:invalid codec and Engine do not support");
        set_error(kVeInvalidArgument);
        return -1;
    }
    // May still be null after a failure, hence the test before it is traced.
    const char* why = nullptr;
    if (ch->SetSendCodec(codec, &why) != 0) {
        if (why)
            media_trace(kTraceTerseInfo, "%s", why);
        set_error(kVeCodecError);
        return -1;
    }
    return 0;
}

int voice_engine::GetSendCodec(int id, codec_inst* codec)
{
    return on_channel(id, [&](voice_channel& ch) { return failing_with(kVeCodecError, ch.GetSendCodec(codec)); });
}

int voice_engine::SetSendCNPayloadType(int id, int type)
{
    return on_channel(id, [&](voice_channel& ch) { return failing_with(kVeInvalidArgument, ch.SetSendCNPayloadType(type)); });
}

int voice_engine::SetOctetAligned(int id, bool on)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SetOctetAligned(on); });
}

// The shared detector is set first, and if it refuses, the channel keeps its settings. `enable`
// also reaches that detector, so switching it off for one channel affects the voice flag that all
// channels receive.
int voice_engine::SetVADStatus(int id, bool enable, vad_modes mode, bool disable_dtx)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    // One detector serves the microphone; its mode is the last one asked for.
    if (apm_.SetVadStatus(enable, mode) != 0) {
        media_trace(kTraceError, "SetVADSafe: error in enable VAD");
        return -1;
    }
    return ch->SetVADStatus(enable, mode, disable_dtx);
}

// `operation` is used in the trace when the id is unknown.
int voice_engine::codec_extension(int id, const char* operation, const std::function<int(voice_channel&)>& op)
{
    return on_channel(
        id,
        [&](voice_channel& ch) {
            // The channel answers -2 when it has no send codec.
            const int r = op(ch);
            if (r == -2) {
                media_trace(kTraceError, "setCodecRate() failed to retrieve send codec");
                set_error(kVeCodecError);
            }
            // So -2 becomes -1 with kVeCodecError, another negative value becomes -1 with the last
            // error untouched, and 0 or more passes through.
            return r < 0 ? -1 : r;
        },
        operation);
}

int voice_engine::SetCodecBitrate(int id, int rate)
{
    return codec_extension(id, "SetCodecBitrate", [&](voice_channel& ch) { return ch.SetCodecBitrate(rate); });
}

int voice_engine::GetCodecBitrate(int id, int* rate)
{
    // Tested before the lookup, so a null pointer gives kVeInvalidArgument even for an unknown id.
    if (!rate) {
        set_error(kVeInvalidArgument);
        return -1;
    }
    return codec_extension(id, "GetCodecBitrate", [&](voice_channel& ch) { return ch.GetCodecBitrate(rate); });
}

int voice_engine::setPayloadLen(int id, int samples)
{
    return codec_extension(id, "setPayloadLen", [&](voice_channel& ch) { return ch.setPayloadLen(samples); });
}

int voice_engine::getPayloadLen(int id, int* samples)
{
    if (!samples) {
        set_error(kVeInvalidArgument);
        return -1;
    }
    return codec_extension(id, "getPayloadLen", [&](voice_channel& ch) { return ch.getPayloadLen(samples); });
}

// This and the other calls on apm_ take no channel id: they set the one processing stage that
// microphone audio passes before it is handed to the channels. They do not ask for Init() first.
int voice_engine::SetEcStatus(bool enable, ec_modes mode)
{
    return apm_.SetEcStatus(enable, mode);
}

int voice_engine::GetEcStatus(bool* enabled, ec_modes* mode)
{
    return apm_.GetEcStatus(enabled, mode);
}

int voice_engine::SetAecmMode(aecm_modes mode, bool comfort_noise)
{
    return apm_.SetAecmMode(mode, comfort_noise);
}

int voice_engine::SetAecConfig(const aec_config& config)
{
    return apm_.SetAecConfig(config);
}

echo_state voice_engine::GetEchoState() const
{
    return apm_.echo();
}

int voice_engine::SetProcessingRate(int hz)
{
    return apm_.SetProcessingRate(hz);
}

int voice_engine::RestartProcessing()
{
    return apm_.RestartProcessing();
}

int voice_engine::SetAgcStatus(bool enable, agc_modes mode)
{
    return apm_.SetAgcStatus(enable, mode);
}

int voice_engine::SetAgcConfig(const agc_config& config)
{
    return apm_.SetAgcConfig(config);
}

int voice_engine::GetAgcConfig(agc_config* config)
{
    return apm_.GetAgcConfig(config);
}

int voice_engine::SetNsStatus(bool enable, ns_modes mode)
{
    return apm_.SetNsStatus(enable, mode);
}

// Applies to the audio one channel receives, unlike SetAgcStatus(), which sets the stage shared by
// all channels.
int voice_engine::SetRxAgcStatus(int id, bool enable, agc_modes mode)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SetRxAgcStatus(enable, mode); });
}

int voice_engine::SetRxNsStatus(int id, bool enable, ns_modes mode)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SetRxNsStatus(enable, mode); });
}

int voice_engine::SendTelephoneEvent(int id, int event, bool out_of_band, int length_ms, int attenuation_db)
{
    return on_channel(id, [&](voice_channel& ch) {
        // Only out-of-band events are sent. An in-band request fails with kVeInvalidArgument
        // before the channel is asked.
        return failing_with(kVeInvalidArgument, out_of_band ? ch.SendTelephoneEvent(event, length_ms, attenuation_db) : -1);
    });
}

int voice_engine::SetSendTelephoneEventPayloadType(int id, unsigned char type)
{
    auto ch = channel(id);
    if (!ch)
        return -1;
    if (ch->SetSendTelephoneEventPayloadType(type) != 0) {
        media_trace(kTraceTerseInfo,
                    "voice set send telephone dtmf fail:failed to register send payload type, engine do not support");
        set_error(kVeInvalidArgument);
        return -1;
    }
    return 0;
}

int voice_engine::SetInputMute(int id, bool enable)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SetInputMute(enable); });
}

int voice_engine::GetInputMute(int id, bool* enabled)
{
    return on_channel(id, [&](voice_channel& ch) {
        // Tested after the lookup, so an unknown id is reported first; a null pointer gives -1
        // without setting an error code.
        if (!enabled)
            return -1;
        *enabled = ch.InputMute();
        return 0;
    });
}

int voice_engine::SetSpeakerVolume(unsigned int volume)
{
    if (!check_init())
        return -1;
    // The range is 0 to 255; 256 is refused before the device is touched.
    if (volume > 255 || device_->SetSpeakerVolume(volume) != 0) {
        set_error(kVeInvalidArgument);
        return -1;
    }
    // Locked after the device call, so that mutex_ is not held while the device works. The value
    // is stored only once the device has accepted it.
    std::lock_guard<std::mutex> lock(mutex_);
    speaker_volume_ = volume;
    return 0;
}

int voice_engine::SetMicVolume(unsigned int volume)
{
    if (!check_init())
        return -1;
    if (volume > 255 || device_->SetMicrophoneVolume(volume) != 0) {
        set_error(kVeInvalidArgument);
        return -1;
    }
    return 0;
}

int voice_engine::SetLoudspeakerStatus(bool enable)
{
    if (!check_init())
        return -1;
    return device_->SetLoudspeakerStatus(enable);
}

int voice_engine::GetLoudspeakerStatus(bool* enabled)
{
    if (!check_init() || !enabled)
        return -1;
    *enabled = device_->LoudspeakerStatus();
    return 0;
}

int voice_engine::SetRecordingDevice(int index)
{
    if (!check_init())
        return -1;
    return device_->SetRecordingDevice(index);
}

int voice_engine::SetPlayoutDevice(int index)
{
    if (!check_init())
        return -1;
    return device_->SetPlayoutDevice(index);
}

int voice_engine::GetRemoteRTCPData(int id, remote_rtcp_data* data)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.GetRemoteRTCPData(data); });
}

int voice_engine::GetRTCPStatistics(int id, call_statistics* stats)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.GetRTCPStatistics(stats); });
}

int voice_engine::SetPacketTimeoutNotification(int id, bool enable, int timeout_s)
{
    return on_channel(id, [&](voice_channel& ch) {
        return failing_with(kVeInvalidArgument, ch.SetPacketTimeoutNotification(enable, timeout_s));
    });
}

int voice_engine::SetPacketMode(int id, int mode)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SetPacketMode(mode); });
}

int voice_engine::SendRawPacket(int id, const uint8_t* data, size_t len)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.SendRaw(data, len); });
}

int voice_engine::GetSendSSRC(int id, unsigned int* ssrc)
{
    return on_channel(id, [&](voice_channel& ch) {
        if (!ssrc)
            return -1;
        *ssrc = ch.send_ssrc();
        return 0;
    });
}

int voice_engine::GetNetworkStatistics(int id, network_statistics* stats)
{
    return on_channel(id, [&](voice_channel& ch) { return ch.GetNetworkStatistics(stats); });
}

// Both inputs are read as headerless 16-bit mono samples at 16000 Hz and nothing checks this;
// another rate would come out at the wrong speed. Needs neither Init() nor a channel.
int voice_engine::MixPCMToWAV(const char* input1, const char* input2, const char* output)
{
    constexpr size_t kFrame = 160;  // 10 ms at 16000 Hz
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> a(input1 ? std::fopen(input1, "rb") : nullptr, std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> b(input2 ? std::fopen(input2, "rb") : nullptr, std::fclose);
    if (!a || !b) {
        media_trace(kTraceError, "ConvertPCMToWAV failed to create player object");
        return -1;
    }
    wav_writer out;
    if (!output || !out.open(output, 16000, 1)) {
        media_trace(kTraceError, "ConvertPCMToWAV failed to create recorder object");
        return -1;
    }
    int result = 0;
    for (;;) {
        // Zeroed on each pass, so whatever a short read leaves unfilled is mixed as silence.
        int16_t fa[kFrame] = {}, fb[kFrame] = {};
        const size_t na = std::fread(fa, sizeof(int16_t), kFrame, a.get());
        const size_t nb = std::fread(fb, sizeof(int16_t), kFrame, b.get());
        // Ends when neither file fills a frame, so the shorter one is continued with silence. With
        // 400 and 200 samples the reads are 160/160, 160/40 and 80/0: two frames, 320 samples, are
        // written, and the last 80 are left out.
        if (na < kFrame && nb < kFrame)
            break;
        // Added as int, since the sum can exceed 16 bits: 30000 + 10000 is held at 32767 and does
        // not wrap to a negative value.
        for (size_t i = 0; i < kFrame; ++i)
            fa[i] = static_cast<int16_t>(std::clamp(int(fa[i]) + int(fb[i]), -32768, 32767));
        if (!out.write(fa, kFrame)) {
            media_trace(kTraceError, "ConvertPCMToWAV failed during converstion (write frame)");
            result = -1;
        } else {
            result = 0;
        }
    }
    // A failed close makes the whole conversion fail, even if each frame was written.
    if (!out.close())
        result = -1;
    return result;
}

void voice_engine::RecordedDataIsAvailable(const int16_t* samples, size_t n, int play_delay_ms, int rec_delay_ms)
{
    // The stack buffer below has a fixed size, so a block of another length is dropped whole.
    if (n != AudioDevice::kBlockSamples)
        return;
    // Processing changes the samples in place, and the device's buffer is const.
    int16_t block[AudioDevice::kBlockSamples];
    std::memcpy(block, samples, sizeof(block));
    // Stays true when no capture processing is needed, so the channels then take each block for
    // speech and do not treat it as silence.
    bool voice = true;
    // The two delays are passed on as one sum: 60 ms of playout and 40 ms of recording become 100.
    if (apm_.capture_needed())
        apm_.process_capture(block, n, play_delay_ms + rec_delay_ms, &voice);
    // One snapshot serves both loops, so they see the same channels even if one is created or
    // deleted in between.
    const auto list = snapshot();
    for (auto& ch : *list)
        ch->process_capture(block, n, voice);
    // Without a speaker nothing asks for playout; the receive side still has to run
    // for its reports.
    if (!device_->Playing())
        for (auto& ch : *list)
            ch->pump_receive();
}

void voice_engine::NeedMorePlayData(int16_t* samples, size_t n)
{
    // Comes before the length check, so a block of an unexpected size plays as silence and not as
    // whatever the buffer held.
    std::fill(samples, samples + n, int16_t{0});
    if (n != AudioDevice::kBlockSamples)
        return;
    const auto list = snapshot();
    // A single channel writes straight into the device's buffer and needs no mixing. An empty list
    // takes the other branch and yields silence.
    if (list->size() == 1) {
        (*list)[0]->get_playout(samples, n);
    } else {
        // Sums stay in int and are clamped once at the end. 30000 + 20000 - 25000 gives 25000;
        // clamping after each channel would give 32767 - 25000 = 7767.
        int mix[AudioDevice::kBlockSamples] = {};
        int16_t block[AudioDevice::kBlockSamples];
        for (auto& ch : *list) {
            // `block` is not cleared between channels, so the mix relies on get_playout() writing
            // all n samples, also for a channel that is not playing.
            ch->get_playout(block, n);
            for (size_t i = 0; i < n; ++i)
                mix[i] += block[i];
        }
        for (size_t i = 0; i < n; ++i)
            samples[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    }
    // Must follow the mixing: the analysis gets the very samples handed to the device, silence
    // included.
    apm_.analyze_render(samples, n);
}
