#include "engine/media/portaudio_audio_device.h"

#include "engine/media/media_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

portaudio_audio_device::portaudio_audio_device(std::shared_ptr<audio_session> session,
                                               std::shared_ptr<portaudio_host> host)
    : AudioDevice(std::move(session)), host_(host ? std::move(host) : portaudio_host::shared()), api_(host_->api())
{
    watcher_ = std::thread([this] { watch(); });
}

portaudio_audio_device::~portaudio_audio_device()
{
    {
        std::lock_guard g(watch_lock_);
        watch_stop_ = true;
    }
    watch_wake_.notify_all();
    watcher_.join();
    unit_stop();
    backend_terminate();
}

int32_t portaudio_audio_device::backend_init()
{
    std::lock_guard g(pa_lock_);
    if (!pa_initialized_) {
        if (!host_->acquire())
            return -1;
        pa_initialized_ = true;
    }
    auto hold = host_->hold();
    take_defaults();
    return 0;
}

void portaudio_audio_device::take_defaults()
{
    list_read_ = host_->refreshes();
    const PaDeviceIndex in = host_->up() ? api_.default_input() : paNoDevice;
    const PaDeviceIndex out = host_->up() ? api_.default_output() : paNoDevice;
    input_device_ = in == paNoDevice ? -1 : in;
    output_device_ = out == paNoDevice ? -1 : out;
}

void portaudio_audio_device::backend_look_again()
{
    std::lock_guard g(pa_lock_);
    if (!pa_initialized_ || stream_)
        return;
    host_->refresh(this);
    auto hold = host_->hold();
    if (host_->refreshes() != list_read_)
        take_defaults();
}

void portaudio_audio_device::backend_terminate()
{
    std::lock_guard g(pa_lock_);
    if (pa_initialized_) {
        host_->release();
        pa_initialized_ = false;
    }
}

int32_t portaudio_audio_device::SetRecordingDevice(int index)
{
    std::lock_guard g(pa_lock_);
    auto hold = host_->hold();
    if (!pa_initialized_ || !host_->up() || index < 0 || index >= api_.device_count())
        return -1;
    const PaDeviceInfo* info = api_.device_info(index);
    if (!info || info->maxInputChannels < 1)
        return -1;
    input_device_ = index;
    return 0;
}

int32_t portaudio_audio_device::SetPlayoutDevice(int index)
{
    std::lock_guard g(pa_lock_);
    auto hold = host_->hold();
    if (!pa_initialized_ || !host_->up() || index < 0 || index >= api_.device_count())
        return -1;
    const PaDeviceInfo* info = api_.device_info(index);
    if (!info || info->maxOutputChannels < 1)
        return -1;
    output_device_ = index;
    return 0;
}

int portaudio_audio_device::callback(const void* input, void* output, unsigned long frames,
                                     const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags, void* user)
{
    static_cast<portaudio_audio_device*>(user)->process(static_cast<const int16_t*>(input),
                                                         static_cast<int16_t*>(output), frames, time_info);
    return paContinue;
}

portaudio_audio_device::stream_times portaudio_audio_device::times(const PaStreamCallbackTimeInfo* t) const
{
    if (t != nullptr && t->inputBufferAdcTime > 0 && t->outputBufferDacTime > 0) {
        const double now = t->currentTime > 0 ? t->currentTime : t->inputBufferAdcTime + in_latency_;
        return {now, t->inputBufferAdcTime, t->outputBufferDacTime};
    }
    // No time stamps from this host (or half a stream): the latencies it gave at the open.
    return {0.0, -in_latency_.load(), out_latency_.load()};
}

void portaudio_audio_device::finished(void* user)
{
    auto* self = static_cast<portaudio_audio_device*>(user);
    // PortAudio ends the stream after our own stop too; only an end we did not ask for
    // means the card went.
    if (!self->stopping_)
        self->lost("the stream ended by itself");
}

