/*
 * Keeps the session's flags, activation count and one listener behind a single mutex, and passes
 * interruptions to that listener on the thread that raises them.
 */
#include "engine/media/audio_session.h"

int local_audio_session::set_category_play_and_record()
{
    std::lock_guard<std::mutex> lock(mutex_);
    play_and_record_ = true;
    return 0;
}

int local_audio_session::set_active(bool active)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts only the step from inactive to active: true, true, false, true gives 2.
    if (active && !active_)
        ++activations_;
    active_ = active;
    return 0;
}

void local_audio_session::set_interruption_listener(listener l)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(l);
}

void local_audio_session::begin_interruption()
{
    // The listener is called on a copy, after the lock is released: the mutex isn't recursive, so
    // a listener calling set_active under it would deadlock.
    listener l;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        l = listener_;
    }
    if (l)
        l(interruption::began);
}

void local_audio_session::end_interruption()
{
    listener l;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        l = listener_;
    }
    if (l)
        l(interruption::ended);
}

bool local_audio_session::active() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

bool local_audio_session::play_and_record() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return play_and_record_;
}

int local_audio_session::activations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return activations_;
}
