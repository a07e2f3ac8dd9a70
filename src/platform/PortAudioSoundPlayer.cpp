/*
 * Mixes packaged sounds and key clicks into a single PortAudio output stream. A play request takes
 * control_, opens the stream if needed, fetches samples already converted to the output rate and
 * adds a voice; PortAudio's callback thread then mixes the voices in render() until none is left.
 * The two sides share the voice list and running_, guarded by voicesLock_. Where both locks are
 * needed, control_ is taken first, and the callback takes only voicesLock_.
 */
#include "platform/PortAudioSoundPlayer.h"

#include "platform/Resources.h"
#include "platform/SoundDevices.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <numbers>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace {
// The handset's key clicks: the dial pad's (1201, 1109 on a tablet) and the keyboard's.
bool isKeyClick(int soundId)
{
    return soundId == 1104 || soundId == 1109 || soundId == 1201;
}
} // namespace

struct PortAudioSoundPlayer::Stream {
    PaStream* pa = nullptr;
};

struct PortAudioCallback {
    static int run(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user)
    {
        auto* self = static_cast<PortAudioSoundPlayer*>(user);
        return self->render(static_cast<float*>(output), frames) ? paContinue : paComplete;
    }
};

PortAudioSoundPlayer::PortAudioSoundPlayer() : host_(portaudio_host::shared())
{
    // Another user about to have the devices read anew: an idle stream goes. A player busy
    // under its lock keeps its stream, and the devices stay as they are this time.
    host_->on_idle(this, [this] {
        std::unique_lock lk(control_, std::try_to_lock);
        if (lk.owns_lock())
            closeIdleLocked();
    });
}

PortAudioSoundPlayer::~PortAudioSoundPlayer()
{
    // The registered callback captures this object, so it is replaced by an empty one before
    // anything is torn down.
    host_->on_idle(this, {});
    std::lock_guard lk(control_);
    if (stream_ && stream_->pa) {
        // Aborting drops the buffers still pending, where a plain stop would wait for them to play
        // out.
        Pa_AbortStream(stream_->pa);
        host_->close_stream(stream_->pa);
    }
    stream_.reset();
    if (joined_)
        host_->release();
}

void PortAudioSoundPlayer::closeIdleLocked()
{
    if (!stream_)
        return;
    {
        std::lock_guard lk(voicesLock_);
        // Once running_ reads false it stays false while the caller holds control_, because only
        // play() sets it and play() runs under that lock. The stream can therefore be closed after
        // voicesLock_ is released.
        if (running_)
            return;
    }
    host_->close_stream(stream_->pa);
    stream_.reset();
}

bool PortAudioSoundPlayer::openLocked(bool fresh)
{
    if (!joined_) {
        SoundDevices::quietLibraries();
        if (!host_->acquire()) {
            if (!warned_)
                qCWarning(lcSound) << "the sound system cannot start: sounds are not played";
            // The warning is logged once, but joined_ stays false, so the next request tries to
            // start the sound system again.
            warned_ = true;
            return false;
        }
        joined_ = true;
    }
    if (fresh) {
        closeIdleLocked();
        // A stream that still sounds survives closeIdleLocked(); the devices are then not read
        // anew and the sound joins that stream.
        if (!stream_)
            host_->refresh(this);
    }
    if (stream_)
        return true;
    // Lives to the end of the function, so it covers the device lookup, the reads through info,
    // which points into PortAudio's own memory, and the opening of the stream.
    auto hold = host_->hold();
    if (!host_->up())
        return false;
    portaudio_api& pa = host_->api();
    const PaDeviceIndex device = pa.default_output();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : pa.device_info(device);
    if (!info || info->maxOutputChannels < 1) {
        SoundDevices::reportMissing();
        return false;
    }
    // A reported 47999.6 becomes 48000; anything below 8000, such as 0, becomes 44100.
    const int rate = info->defaultSampleRate >= 8000 ? int(std::lround(info->defaultSampleRate)) : 44100;
    if (rate != rate_)
        cache_.clear();  // the sounds at the old device's rate
    rate_ = rate;
    // Mono where the device takes it (ALSA's default device converts), else stereo.
    for (int channels : {1, 2}) {
        // The counts are tried in ascending order, so once one exceeds the device's channels the
        // rest would too.
        if (channels > info->maxOutputChannels)
            break;
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = channels;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info->defaultHighOutputLatency;
        PaStream* stream = nullptr;
        if (host_->open_stream(&stream, nullptr, &out, rate_, paFramesPerBufferUnspecified, &PortAudioCallback::run,
                               this)
            == paNoError) {
            stream_ = std::make_unique<Stream>();
            stream_->pa = stream;
            // render() reads this without a lock. That works because it is written only while no
            // stream is open, and the new stream starts later, in play().
            channels_ = channels;
            const QString name = QStringLiteral("%1, %2 Hz, %3 channel(s)")
                                     .arg(QString::fromLocal8Bit(info->name))
                                     .arg(rate_)
                                     .arg(channels);
            if (name != device_)
                qCInfo(lcSound).noquote() << "sound output:" << name;
            device_ = name;
            return true;
        }
    }
    qCWarning(lcSound) << "the sound output device cannot be opened: sounds are not played";
    return false;
}