// The delays handed to the engine with each block: since its first sample was captured, and
// until the first sample of the next block fetched is played. Their sum is the time from a
// block handed out to the capture of what the speaker made of it (the way through the air
// aside), whatever the card's buffers and our converters hold.
void portaudio_audio_device::process(const int16_t* in, int16_t* out, unsigned long frames,
                                     const PaStreamCallbackTimeInfo* time_info)
{
    last_callback_ms_ = now_ms();
    const stream_times t = times(time_info);
    const auto ms = [](double seconds) { return static_cast<int>(std::lround(seconds * 1000)); };
    if (!down_) {
        // The card runs at 8000 Hz: whole 10 ms blocks straight through, each captured and
        // played 10 ms after the one before.
        const int blocks = static_cast<int>(frames / kBlockSamples);
        const int16_t silence[kBlockSamples] = {};
        for (int b = 0; b < blocks; ++b) {
            const double offset = b * 0.010;
            deliver_recorded(in ? in + b * kBlockSamples : silence, ms(t.now - t.adc - offset),
                             ms(t.dac + offset - t.now));
            int16_t play[kBlockSamples];
            fetch_playout(play);
            if (out)
                std::memcpy(out + b * kBlockSamples, play, sizeof(play));
        }
        return;
    }
    // The card's own rate: its audio down to 8000 Hz in whole blocks, ours up to its rate.
    if (in) {
        down_->process(in, frames, captured_);
    } else {
        scratch_.assign(frames, 0);
        down_->process(scratch_.data(), frames, captured_);
    }
    // The input's end was captured at adc + frames / rate; the newest sample at 8000 Hz
    // trails it by the converter's backlog, and each one before it by a sample more. A
    // block fetched is played after what waits for the card and what the converter still
    // holds back. Each captured block is followed by one fetched, as at 8000 Hz: the
    // engine counts from the block it hands out next, and blocks captured two at a time
    // ahead of their turn would stand 10 ms apart against the same one.
    const double rate = stream_rate_;
    const double input_end = t.adc + double(frames) / rate;
    const double trailing = down_->backlog();
    size_t taken = 0;
    while (captured_.size() - taken >= kBlockSamples) {
        const double captured_at = input_end - (trailing + double(captured_.size() - taken)) / kSampleRate;
        const double played_at = t.dac + (double(to_play_.size()) + up_->backlog()) / rate;
        deliver_recorded(captured_.data() + taken, ms(t.now - captured_at), ms(played_at - t.now));
        taken += kBlockSamples;
        int16_t play[kBlockSamples];
        fetch_playout(play);
        up_->process(play, kBlockSamples, to_play_);
    }
    captured_.erase(captured_.begin(), captured_.begin() + static_cast<long>(taken));
    while (to_play_.size() < frames) {
        int16_t play[kBlockSamples];
        fetch_playout(play);
        up_->process(play, kBlockSamples, to_play_);
    }
    if (out)
        std::memcpy(out, to_play_.data(), frames * sizeof(int16_t));
    to_play_.erase(to_play_.begin(), to_play_.begin() + static_cast<long>(frames));
}

double portaudio_audio_device::choose_rate(const PaStreamParameters* in, const PaStreamParameters* out)
{
    if (api_.is_format_supported(in, out, kSampleRate) == paFormatIsSupported)
        return kSampleRate;
    // The card's own rates: the output's first (what is heard matters most), then the input's.
    for (const PaStreamParameters* p : {out, in}) {
        if (!p)
            continue;
        const PaDeviceInfo* info = api_.device_info(p->device);
        if (info && info->defaultSampleRate >= kSampleRate
            && api_.is_format_supported(in, out, info->defaultSampleRate) == paFormatIsSupported)
            return info->defaultSampleRate;
    }
    return 0;
}

