// Wave documents as the sound player reads them: the sample formats it takes, mixing down
// to mono, and the documents it refuses with a reason instead of reading past their end.
#include "platform/Resources.h"
#include "platform/SoundClip.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

QByteArray le16(int v)
{
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray fmtChunk(int format, int channels, int rate, int bits, bool extensible = false)
{
    QByteArray body = le16(extensible ? 0xFFFE : format) + le16(channels) + le32(quint32(rate))
                      + le32(quint32(rate * channels * bits / 8)) + le16(channels * bits / 8) + le16(bits);
    if (extensible)
        body += le16(22) + le16(bits) + le32(0) + le16(format) + QByteArray(14, '\x01');
    return "fmt " + le32(quint32(body.size())) + body;
}

QByteArray wave(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

QByteArray dataChunk(const QByteArray& samples, qint64 claimed = -1)
{
    QByteArray c = "data" + le32(quint32(claimed < 0 ? samples.size() : claimed)) + samples;
    if (samples.size() % 2)
        c += '\0';
    return c;
}

QByteArray pcm16(std::initializer_list<int> samples)
{
    QByteArray b;
    for (int s : samples)
        b += le16(s);
    return b;
}

} // namespace

TEST(SoundClip, ReadsTheSampleFormatsOfWaveFiles)
{
    float f[2] = {0.5f, -0.25f};
    QByteArray floats(reinterpret_cast<const char*>(f), 8);
    double d[1] = {0.75};
    QByteArray doubles(reinterpret_cast<const char*>(d), 8);
    struct Row {
        const char* what;
        QByteArray doc;
        int rate;
        std::vector<float> samples;
    } rows[] = {
        {"16-bit mono", wave(fmtChunk(1, 1, 8000, 16) + dataChunk(pcm16({16384, -32768, 0}))), 8000, {0.5f, -1.0f, 0.0f}},
        {"16-bit stereo mixed down", wave(fmtChunk(1, 2, 44100, 16) + dataChunk(pcm16({16384, 0, -16384, -16384}))), 44100,
         {0.25f, -0.5f}},
        {"8-bit", wave(fmtChunk(1, 1, 11025, 8) + dataChunk(QByteArray("\x80\xc0\x00", 3))), 11025, {0.0f, 0.5f, -1.0f}},
        {"24-bit", wave(fmtChunk(1, 1, 48000, 24) + dataChunk(QByteArray("\x00\x00\x40\x00\x00\xc0", 6))), 48000,
         {0.5f, -0.5f}},
        {"32-bit float", wave(fmtChunk(3, 1, 16000, 32) + dataChunk(floats)), 16000, {0.5f, -0.25f}},
        {"64-bit float", wave(fmtChunk(3, 1, 16000, 64) + dataChunk(doubles)), 16000, {0.75f}},
        {"extensible PCM", wave(fmtChunk(1, 1, 8000, 16, true) + dataChunk(pcm16({8192}))), 8000, {0.25f}},
        {"a chunk before the format, odd-sized and padded",
         wave("LIST" + le32(3) + QByteArray("abc\0", 4) + fmtChunk(1, 1, 8000, 16) + dataChunk(pcm16({-16384}))), 8000,
         {-0.5f}},
        {"data cut short: what is there", wave(fmtChunk(1, 1, 8000, 16) + dataChunk(pcm16({16384, 16384}), 4000)), 8000,
         {0.5f, 0.5f}},
        {"half a frame at the end is dropped", wave(fmtChunk(1, 1, 8000, 16) + dataChunk(QByteArray("\x00\x40\x00", 3))),
         8000, {0.5f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SoundClip clip;
        QString error;
        ASSERT_TRUE(SoundClip::fromWave(r.doc, &clip, &error)) << error.toStdString();
        EXPECT_EQ(clip.sampleRate, r.rate);
        ASSERT_EQ(clip.samples.size(), r.samples.size());
        for (size_t i = 0; i < r.samples.size(); ++i)
            EXPECT_NEAR(clip.samples[i], r.samples[i], 1e-4) << i;
    }
}

TEST(SoundClip, RefusesWhatIsNoSoundItCanRead)
{
    const QByteArray good = dataChunk(pcm16({1, 2}));
    struct Row {
        const char* what;
        QByteArray doc;
        const char* reason;
    } rows[] = {
        {"empty", QByteArray(), "not a RIFF WAVE"},
        {"an MP3 file", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x21", 10), "not a RIFF WAVE"},
        {"RIFF but not WAVE", "RIFF" + le32(4) + "AVI ", "not a RIFF WAVE"},
        {"no format", wave(good), "no format chunk"},
        {"no data", wave(fmtChunk(1, 1, 8000, 16)), "no data chunk"},
        {"compressed", wave(fmtChunk(2, 1, 8000, 4) + good), "not PCM"},
        {"no channels", wave(fmtChunk(1, 0, 8000, 16) + good), "0 channels"},
        {"absurd rate", wave(fmtChunk(1, 1, 7, 16) + good), "sample rate 7"},
        {"12-bit", wave(fmtChunk(1, 1, 8000, 12) + good), "12-bit"},
        {"format chunk claims more than there is", wave("fmt " + le32(4000) + QByteArray(16, '\0')), "cut short"},
        {"format chunk too small", wave("fmt " + le32(8) + QByteArray(8, '\0') + good), "cut short"},
        {"extensible cut short", wave("fmt " + le32(16) + le16(0xFFFE) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + good),
         "extensible"},
        {"a chunk claiming 4 GB", wave("JUNK" + le32(0xFFFFFFF0u) + QByteArray(8, '\0')), "no format chunk"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SoundClip clip;
        clip.sampleRate = 1;
        QString error;
        EXPECT_FALSE(SoundClip::fromWave(r.doc, &clip, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(r.reason))) << error.toStdString();
        EXPECT_EQ(clip.sampleRate, 1) << "a refused document leaves the clip alone";
    }
}

TEST(SoundClip, ResamplesByInterpolation)
{
    SoundClip clip;
    clip.sampleRate = 8000;
    for (int i = 0; i < 800; ++i)
        clip.samples.push_back(float(std::sin(2 * M_PI * 400 * i / 8000.0)));
    const SoundClip up = clip.resampled(44100);
    EXPECT_EQ(up.sampleRate, 44100);
    EXPECT_NEAR(double(up.samples.size()), 800 * 44100 / 8000.0, 6);
    // Still a 400 Hz sine: compare with the exact one.
    double worst = 0;
    for (size_t i = 0; i < up.samples.size(); ++i)
        worst = std::max(worst, std::abs(up.samples[i] - std::sin(2 * M_PI * 400 * double(i) / 44100)));
    EXPECT_LT(worst, 0.02);
    EXPECT_EQ(clip.resampled(8000).samples.size(), clip.samples.size());
}

TEST(SoundClip, ThePackagedEndToneIsAWaveItReads)
{
    SoundClip clip;
    QString error;
    ASSERT_TRUE(SoundClip::fromWaveFile(Resources::pathForResource("CallEnded", "wav"), &clip, &error))
        << error.toStdString();
    EXPECT_EQ(clip.sampleRate, 8000);
    EXPECT_NEAR(clip.samples.size() / 8000.0, 1.1, 0.05);
}
