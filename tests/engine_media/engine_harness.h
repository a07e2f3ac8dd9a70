#pragma once

#include "engine/media/codec_db.h"
#include "engine/media/echo_control.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/media_clock.h"
#include "engine/media/voice_engine.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace media_test {

inline std::string temp_path(const std::string& name)
{
    return (pavo::test::testHome() + "/").toStdString() + name;
}

// The codec set's entry of that name at 8000 Hz, mono.
inline codec_inst codec_named(const char* name)
{
    codec_inst c;
    ACMCodecDB::Codec(ACMCodecDB::CodecId(name, 8000, 1), &c);
    return c;
}

// The call set-up's processing, as the Conductor applies it: the speaker setting's echo
// control (on the file device without a room echo nothing is heard of the speaker, and
// the microphone goes out as it is), adaptive digital gain control (6 dBov, 9 dB,
// limiter), low noise suppression, an aggressive voice detector with silence sent as
// comfort noise, and noise suppression and gain control of the received audio.
inline void handset_processing(voice_engine& e, int channel)
{
    ASSERT_EQ(apply_echo_control(e, kSpeakerEchoControl), 0);
    ASSERT_EQ(e.SetAgcConfig(call_gain_control()), 0);
    ASSERT_EQ(e.SetAgcStatus(true, kAgcAdaptiveDigital), 0);
    ASSERT_EQ(e.SetNsStatus(true, kSpeakerEchoControl.noise_suppression), 0);
    ASSERT_EQ(e.SetVADStatus(channel, true, kVadAggressiveHigh, false), 0);
    ASSERT_EQ(e.SetRxNsStatus(channel, true, kNsHighSuppression), 0);
    ASSERT_EQ(e.SetRxAgcStatus(channel, true, kAgcAdaptiveDigital), 0);
}

// Binds a channel to a free loopback port pair; returns the port.
inline int bind_free_port(voice_engine& engine, int channel)
{
    static int next = 21000 + static_cast<int>(::getpid() % 500) * 40;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = next;
        next += 2;
        if (next > 60000)
            next = 21000;
        if (engine.SetLocalReceiver(channel, port, "127.0.0.1") == 0)
            return port;
    }
    return -1;
}

// One engine on a file device, its audio paced by a clock the test moves.
struct engine_side {
    engine_side(std::shared_ptr<manual_media_clock> clock, const std::string& input, const std::string& output)
    {
        file_audio_device::options o;
        o.input_path = input;
        o.output_path = output;
        device = std::make_shared<file_audio_device>(o, nullptr, clock);
        engine = std::make_unique<voice_engine>(device, clock);
    }
    std::shared_ptr<file_audio_device> device;
    std::unique_ptr<voice_engine> engine;
    int channel = -1;
    int port = -1;
};

// Init, the transport, and both directions started.
inline void start_both_ways(AudioDevice& dev, audio_transport& t)
{
    ASSERT_EQ(dev.Init(), 0);
    dev.RegisterAudioCallback(&t);
    ASSERT_EQ(dev.InitRecording(), 0);
    ASSERT_EQ(dev.InitPlayout(), 0);
    ASSERT_EQ(dev.StartRecording(), 0);
    ASSERT_EQ(dev.StartPlayout(), 0);
}

// How long a device may take (in real time) to reach its wait, or to handle a step once the
// clock moved: a stuck device fails the run after this.
inline constexpr int kStepWaitMs = 5000;

// Moves the clock in 20 ms steps, each time waiting (in real time) until every device
// has handled its two blocks, so that no step is skipped.
inline bool run_for(manual_media_clock& clock, std::initializer_list<paced_audio_device*> devices, int ms)
{
    std::vector<uint64_t> start;
    for (auto* d : devices)
        start.push_back(d->blocks_processed());
    for (int step = 1; step * 20 <= ms; ++step) {
        // Let each device reach its wait before time moves.
        if (!pavo::test::waitFor([&] { return clock.waiters() >= static_cast<int>(devices.size()); }, kStepWaitMs, 0))
            return false;
        clock.advance_ms(20);
        const bool handled = pavo::test::waitFor(
            [&] {
                size_t i = 0;
                for (auto* d : devices)
                    if (d->blocks_processed() < start[i++] + uint64_t(step) * 2)
                        return false;
                return true;
            },
            kStepWaitMs, 0);
        if (!handled)
            return false;
    }
    return true;
}

// Two or more engines, each on a clock of its own, moved one after the other in 20 ms
// steps: what the first sends in a step has left before the next one plays that step,
// as if the network took no time. Keeps calls between engines deterministic.
struct paced_side {
    manual_media_clock* clock;
    paced_audio_device* device;
};

inline bool run_in_turn(std::initializer_list<paced_side> sides, int ms)
{
    for (int step = 1; step * 20 <= ms; ++step) {
        for (const auto& s : sides) {
            const uint64_t target = s.device->blocks_processed() + 2;
            if (!pavo::test::waitFor([&] { return s.clock->waiters() >= 1; }, kStepWaitMs, 0))
                return false;
            s.clock->advance_ms(20);
            if (!pavo::test::waitFor([&] { return s.device->blocks_processed() >= target; }, kStepWaitMs, 0))
                return false;
        }
    }
    return true;
}

}  // namespace media_test