int32_t portaudio_audio_device::unit_start()
{
    std::lock_guard g(pa_lock_);
    if (stream_)
        return 0;
    if (!pa_initialized_)
        return -1;
    // The cards anew before the stream starts (a call, or one brought back): a headset
    // plugged in since is the default now, one pulled out is gone. While another stream
    // plays, the list stays as it was and so do the device numbers.
    host_->refresh(this);
    auto hold = host_->hold();
    if (!host_->up())
        return -1;
    if (host_->refreshes() != list_read_)
        take_defaults(); // the numbers of a list read before mean nothing now
    PaStreamParameters in{}, out{};
    PaStreamParameters* in_p = nullptr;
    PaStreamParameters* out_p = nullptr;
    const PaDeviceInfo* in_info = input_device_ >= 0 ? api_.device_info(input_device_) : nullptr;
    const PaDeviceInfo* out_info = output_device_ >= 0 ? api_.device_info(output_device_) : nullptr;
    if (in_info && in_info->maxInputChannels > 0) {
        in.device = input_device_;
        in.channelCount = 1;
        in.sampleFormat = paInt16;
        in.suggestedLatency = in_info->defaultLowInputLatency;
        in_p = &in;
    }
    if (out_info && out_info->maxOutputChannels > 0) {
        out.device = output_device_;
        out.channelCount = 1;
        out.sampleFormat = paInt16;
        out.suggestedLatency = out_info->defaultLowOutputLatency;
        out_p = &out;
    }
    if (!in_p && !out_p)
        return -1;
    const double rate = choose_rate(in_p, out_p);
    if (rate <= 0) {
        media_trace(kTraceError, "Could not set preferred sample rate (result=%d)", paInvalidSampleRate);
        return paInvalidSampleRate;
    }
    if (rate == kSampleRate) {
        down_.reset();
        up_.reset();
    } else {
        down_ = std::make_unique<rate_converter>(static_cast<int>(rate), kSampleRate);
        up_ = std::make_unique<rate_converter>(kSampleRate, static_cast<int>(rate));
        media_trace(kTraceWarning, "The card refuses 8000 Hz: its own %.0f Hz, converted", rate);
    }
    captured_.clear();
    to_play_.clear();
    PaStream* stream = nullptr;
    const unsigned long frames = static_cast<unsigned long>(rate / 50); // 20 ms
    PaError err = host_->open_stream(&stream, in_p, out_p, rate, frames, &portaudio_audio_device::callback, this);
    if (err != paNoError) {
        media_trace(kTraceError, "Could not open the sound card's stream (result=%d)", err);
        return err;
    }
    api_.set_finished_callback(stream, &portaudio_audio_device::finished);
    const PaStreamInfo* info = api_.stream_info(stream);
    in_latency_ = info != nullptr && in_p != nullptr ? info->inputLatency : 0.0;
    out_latency_ = info != nullptr && out_p != nullptr ? info->outputLatency : 0.0;
    stopping_ = false;
    last_callback_ms_ = now_ms();
    err = api_.start_stream(stream);
    if (err != paNoError) {
        stopping_ = true;
        host_->close_stream(stream);
        return err;
    }
    stream_ = stream;
    stream_rate_ = rate;
    streaming_ = true;
    media_trace(kTraceStateInfo, "  Current HW sample rate is %f, ADB sample rate is %d", rate, kSampleRate);
    return 0;
}

int32_t portaudio_audio_device::unit_stop()
{
    std::lock_guard g(pa_lock_);
    if (!stream_)
        return 0;
    streaming_ = false;
    stopping_ = true;
    const PaError err = api_.stop_stream(stream_);
    host_->close_stream(stream_);
    stream_ = nullptr;
    stream_rate_ = 0;
    // A card that went may refuse the stop: the stream is closed all the same.
    return err == paNoError ? 0 : err;
}

void portaudio_audio_device::lost(const char* why)
{
    {
        std::lock_guard g(watch_lock_);
        stream_lost_ = true;
        lost_reason_ = why;
    }
    watch_wake_.notify_all();
}

void portaudio_audio_device::watch()
{
    std::unique_lock g(watch_lock_);
    while (!watch_stop_) {
        watch_wake_.wait_for(g, std::chrono::milliseconds(200), [this] { return watch_stop_ || stream_lost_; });
        if (watch_stop_)
            return;
        if (!stream_lost_ && streaming_ && now_ms() - last_callback_ms_ > kSilentStreamLimit.count()) {
            stream_lost_ = true;
            lost_reason_ = "no audio from the card for a second";
        }
        if (!stream_lost_)
            continue;
        stream_lost_ = false;
        const std::string why = lost_reason_;
        g.unlock();
        recover(why);
        g.lock();
    }
}

void portaudio_audio_device::recover(const std::string& why)
{
    if (!streaming_)
        return; // stopped meanwhile: nothing to bring back
    media_trace(kTraceWarning, "The sound card went (%s): the stream starts again on the default devices",
                why.c_str());
    recovering_ = true;
    struct clear_on_return {
        std::atomic<bool>& flag;
        ~clear_on_return() { flag = false; }
    } clear{recovering_};
    raise_interruption(audio_session::interruption::began);
    for (;;) {
        if (!Recording() && !Playing())
            return; // the call ended meanwhile
        {
            std::lock_guard pa(pa_lock_);
            if (!pa_initialized_)
                return;
        }
        // The stream starts on the cards read anew: one that went is gone from the list,
        // the new default is in.
        raise_interruption(audio_session::interruption::ended);
        if (unit_running()) {
            ++restarts_;
            media_trace(kTraceWarning, "The stream runs again at %.0f Hz", stream_rate_.load());
            return;
        }
        std::unique_lock g(watch_lock_);
        if (watch_wake_.wait_for(g, kRetryWait, [this] { return watch_stop_; }))
            return;
    }
}

std::string portaudio_audio_device::description() const
{
    std::lock_guard g(pa_lock_);
    auto hold = host_->hold();
    const auto name = [this](int index) -> std::string {
        const PaDeviceInfo* info = pa_initialized_ && host_->up() && index >= 0 ? api_.device_info(index) : nullptr;
        return info != nullptr && info->name != nullptr ? info->name : "none";
    };
    return "sound card, microphone " + name(input_device_) + ", speaker " + name(output_device_);
}
