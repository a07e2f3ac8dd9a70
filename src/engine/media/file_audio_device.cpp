#include "engine/media/file_audio_device.h"

#include <algorithm>

file_audio_device::file_audio_device(options opts, std::shared_ptr<audio_session> session,
                                     std::shared_ptr<media_clock> clock)
    : paced_audio_device(std::move(session), std::move(clock), opts.period_ms), opts_(std::move(opts))
{
}

file_audio_device::~file_audio_device()
{
    stop_thread();
    close_output();
}

int32_t file_audio_device::backend_init()
{
    if (!opts_.input_path.empty()) {
        if (!wav_read(opts_.input_path, input_, &error_))
            return -1;
        if (input_.sample_rate != kSampleRate || input_.channels != 1) {
            error_ = "input is not 8000 Hz mono";
            return -1;
        }
    }
    if (!opts_.output_path.empty()) {
        std::lock_guard<std::mutex> lock(output_mutex_);
        if (!output_.open(opts_.output_path, kSampleRate, 1)) {
            error_ = "cannot create output file";
            return -1;
        }
    }
    read_pos_ = 0;
    return 0;
}

void file_audio_device::backend_terminate()
{
    stop_thread();
    close_output();
}

bool file_audio_device::close_output()
{
    std::lock_guard<std::mutex> lock(output_mutex_);
    return output_.close();
}

bool file_audio_device::read_block(int16_t* block)
{
    const auto& s = input_.samples;
    if (s.empty())
        return false;
    size_t done = 0;
    while (done < kBlockSamples) {
        if (read_pos_ >= s.size()) {
            if (!opts_.loop_input)
                break;
            read_pos_ = 0;
        }
        const size_t take = std::min(kBlockSamples - done, s.size() - read_pos_);
        std::copy(s.begin() + read_pos_, s.begin() + read_pos_ + take, block + done);
        done += take;
        read_pos_ += take;
    }
    std::fill(block + done, block + kBlockSamples, int16_t{0});
    return done > 0;
}

void file_audio_device::write_block(const int16_t* block)
{
    std::lock_guard<std::mutex> lock(output_mutex_);
    if (output_.is_open())
        output_.write(block, kBlockSamples);
}
