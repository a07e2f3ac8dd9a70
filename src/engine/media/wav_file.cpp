/*
 * Reads and writes 16-bit PCM WAV data by hand, byte by byte, so the host's byte order does not
 * matter. Reading loads the whole file into memory and walks its chunks until it reaches the
 * audio. Writing puts down a 44-byte header with empty sizes, appends samples as they come, and
 * goes back on close to fill in the two sizes. Until that close the header claims no audio, so its
 * result matters as much as that of the writes.
 */
#include "engine/media/wav_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The bytes are widened to unsigned before shifting; a top byte of 0x80 or more shifted as a plain
// int would run into the sign bit.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. For 160 mono samples at
// 8000 Hz, data_bytes is 320, the RIFF size 356, the byte rate 16000 and the frame size 2.
void make_header(uint8_t h[44], int rate, int channels, uint32_t data_bytes)
{
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, static_cast<uint16_t>(channels));
    put32(h + 24, static_cast<uint32_t>(rate));
    put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    put16(h + 32, static_cast<uint16_t>(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}
}  // namespace

bool wav_read(const std::string& path, wav_audio& out, std::string* error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f)
        return fail(error, "cannot open file");
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a WAV file");
    size_t pos = 12;
    bool have_format = false;
    // A chunk header takes 8 bytes; requiring them here also keeps the subtraction for `available`
    // from wrapping below zero.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const size_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || available < 16)
                return fail(error, "short format chunk");
            const uint16_t format = le16(chunk + 8);
            out.channels = le16(chunk + 10);
            out.sample_rate = static_cast<int>(le32(chunk + 12));
            const uint16_t bits = le16(chunk + 22);
            if ((format != 1 && format != 0xFFFE) || bits != 16 || out.channels < 1 || out.sample_rate <= 0)
                return fail(error, "not 16-bit PCM");
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format)
                return fail(error, "data before format");
            // Halving drops an odd last byte: a chunk claiming 1000 bytes with 501 present gives
            // 250 samples.
            const size_t take = std::min(size, available) / 2;  // a cut file keeps what it has
            out.samples.resize(take);
            for (size_t i = 0; i < take; ++i)
                out.samples[i] = static_cast<int16_t>(le16(bytes.data() + body + 2 * i));
            return true;
        }
        if (size > available)
            break;
        // Chunks start on even offsets, so an odd one is followed by a pad byte: a body at 20 of
        // size 5 puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    return fail(error, "no audio data");
}

wav_writer::~wav_writer()
{
    close();
}

bool wav_writer::open(const std::string& path, int sample_rate, int channels)
{
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    channels_ = channels;
    written_ = 0;
    uint8_t header[44];
    make_header(header, sample_rate, channels, 0);
    if (std::fwrite(header, 1, sizeof(header), file_) != sizeof(header)) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // The rate is kept in the header already written; close() only fixes the sizes.
    return true;
}

bool wav_writer::write(const int16_t* samples, size_t n)
{
    if (!file_)
        return false;
    std::vector<uint8_t> bytes(n * 2);
    for (size_t i = 0; i < n; ++i)
        put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return false;
    // Counts single values, not frames, and only after a complete write; close() derives both
    // sizes from it.
    written_ += n;
    return true;
}

bool wav_writer::close()
{
    if (!file_)
        return true;
    const uint32_t data_bytes = static_cast<uint32_t>(written_ * 2);
    uint8_t sizes[4];
    bool ok = std::fseek(file_, 4, SEEK_SET) == 0;
    put32(sizes, 36 + data_bytes);
    ok = ok && std::fwrite(sizes, 1, 4, file_) == 4;
    ok = ok && std::fseek(file_, 40, SEEK_SET) == 0;
    put32(sizes, data_bytes);
    ok = ok && std::fwrite(sizes, 1, 4, file_) == 4;
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

bool wav_write(const std::string& path, int sample_rate, int channels, const std::vector<int16_t>& samples)
{
    wav_writer w;
    return w.open(path, sample_rate, channels) && w.write(samples.data(), samples.size()) && w.close();
}
