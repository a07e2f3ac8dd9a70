#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A sound as the sound player mixes it: mono samples in -1..1 at a sample rate.
struct SoundClip {
    int sampleRate = 0;
    std::vector<float> samples;

    // Reads a RIFF WAVE document: integer PCM of 8, 16, 24 or 32 bits or float samples of
    // 32 or 64 bits (also in the extensible format), any number of channels (mixed down).
    // Anything else, or a document whose chunks do not fit, is refused with `error` set.
    static bool fromWave(const QByteArray& bytes, SoundClip* clip, QString* error);
    static bool fromWaveFile(const QString& path, SoundClip* clip, QString* error);

    // The clip at another sample rate (linear interpolation).
    SoundClip resampled(int rate) const;
};