bool PortAudioSoundPlayer::hasOutputDevice()
{
    std::lock_guard lk(control_);
    return openLocked(false);
}

SoundClip PortAudioSoundPlayer::keyClick(int sampleRate)
{
    // 40 ms of a falling 1.4 kHz tone: short and dry, like a key.
    SoundClip clip;
    clip.sampleRate = sampleRate;
    // At 48000 Hz this is 1920 samples.
    const int n = sampleRate * 40 / 1000;
    clip.samples.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sampleRate;
        // The pitch stays constant and the loudness falls: the factor 0.35 shrinks by exp(-4.8)
        // over the 40 ms, to about 0.003, so the click ends without an audible step.
        clip.samples[size_t(i)] = float(0.35 * std::exp(-t * 120) * std::sin(2 * std::numbers::pi * 1400 * t));
    }
    return clip;
}

std::shared_ptr<const std::vector<float>> PortAudioSoundPlayer::samplesFor(const QString& path, QString* error)
{
    // Cached samples are already at rate_, which is why openLocked() empties the cache when the
    // rate changes. The caller holds control_ and has opened the output, so rate_ is set.
    if (auto it = cache_.constFind(path); it != cache_.constEnd())
        return *it;
    SoundClip clip;
    if (!SoundClip::fromWaveFile(path, &clip, error))
        return nullptr;
    auto samples = std::make_shared<const std::vector<float>>(clip.resampled(rate_).samples);
    cache_.insert(path, samples);
    return samples;
}

bool PortAudioSoundPlayer::play(Voice voice)
{
    // Under control_: the stream exists.
    bool start = false;
    {
        std::lock_guard lk(voicesLock_);
        // Added before the stream starts, so the first callback already finds it. If the stream is
        // running, its next callback that gets the lock picks the voice up and no start is needed.
        voices_.push_back(std::move(voice));
        start = !running_;
        running_ = true;
    }
    if (!start)
        return true;
    // A stream that completed is stopped before it starts again.
    if (Pa_IsStreamStopped(stream_->pa) == 0)
        Pa_AbortStream(stream_->pa);
    const PaError err = Pa_StartStream(stream_->pa);
    if (err != paNoError) {
        qCWarning(lcSound) << "the sound output does not start:" << Pa_GetErrorText(err);
        std::lock_guard lk(voicesLock_);
        // No callback will run to use the voices up, so they are dropped, and running_ goes back
        // to false so that the next play() tries to start again.
        voices_.clear();
        running_ = false;
        return false;
    }
    return true;
}

bool PortAudioSoundPlayer::render(float* out, unsigned long frames)
{
    // Frames are interleaved: 256 frames in stereo are 512 floats.
    const size_t count = size_t(frames) * size_t(channels_);
    std::fill(out, out + count, 0.0f);
    std::unique_lock lk(voicesLock_, std::try_to_lock);
    if (!lk.owns_lock())
        return true;  // a player call holds the list for a moment: silence this once
    for (Voice& v : voices_) {
        const std::vector<float>& pcm = *v.pcm;
        for (unsigned long f = 0; f < frames && !pcm.empty(); ++f) {
            if (v.position >= pcm.size()) {
                // The wrap happens when the next frame is wanted, not right after the last sample.
                // With loopsLeft 2 the sound is heard three times; with -1 the count is never
                // lowered, so it repeats until stop() removes the voice.
                if (v.loopsLeft == 0)
                    break;
                if (v.loopsLeft > 0)
                    --v.loopsLeft;
                v.position = 0;
            }
            const float s = pcm[v.position++] * v.volume;
            for (int c = 0; c < channels_; ++c)
                out[f * size_t(channels_) + size_t(c)] += s;
        }
    }
    // Voices are summed without scaling, so two at 0.7 reach 1.4 and are cut to 1.0.
    for (size_t i = 0; i < count; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // A voice that ended exactly at the buffer's end but has loops left is kept, and starts over
    // in the next callback.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.pcm->empty() || (v.position >= v.pcm->size() && v.loopsLeft == 0); }),
                  voices_.end());
    if (voices_.empty()) {
        // Cleared under the same lock in which play() adds a voice and tests running_. So play()
        // either adds its voice before this check, which keeps the stream going, or sees false and
        // restarts the stream.
        running_ = false;
        return false;
    }
    return true;
}

