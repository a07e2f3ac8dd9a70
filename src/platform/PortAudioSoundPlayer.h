#pragma once

#include "platform/SoundClip.h"
#include "platform/SoundPlayer.h"

#include "engine/portaudio/portaudio_host.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <vector>

// The desktop's sound output through PortAudio (the default output device): the ring-back
// tone, the end tone, packaged short sounds and the key clicks, mixed into one stream that
// runs only while something sounds. Packaged sounds are wave files. Without an output
// device nothing is played: the request is logged and answered NO.
//
// PortAudio's start is shared with the call's sound card. The stream is opened on the
// default output as it is when a sound starts and closed once nothing sounds (at the latest
// when another user has the devices read anew); before a ring or a tone starts on a closed
// stream the devices are read anew, so that a headset plugged in since is the one that rings.
class PortAudioSoundPlayer final : public SoundPlayer {
public:
    PortAudioSoundPlayer();
    ~PortAudioSoundPlayer() override;
    PortAudioSoundPlayer(const PortAudioSoundPlayer&) = delete;
    PortAudioSoundPlayer& operator=(const PortAudioSoundPlayer&) = delete;

    // The key clicks (1104, 1109, 1201) sound as a short click; other ids are not ours.
    void playSystemSound(int soundId) override;
    bool playShortResource(const QString& name, const QString& ext) override;
    bool playLongResource(const QString& name, const QString& ext, int repeats, double volume) override;
    void stop() override;
    // The desktop has one output: the route is kept and logged.
    void setLoudSpeaker(bool on) override;

    // Opens the sound output on the default device; false when there is none.
    bool hasOutputDevice();
    // The output's sample rate (0 before the output is open).
    int outputRate() const;
    bool isLongSoundPlaying() const;
    int soundingCount() const;
    bool loudSpeaker() const;

    // The click the key sounds are made of, at a sample rate.
    static SoundClip keyClick(int sampleRate);

private:
    struct Voice {
        std::shared_ptr<const std::vector<float>> pcm;
        size_t position = 0;
        int loopsLeft = 0;  // -1 until stopped
        float volume = 1;
        bool isLong = false;
    };
    struct Stream;

    // Joins PortAudio on first use and opens the stream when none is open, after having the
    // devices read anew when `fresh` and nothing sounds. False without an output.
    bool openLocked(bool fresh);
    // Closes the stream when nothing sounds (under control_).
    void closeIdleLocked();
    bool play(Voice voice);
    // A packaged sound, once or repeated, over the open output.
    bool playResource(const QString& name, const QString& ext, int repeats, float volume, bool isLong);
    std::shared_ptr<const std::vector<float>> samplesFor(const QString& path, QString* error);
    // The stream's callback: mixes what sounds; false when nothing is left.
    bool render(float* out, unsigned long frames);
    friend struct PortAudioCallback;

    std::shared_ptr<portaudio_host> host_;
    mutable std::mutex control_;  // the sound system, the stream and the cache
    bool joined_ = false;
    bool warned_ = false;
    QString device_;  // the output last opened, for the log
    std::unique_ptr<Stream> stream_;
    int rate_ = 0;
    int channels_ = 1;
    bool loudSpeaker_ = false;
    QHash<QString, std::shared_ptr<const std::vector<float>>> cache_;

    mutable std::mutex voicesLock_;  // what the stream's callback reads
    std::vector<Voice> voices_;
    bool running_ = false;
};
