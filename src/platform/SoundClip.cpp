/*
 * Decodes RIFF WAVE bytes into a mono float clip and converts clips between sample rates.
 * fromWaveFile checks the size and loads the file, then leaves the work to fromWave, which walks
 * the chunks, checks the format and only then decodes frame by frame through sampleAt. The result
 * is built in a local clip and moved out at the end, so a refused document leaves the caller's
 * clip untouched.
 */
#include "platform/SoundClip.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Sounds of the package are short; anything larger is not one of ours.
constexpr qint64 kMaxWaveBytes = 64 * 1024 * 1024;

uint16_t le16(const char* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of `p` matters. The
    // uint8_t casts stop a signed char such as 0xFF from spreading its sign over the upper bits.
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}

uint32_t le32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16
           | uint32_t(uint8_t(p[3])) << 24;
}

// Returns false so that a caller can set the message and fail in one return statement; a null
// `error` drops the message.
bool clipFails(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// One sample of the given format at `p`, as -1..1.
float sampleAt(const char* p, int bits, bool isFloat)
{
    if (isFloat) {
        if (bits == 32) {
            float f;
            const uint32_t u = le32(p);
            std::memcpy(&f, &u, 4);
            // A NaN or an infinity becomes silence, since it would otherwise spoil the whole
            // frame's channel sum.
            return std::isfinite(f) ? f : 0.0f;
        }
        const uint64_t u = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return std::isfinite(d) ? float(d) : 0.0f;
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        return (float(uint8_t(p[0])) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(le16(p))) / 32768.0f;
    case 24: {
        // The three bytes go into the upper 24 bits so that the sample's sign lands in the sign
        // bit; shifting right by 8 then extends it. Bytes 00 00 80 give 0x80000000, then -8388608,
        // then -1.
        int32_t v = int32_t(uint32_t(uint8_t(p[0])) << 8 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 24);
        return float(v >> 8) / 8388608.0f;
    }
    default:
        // Stands for 32 bits: fromWave has refused the other widths before it decodes.
        return float(int32_t(le32(p))) / 2147483648.0f;
    }
}

} // namespace

bool SoundClip::fromWave(const QByteArray& bytes, SoundClip* clip, QString* error)
{
    const char* d = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return clipFails(error, QStringLiteral("not a RIFF WAVE document"));
    if (size > kMaxWaveBytes)
        return clipFails(error, QStringLiteral("too large for a sound"));

    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const char* data = nullptr;
    qint64 dataSize = 0;
    qint64 at = 12;
    // A chunk header takes 8 bytes, four of name and four of size; fewer left over at the end are
    // ignored.
    while (at + 8 <= size) {
        const char* chunk = d + at;
        const qint64 chunkSize = le32(chunk + 4);
        const qint64 body = at + 8;
        const qint64 available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at byte 16 of the chunk's body, so a shorter one must be
            // refused first.
            if (chunkSize < 16 || chunkSize > available)
                return clipFails(error, QStringLiteral("the format chunk is cut short"));
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            // The extensible format names the real one in its sub-format's first two bytes.
            if (format == 0xFFFE) {
                if (chunkSize < 40)
                    return clipFails(error, QStringLiteral("the extensible format chunk is cut short"));
                format = le16(chunk + 8 + 24);
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            // A writer that stopped early leaves a size larger than the data: take what is there.
            dataSize = std::min(chunkSize, available);
            // The walk ends at the data, so the format chunk has to come before it; otherwise the
            // format is still 0 below and the document is refused.
            break;
        }
        if (chunkSize > available)
            break;
        // Chunks are padded to an even length: a size of 5 moves on by 6. The 64-bit arithmetic
        // keeps a size near 4 GB from wrapping around.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (format == 0)
        return clipFails(error, QStringLiteral("no format chunk"));
    const bool isFloat = format == 3;
    if (format != 1 && !isFloat)
        return clipFails(error, QStringLiteral("sample format %1 is not PCM").arg(format));
    if (channels < 1 || channels > 16)
        return clipFails(error, QStringLiteral("%1 channels").arg(channels));
    if (rate < 1000 || rate > 384000)
        return clipFails(error, QStringLiteral("sample rate %1").arg(rate));
    const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk)
        return clipFails(error, QStringLiteral("%1-bit samples").arg(bits));
    if (!data)
        return clipFails(error, QStringLiteral("no data chunk"));

    const int bytesPerSample = bits / 8;
    const qint64 frameBytes = qint64(bytesPerSample) * channels;
    // Only whole frames count: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2 frames and
    // the last 2 bytes are dropped.
    const qint64 frames = dataSize / frameBytes;
    SoundClip out;
    out.sampleRate = int(rate);
    out.samples.resize(size_t(frames));
    for (qint64 f = 0; f < frames; ++f) {
        const char* frame = data + f * frameBytes;
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(frame + c * bytesPerSample, bits, isFloat);
        // Channels are averaged, so 0.5 and -0.25 give 0.125. The clamp is for float files, whose
        // samples may lie outside -1..1.
        out.samples[size_t(f)] = std::clamp(sum / float(channels), -1.0f, 1.0f);
    }
    *clip = std::move(out);
    return true;
}

bool SoundClip::fromWaveFile(const QString& path, SoundClip* clip, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return clipFails(error, f.errorString());
    // Checked before readAll() so that an oversized file is never loaded into memory.
    if (f.size() > kMaxWaveBytes)
        return clipFails(error, QStringLiteral("too large for a sound"));
    return fromWave(f.readAll(), clip, error);
}

SoundClip SoundClip::resampled(int rate) const
{
    // An unusable rate gives back the clip unchanged, still at its old rate. The empty case must
    // leave here too, because samples.size() - 1 below would wrap around.
    if (rate <= 0 || sampleRate <= 0 || rate == sampleRate || samples.empty())
        return *this;
    SoundClip out;
    out.sampleRate = rate;
    const double step = double(sampleRate) / rate;
    // Counts the output positions that do not pass the last input sample. Five samples from 44100
    // to 22050 have a step of 2, so floor(4 / 2) + 1 = 3 samples, taken at 0, 2 and 4.
    const size_t n = size_t(std::floor(double(samples.size() - 1) / step)) + 1;
    out.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double pos = double(i) * step;
        const size_t k = size_t(pos);
        const double frac = pos - double(k);
        const float a = samples[k];
        // On the last input sample there is no right-hand neighbour, so the sample is paired with
        // itself.
        const float b = k + 1 < samples.size() ? samples[k + 1] : a;
        out.samples[i] = float(a + (b - a) * frac);
    }
    return out;
}
