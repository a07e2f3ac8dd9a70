/*
 * Keeps PortAudio running for as long as anyone has acquired it, and restarts it on request to
 * read the device list anew. acquire and release count the users, open_stream and close_stream
 * count the streams, and refresh restarts the library only when there are users and no streams.
 * These counts and the running flag share one recursive lock, while the idle closers have a lock
 * of their own, so that a closer can call close_stream.
 */
#include "engine/portaudio/portaudio_host.h"

#include <algorithm>

namespace {

class library_api final : public portaudio_api {
public:
    PaError initialize() override { return Pa_Initialize(); }
    PaError terminate() override { return Pa_Terminate(); }
    PaDeviceIndex default_input() override { return Pa_GetDefaultInputDevice(); }
    PaDeviceIndex default_output() override { return Pa_GetDefaultOutputDevice(); }
    PaDeviceIndex device_count() override { return Pa_GetDeviceCount(); }
    const PaDeviceInfo* device_info(PaDeviceIndex device) override { return Pa_GetDeviceInfo(device); }
    PaError is_format_supported(const PaStreamParameters* in, const PaStreamParameters* out, double rate) override
    {
        return Pa_IsFormatSupported(in, out, rate);
    }
    PaError open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out, double rate,
                        unsigned long frames, PaStreamCallback* callback, void* user) override
    {
        return Pa_OpenStream(stream, in, out, rate, frames, paNoFlag, callback, user);
    }
    PaError set_finished_callback(PaStream* stream, PaStreamFinishedCallback* callback) override
    {
        return Pa_SetStreamFinishedCallback(stream, callback);
    }
    PaError start_stream(PaStream* stream) override { return Pa_StartStream(stream); }
    PaError stop_stream(PaStream* stream) override { return Pa_StopStream(stream); }
    PaError close_stream(PaStream* stream) override { return Pa_CloseStream(stream); }
    PaError is_stream_active(PaStream* stream) override { return Pa_IsStreamActive(stream); }
    const PaStreamInfo* stream_info(PaStream* stream) override { return Pa_GetStreamInfo(stream); }
};

} // namespace

std::shared_ptr<portaudio_api> portaudio_library()
{
    static const std::shared_ptr<portaudio_api> library = std::make_shared<library_api>();
    return library;
}

portaudio_host::portaudio_host(std::shared_ptr<portaudio_api> api) : api_(std::move(api)) {}

std::shared_ptr<portaudio_host> portaudio_host::shared()
{
    static const std::shared_ptr<portaudio_host> host = std::make_shared<portaudio_host>(portaudio_library());
    return host;
}

bool portaudio_host::acquire()
{
    std::lock_guard g(lock_);
    // up_ can be false with users present, after a refresh whose initialize failed, so a later
    // acquire tries the start again.
    if (!up_) {
        if (api_->initialize() != paNoError)
            return false;
        up_ = true;
    }
    ++users_;
    return true;
}

void portaudio_host::release()
{
    std::lock_guard g(lock_);
    // The zero test comes first so that a surplus release does not take the count below zero.
    if (users_ == 0 || --users_ > 0)
        return;
    if (up_)
        api_->terminate();
    up_ = false;
}

bool portaudio_host::up() const
{
    std::lock_guard g(lock_);
    return up_;
}

bool portaudio_host::refresh(const void* caller)
{
    {
        // Closers run under idle_lock_ alone, which is not recursive: one that called on_idle or
        // refresh would deadlock.
        std::lock_guard idle(idle_lock_);
        for (const auto& [owner, close_idle] : idle_)
            if (owner != caller)
                close_idle();
    }
    std::lock_guard g(lock_);
    // Checked after the closers have run, and under lock_, because another thread may have opened
    // a stream in between.
    if (users_ == 0 || streams_ > 0)
        return false;
    if (up_)
        api_->terminate();
    // terminate has already ended the old start, so a failed initialize leaves up_ false and
    // open_stream answers paNotInitialized until a later start succeeds.
    up_ = api_->initialize() == paNoError;
    ++refreshes_;
    return up_;
}

int portaudio_host::refreshes() const
{
    std::lock_guard g(lock_);
    return refreshes_;
}

PaError portaudio_host::open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out,
                                    double rate, unsigned long frames, PaStreamCallback* callback, void* user)
{
    // Holding the lock across the open stops refresh from terminating PortAudio between the up_
    // test and the count.
    std::lock_guard g(lock_);
    if (!up_)
        return paNotInitialized;
    const PaError err = api_->open_stream(stream, in, out, rate, frames, callback, user);
    if (err == paNoError)
        ++streams_;
    return err;
}

PaError portaudio_host::close_stream(PaStream* stream)
{
    std::lock_guard g(lock_);
    if (streams_ > 0)
        --streams_;
    return api_->close_stream(stream);
}

int portaudio_host::open_streams() const
{
    std::lock_guard g(lock_);
    return streams_;
}

void portaudio_host::on_idle(const void* owner, std::function<void()> close_idle)
{
    // Waits for closers that are running, so once an owner's removal returns, its closer is
    // neither running nor listed.
    std::lock_guard idle(idle_lock_);
    idle_.erase(std::remove_if(idle_.begin(), idle_.end(), [owner](const auto& e) { return e.first == owner; }),
                idle_.end());
    if (close_idle)
        idle_.emplace_back(owner, std::move(close_idle));
}
