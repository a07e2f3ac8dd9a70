#pragma once

#include <functional>
#include <mutex>

// The platform's audio session as the audio device needs it: the play-and-record
// category, activation, and interruptions (an incoming telephone call, an alarm).
class audio_session {
public:
    enum class interruption { began, ended };
    using listener = std::function<void(interruption)>;

    virtual ~audio_session() = default;
    virtual int set_category_play_and_record() = 0;
    virtual int set_active(bool active) = 0;
    virtual void set_interruption_listener(listener l) = 0;
};

// A session of our own on a desktop: it remembers what was asked of it, and lets its
// owner (a test, or the desktop's own signals) raise interruptions.
class local_audio_session final : public audio_session {
public:
    int set_category_play_and_record() override;
    int set_active(bool active) override;
    void set_interruption_listener(listener l) override;

    void begin_interruption();
    void end_interruption();
    bool active() const;
    bool play_and_record() const;
    int activations() const;

private:
    mutable std::mutex mutex_;
    listener listener_;
    bool active_ = false;
    bool play_and_record_ = false;
    int activations_ = 0;
};
