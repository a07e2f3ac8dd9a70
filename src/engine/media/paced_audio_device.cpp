#include "engine/media/paced_audio_device.h"

#include <pthread.h>

#include <vector>

paced_audio_device::paced_audio_device(std::shared_ptr<audio_session> session, std::shared_ptr<media_clock> clock,
                                       int period_ms)
    : AudioDevice(std::move(session)),
      clock_(clock ? std::move(clock) : media_clock::shared()),
      period_ms_(period_ms >= 10 ? period_ms / 10 * 10 : 10)
{
}

paced_audio_device::~paced_audio_device()
{
    stop_thread();
}

int32_t paced_audio_device::unit_start()
{
    stop_thread();
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return 0;
}

int32_t paced_audio_device::unit_stop()
{
    stop_thread();
    return 0;
}

void paced_audio_device::stop_thread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void paced_audio_device::run()
{
    pthread_setname_np(pthread_self(), "CaptureWorkerTh");  // 15 characters at most
    const int blocks_per_wake = period_ms_ / 10;
    std::vector<int16_t> rec(kBlockSamples * blocks_per_wake);
    int16_t play[kBlockSamples];
    std::unique_lock<std::mutex> lock(mutex_);
    int64_t due = clock_->now_us();
    while (!stop_) {
        due += int64_t(period_ms_) * 1000;
        clock_->wait_until(lock, wake_, due, [this] { return stop_; });
        if (stop_)
            break;
        lock.unlock();
        // The period's audio is captured first, then handed over block by block with
        // the playout in between, as a sound card's duplex callback would. Nothing waits
        // in between: what is written is played at once, and the period's captured blocks
        // hold what was played before it (a room's delay is all of the echo's).
        for (int b = 0; b < blocks_per_wake; ++b)
            if (!read_block(rec.data() + b * kBlockSamples))
                std::fill(rec.begin() + b * kBlockSamples, rec.begin() + (b + 1) * kBlockSamples, int16_t{0});
        for (int b = 0; b < blocks_per_wake; ++b) {
            deliver_recorded(rec.data() + b * kBlockSamples, 0, 0);
            fetch_playout(play);
            write_block(play);
            ++blocks_;
        }
        lock.lock();
    }
}
