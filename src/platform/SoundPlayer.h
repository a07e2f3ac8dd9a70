#pragma once

#include <QString>

#include <memory>

// Short sounds, the one shared long-sound player and the loudspeaker route.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void playSystemSound(int soundId) = 0;
    // A packaged sound file; false when there is no such file or nothing can play it.
    virtual bool playShortResource(const QString& name, const QString& ext) = 0;
    // Replaces the shared player: `repeats` extra loops (-1 until stopped), volume 0..1.
    virtual bool playLongResource(const QString& name, const QString& ext, int repeats, double volume) = 0;
    virtual void stop() = 0;
    virtual void setLoudSpeaker(bool on) = 0;

    // The packaged file of a sound: "name.ext", else "name.wav" (the package carries its
    // sounds as wave files where the handset had MP3 ones); null when there is neither.
    static QString packagedSoundPath(const QString& name, const QString& ext);

    // The installed player; the desktop's sound output (PortAudioSoundPlayer) unless
    // another was installed.
    static SoundPlayer& shared();
    static void install(std::shared_ptr<SoundPlayer> player);
};

// A stand-in for tests: sounds are checked and logged, nothing is heard, and what it was
// asked is kept so that tests can see it.
class SilentSoundPlayer final : public SoundPlayer {
public:
    void playSystemSound(int soundId) override;
    bool playShortResource(const QString& name, const QString& ext) override;
    bool playLongResource(const QString& name, const QString& ext, int repeats, double volume) override;
    void stop() override;
    void setLoudSpeaker(bool on) override { loudSpeaker_ = on; }

    int lastSystemSound() const { return lastSystemSound_; }
    QString current() const { return current_; }
    int repeats() const { return repeats_; }
    double volume() const { return volume_; }
    bool loudSpeaker() const { return loudSpeaker_; }

private:
    int lastSystemSound_ = 0;
    QString current_;
    int repeats_ = 0;
    double volume_ = 0;
    bool loudSpeaker_ = false;
};
