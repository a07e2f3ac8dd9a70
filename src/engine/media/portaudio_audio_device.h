#pragma once

#include "engine/media/audio_device.h"
#include "engine/media/rate_converter.h"

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The PortAudio calls the device makes: the library's own, or (in tests, on a machine
// without a sound card) a sound card of the test's making.
class portaudio_api {
public:
    virtual ~portaudio_api() = default;
    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual PaDeviceIndex default_input() = 0;
    virtual PaDeviceIndex default_output() = 0;
    virtual PaDeviceIndex device_count() = 0;
    virtual const PaDeviceInfo* device_info(PaDeviceIndex device) = 0;
    virtual PaError is_format_supported(const PaStreamParameters* in, const PaStreamParameters* out, double rate) = 0;
    virtual PaError open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out,
                                double rate, unsigned long frames, PaStreamCallback* callback, void* user) = 0;
    virtual PaError set_finished_callback(PaStream* stream, PaStreamFinishedCallback* callback) = 0;
    virtual PaError start_stream(PaStream* stream) = 0;
    virtual PaError stop_stream(PaStream* stream) = 0;
    virtual PaError close_stream(PaStream* stream) = 0;
    virtual PaError is_stream_active(PaStream* stream) = 0;
};

// PortAudio itself.
std::shared_ptr<portaudio_api> portaudio_library();

// The real sound card through PortAudio: one duplex stream, 20 ms per callback, at 8000 Hz
// mono when the card takes that, else at the card's own rate with the audio converted to
// and from 8000 Hz. A machine without an input (or output) device reports a failed
// microphone (or speaker) from Init, and the engine runs on without it.
//
// A card that goes away during a call (a USB headset pulled out) is noticed when PortAudio
// ends the stream by itself, or when its callbacks stop coming for a second; the device
// then goes through an interruption: the stream stops, the cards are looked at anew, and
// the stream starts again on the default devices, tried every half second while the call
// lasts.
class portaudio_audio_device final : public AudioDevice {
public:
    static constexpr std::chrono::milliseconds kSilentStreamLimit{1000};
    static constexpr std::chrono::milliseconds kRetryWait{500};

    explicit portaudio_audio_device(std::shared_ptr<audio_session> session = nullptr,
                                    std::shared_ptr<portaudio_api> api = nullptr);
    ~portaudio_audio_device() override;

    int32_t SetRecordingDevice(int index) override;
    int32_t SetPlayoutDevice(int index) override;
    std::string description() const override;

    // The stream's rate while it runs (8000, or the card's own), 0 when none runs.
    double stream_rate() const { return stream_rate_; }
    // How often the stream was started again on the default devices after a card went.
    int restarts() const { return restarts_; }

protected:
    int32_t backend_init() override;
    void backend_terminate() override;
    bool backend_has_microphone() const override { return input_device_ >= 0; }
    bool backend_has_speaker() const override { return output_device_ >= 0; }
    int32_t unit_start() override;
    int32_t unit_stop() override;

private:
    static int callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time_info,
                        PaStreamCallbackFlags status, void* user);
    static void finished(void* user);
    void process(const int16_t* in, int16_t* out, unsigned long frames);
    // The rate to open the stream at: 8000 Hz when the card takes it, else its own; 0 when
    // neither is taken.
    double choose_rate(const PaStreamParameters* in, const PaStreamParameters* out);
    void watch();
    void recover(const std::string& why);
    void lost(const char* why);

    std::shared_ptr<portaudio_api> api_;
    mutable std::mutex pa_lock_; // PortAudio's calls, the device numbers and the stream
    bool pa_initialized_ = false;
    std::atomic<int> input_device_{-1};
    std::atomic<int> output_device_{-1};
    PaStream* stream_ = nullptr;
    std::atomic<double> stream_rate_{0};
    std::atomic<int> restarts_{0};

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