void PortAudioSoundPlayer::playSystemSound(int soundId)
{
    if (!isKeyClick(soundId)) {
        qCDebug(lcSound) << "system sound" << soundId << "has no desktop sound";
        return;
    }
    std::lock_guard lk(control_);
    if (!openLocked(false)) {
        qCDebug(lcSound) << "key click not played: no sound output";
        return;
    }
    const QString key = QStringLiteral(":key-click");
    // Kept in the same cache as the files, so a change of output rate drops the click too and it
    // is made again at the new rate.
    auto samples = cache_.value(key);
    if (!samples) {
        samples = std::make_shared<const std::vector<float>>(keyClick(rate_).samples);
        cache_.insert(key, samples);
    }
    play(Voice{samples, 0, 0, 1.0f, false});
}

bool PortAudioSoundPlayer::playShortResource(const QString& name, const QString& ext)
{
    return playResource(name, ext, 0, 1.0f, false);
}

bool PortAudioSoundPlayer::playLongResource(const QString& name, const QString& ext, int repeats, double volume)
{
    // Comes before the name is tested, so an empty name just silences the current long sound. It
    // also lets an otherwise idle stream be closed and the devices read anew in openLocked().
    stop();
    if (name.isEmpty())
        return false;
    // A negative count means until stopped; 2 means the sound plays once and is repeated twice.
    return playResource(name, ext, repeats < 0 ? -1 : repeats, float(std::clamp(volume, 0.0, 1.0)), true);
}

bool PortAudioSoundPlayer::playResource(const QString& name, const QString& ext, int repeats, float volume,
                                        bool isLong)
{
    const QString path = packagedSoundPath(name, ext);
    if (path.isNull()) {
        qCWarning(lcSound) << "no packaged sound" << name << ext;
        return false;
    }
    std::lock_guard lk(control_);
    // A ring or a tone plays on the devices as they are now; a short sound on the stream as
    // it is (reading the devices takes longer than the sound).
    if (!openLocked(isLong)) {
        qCInfo(lcSound) << "sound" << QFileInfo(path).fileName() << "not played: no sound output";
        return false;
    }
    QString error;
    auto samples = samplesFor(path, &error);
    if (!samples) {
        qCWarning(lcSound).noquote() << QFileInfo(path).fileName() << "cannot be played:" << error;
        return false;
    }
    return play(Voice{samples, 0, repeats, volume, isLong});
}

void PortAudioSoundPlayer::stop()
{
    std::lock_guard lk(voicesLock_);
    // Short sounds stay in the list and play to their end.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.isLong; }),
                  voices_.end());
    // Nothing left to sound: the stream is idle now (and may be closed), not at its next
    // callback.
    if (voices_.empty())
        running_ = false;
}

void PortAudioSoundPlayer::setLoudSpeaker(bool on)
{
    std::lock_guard lk(control_);
    loudSpeaker_ = on;
    qCDebug(lcSound) << "loudspeaker" << on << "(one output on the desktop)";
}

bool PortAudioSoundPlayer::loudSpeaker() const
{
    std::lock_guard lk(control_);
    return loudSpeaker_;
}

int PortAudioSoundPlayer::outputRate() const
{
    std::lock_guard lk(control_);
    return rate_;
}

bool PortAudioSoundPlayer::isLongSoundPlaying() const
{
    std::lock_guard lk(voicesLock_);
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.isLong; });
}

int PortAudioSoundPlayer::soundingCount() const
{
    std::lock_guard lk(voicesLock_);
    return int(voices_.size());
}
