#pragma once

#include "engine/media/audio_device.h"
#include "engine/media/rate_converter.h"

#include "engine/portaudio/portaudio_host.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The real sound card through PortAudio: one duplex stream, 20 ms per callback, at 8000 Hz
// mono when the card takes that, else at the card's own rate with the audio converted to
// and from 8000 Hz. A machine without an input (or output) device reports a failed
// microphone (or speaker) from Init, and the engine runs on without it.
// Each captured block reaches the engine with the delays the stream itself measures (its
// callbacks' time stamps or, from a host without them, the latencies it gave at the open)
// and what our converters and buffers hold: the echo control looks for the speaker's echo
// from the moment it can first be heard.
//
// A card that goes away during a call (a USB headset pulled out) is noticed when PortAudio
// ends the stream by itself, or when its callbacks stop coming for a second; the device
// then goes through an interruption: the stream stops, the cards are looked at anew, and
// the stream starts again on the default devices, tried every half second while the call
// lasts.
//
// PortAudio's start is shared with the client's other sound users (the ring and tone
// player). Before each start of its stream the device has the cards read anew, so that a
// headset plugged in (or pulled out) since is (or is no longer) the default; while another
// user's stream plays (a ring), the cards stay as they were last read. A microphone or a
// speaker missing so far is looked for the same way before the call sets that way up: a
// machine that had no card when the first call began has one for the next.
class portaudio_audio_device final : public AudioDevice {
public:
    static constexpr std::chrono::milliseconds kSilentStreamLimit{1000};
    static constexpr std::chrono::milliseconds kRetryWait{500};

    explicit portaudio_audio_device(std::shared_ptr<audio_session> session = nullptr,
                                    std::shared_ptr<portaudio_host> host = nullptr);
    ~portaudio_audio_device() override;

    int32_t SetRecordingDevice(int index) override;
    int32_t SetPlayoutDevice(int index) override;
    std::string description() const override;

    // The stream's rate while it runs (8000, or the card's own), 0 when none runs.
    double stream_rate() const { return stream_rate_; }
    // How often the stream was started again on the default devices after a card went.
    int restarts() const { return restarts_; }
    // Whether a stream that was lost is being brought back (tried every kRetryWait).
    bool recovering() const { return recovering_; }

protected:
    int32_t backend_init() override;
    void backend_terminate() override;
    bool backend_has_microphone() const override { return input_device_ >= 0; }
    bool backend_has_speaker() const override { return output_device_ >= 0; }
    void backend_look_again() override;
    int32_t unit_start() override;
    int32_t unit_stop() override;

private:
    static int callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time_info,
                        PaStreamCallbackFlags status, void* user);
    static void finished(void* user);
    // A callback's moments, in seconds on the stream's clock: its own, the capture of its
    // first input sample and the playing of its first output sample.
    struct stream_times {
        double now, adc, dac;
    };
    stream_times times(const PaStreamCallbackTimeInfo* time_info) const;
    void process(const int16_t* in, int16_t* out, unsigned long frames, const PaStreamCallbackTimeInfo* time_info);
    // The rate to open the stream at: 8000 Hz when the card takes it, else its own; 0 when
    // neither is taken.
    double choose_rate(const PaStreamParameters* in, const PaStreamParameters* out);
    void watch();
    void recover(const std::string& why);
    void lost(const char* why);
    // The default devices of the cards as now read (under the host's hold).
    void take_defaults();

    std::shared_ptr<portaudio_host> host_;
    portaudio_api& api_;
    mutable std::mutex pa_lock_; // PortAudio's calls, the device numbers and the stream
    bool pa_initialized_ = false; // joined the host
    int list_read_ = -1;          // the host's refreshes when the device numbers were taken
    std::atomic<int> input_device_{-1};
    std::atomic<int> output_device_{-1};
    PaStream* stream_ = nullptr;
    std::atomic<double> stream_rate_{0};
    // The latencies the host gave when the stream opened, for hosts without time stamps.
    std::atomic<double> in_latency_{0}, out_latency_{0};
    std::atomic<int> restarts_{0};
    std::atomic<bool> recovering_{false};

    // The stream's audio at the card's rate (the callback's thread only).
    std::unique_ptr<rate_converter> down_, up_;
    std::vector<int16_t> captured_;   // at 8000 Hz, waiting for a whole 10 ms block
    std::vector<int16_t> to_play_;    // at the card's rate, waiting for the card
    std::vector<int16_t> scratch_;

    // The watcher: notices a card that went and brings the stream back.
    std::thread watcher_;
    std::mutex watch_lock_;
    std::condition_variable watch_wake_;
    bool watch_stop_ = false;
    bool stream_lost_ = false;
    std::string lost_reason_;
    std::atomic<bool> stopping_{false};   // our own stop: the stream's end is expected
    std::atomic<bool> streaming_{false};  // started by us and not stopped since
    std::atomic<int64_t> last_callback_ms_{0};
};
