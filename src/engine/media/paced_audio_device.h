#pragma once

#include "engine/media/audio_device.h"
#include "engine/media/media_clock.h"

#include <condition_variable>
#include <thread>

// A device without a sound card: a thread paced by the media clock that wakes once per
// period (20 ms by default) and moves that period's 10 ms blocks both ways. Waking per
// period rather than per block keeps an idle call cheap.
class paced_audio_device : public AudioDevice {
public:
    paced_audio_device(std::shared_ptr<audio_session> session, std::shared_ptr<media_clock> clock, int period_ms);
    ~paced_audio_device() override;

    // Blocks moved so far (both directions run together).
    uint64_t blocks_processed() const { return blocks_; }

protected:
    int32_t unit_start() override;
    int32_t unit_stop() override;
    // One captured block; false when the "microphone" has nothing (silence is sent).
    virtual bool read_block(int16_t* block) = 0;
    virtual void write_block(const int16_t* block) = 0;
    void stop_thread();

private:
    void run();

    std::shared_ptr<media_clock> clock_;
    int period_ms_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
    std::atomic<uint64_t> blocks_{0};
};
