#pragma once

#include "engine/portaudio/portaudio_api.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// PortAudio's one start for the whole client, shared and counted between its users (the
// call's sound card, the ring and tone player, the device report).
//
// PortAudio reads the machine's sound devices only when it starts, so a headset plugged in
// (or pulled out) later is seen only after a terminate and a new initialize. Terminating
// closes every open stream, though: a ring would stop. So the list is read anew only while
// no stream is open; a user asks for that before it opens its stream (before each call and
// each ring or tone), and users whose stream merely sits idle close it first when asked.
class portaudio_host {
public:
    explicit portaudio_host(std::shared_ptr<portaudio_api> api);
    // The host over PortAudio itself, one per process.
    static std::shared_ptr<portaudio_host> shared();

    portaudio_api& api() { return *api_; }
    // Held while reading the device list and opening or closing a stream: the list is not
    // read anew meanwhile (a device's information lives until then).
    std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock(lock_); }

    // A user joins: PortAudio starts with the first. False when it cannot start (the user
    // has not joined).
    bool acquire();
    // A user leaves: PortAudio ends with the last.
    void release();
    // Whether PortAudio runs (a new start may have failed).
    bool up() const;

    // Reads the sound devices anew when no stream is open, after asking every other user
    // (all but `caller`) to close a stream that plays nothing. False when a stream is still
    // open (the list stays as it was) or nobody has joined.
    bool refresh(const void* caller = nullptr);
    // How often the list was read anew.
    int refreshes() const;

    // Streams open and close through here, so that a refresh knows of them.
    PaError open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out, double rate,
                        unsigned long frames, PaStreamCallback* callback, void* user);
    PaError close_stream(PaStream* stream);
    int open_streams() const;

    // What `owner` does when asked to close a stream that plays nothing (it must not wait
    // for a lock it may hold while calling the host); an empty one forgets the owner. Called
    // without the host's lock.
    void on_idle(const void* owner, std::function<void()> close_idle);

private:
    std::shared_ptr<portaudio_api> api_;
    mutable std::recursive_mutex lock_;
    int users_ = 0;
    bool up_ = false;
    int streams_ = 0;
    int refreshes_ = 0;
    std::mutex idle_lock_;  // the idle closers, and their calls
    std::vector<std::pair<const void*, std::function<void()>>> idle_;
};
