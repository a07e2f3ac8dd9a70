#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// 16-bit PCM WAV files: reading a whole file, and writing one as audio arrives (the
// header's sizes are set when it is closed).
struct wav_audio {
    int sample_rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// False (with a reason in `error`) for a missing file or anything but 16-bit PCM.
bool wav_read(const std::string& path, wav_audio& out, std::string* error = nullptr);

class wav_writer {
public:
    wav_writer() = default;
    ~wav_writer();
    wav_writer(const wav_writer&) = delete;
    wav_writer& operator=(const wav_writer&) = delete;

    bool open(const std::string& path, int sample_rate, int channels);
    bool write(const int16_t* samples, size_t n);
    bool close();
    bool is_open() const { return file_ != nullptr; }
    uint64_t samples_written() const { return written_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
    int channels_ = 1;
};

bool wav_write(const std::string& path, int sample_rate, int channels, const std::vector<int16_t>& samples);
