// Usage: voice_engine_bench [call-seconds] [work|calls|all] [codec]   (default 10 all, every codec)
//
// First ("work") it measures the work itself: encode + decode + echo control, noise
// suppression, gain control and voice detection on both directions, for each codec, as a
// real-time factor (CPU seconds per second of audio).
// Then ("calls") it runs real calls: two engines on loopback, each with a file device paced by the
// real clock, all processing on, and reports the process's CPU time per call second as
// a share of one core (each engine stands for one handset, so the figure is halved).

#include "cli/Arguments.h"
#include "engine/media/audio_processing.h"
#include "engine/media/codec_db.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/voice_engine.h"
#include "engine/media/wav_file.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

// User plus system time of the whole process, all threads included, so a difference of two
// readings also covers work done on the engines' own threads.
double cpu_seconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The result depends only on the sample count: the seed is fixed, so every codec and every run
// gets the same signal.
std::vector<int16_t> speechlike(size_t samples)
{
    // Two formant-like tones with a syllable envelope and a little noise.
    std::vector<int16_t> out(samples);
    uint32_t seed = 7;
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / 8000.0;
        // The envelope swings between 0 and 1 three times a second, so loud and quiet stretches
        // alternate, one cycle in about 2667 samples.
        const double env = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3.0 * t);
        // Unsigned arithmetic wraps by definition, which this generator relies on. The upper bits
        // are reduced to -1000 to 1000 and scaled to at most 300 either way.
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<int>((seed >> 16) % 2001) - 1000) * 0.3;
        // The peak can't exceed 5000 + 2500 + 300 = 7800, so the cast to 16 bits doesn't overflow.
        // Larger amplitudes would need that sum checked again.
        out[i] = static_cast<int16_t>(env * (5000 * std::sin(2 * std::numbers::pi * 500 * t)
                                             + 2500 * std::sin(2 * std::numbers::pi * 1500 * t))
                                      + noise);
    }
    return out;
}

// Chooses the same echo, gain and noise modes that call_cpu sets through the engine. Change them
// in both places, or the two measurements stop describing the same processing.
void handset_processing(audio_processing& apm)
{
    apm.SetEcStatus(true, kEcAecm);
    apm.SetAecmMode(kAecmEarpiece, true);
    agc_config agc;
    agc.targetLeveldBOv = 6;
    agc.digitalCompressionGaindB = 9;
    agc.limiterEnable = true;
    apm.SetAgcConfig(agc);
    apm.SetAgcStatus(true, kAgcAdaptiveDigital);
    apm.SetNsStatus(true, kNsHighSuppression);
    apm.SetVadStatus(true, kVadAggressiveHigh);
}

// One line of the result tables. A rate that isn't positive means the codec database's own rate is
// kept.
struct codec_row {
    const char* name;
    int rate;
};

// Also the list of names that main accepts as CODEC, so a new name here belongs in the usage and
// error texts too.
const codec_row kRows[] = {{"PCMU", -1},  {"PCMA", -1},  {"G729", -1},  {"AMR", 4750}, {"AMR", 5150},
                           {"AMR", 5900}, {"AMR", 6700}, {"AMR", 7400}, {"AMR", 7950}, {"AMR", 10200},
                           {"AMR", 12200}};

// Looks the codec up by name at 8000 Hz, mono, and then replaces the rate if the row gives one:
// AMR with 4750 gets 4750, PCMU with -1 keeps the database's rate. The tables print the rate from
// here, so -1 isn't shown as such.
codec_inst codec_of(const codec_row& r)
{
    codec_inst c;
    ACMCodecDB::Codec(ACMCodecDB::CodecId(r.name, 8000, 1), &c);
    if (r.rate > 0)
        c.rate = r.rate;
    return c;
}

// One direction of a call, both ends: capture processing, encode, decode, receive
// processing, and the far end's render analysis.
double work_rtf(const codec_row& row, const std::vector<int16_t>& audio)
{
    const codec_inst c = codec_of(row);
    // Encoder and decoder are separate instances, like the two ends of a call, so neither works on
    // the other's state.
    auto enc = ACMCodecDB::CreateCodecInstance(c);
    auto dec = ACMCodecDB::CreateCodecInstance(c);
    enc->init_encoder();
    dec->init_decoder();
    audio_processing tx, rx;
    handset_processing(tx);
    // As the call set-up does: received audio is cleaned up for G.729 only.
    const bool g729 = std::string(row.name) == "G729";
    rx.SetNsStatus(g729, kNsHighSuppression);
    rx.SetAgcStatus(g729, kAgcAdaptiveDigital);
    const size_t frame = static_cast<size_t>(enc->frame_size());
    std::vector<int16_t> packet(frame);
    std::vector<uint8_t> bits(6000);
    std::vector<int16_t> out(8000);
    // Read after the set-up, so creating codecs and processing isn't counted.
    const double start = cpu_seconds();
    // Only whole frames are processed. With 160 samples per frame, the 160000 samples would make
    // 1000 passes.
    for (size_t pos = 0; pos + frame <= audio.size(); pos += frame) {
        // Processing takes 80 samples at a time, 10 ms at 8000 Hz. The frame size has to be a
        // multiple of 80, or the last block would run past the end of the packet.
        for (size_t b = 0; b < frame; b += 80) {
            int16_t block[80];
            std::copy(audio.begin() + pos + b, audio.begin() + pos + b + 80, block);
            // The block goes in as far-end sound before the same samples are processed as capture,
            // so echo control has a matching signal to work on.
            tx.analyze_render(block, 80);
            bool voice = false;
            tx.process_capture(block, 80, 41, &voice);
            std::copy(block, block + 80, packet.begin() + b);
        }
        const int n = enc->encode(packet.data(), frame, bits.data(), bits.size());
        const int m = dec->decode(bits.data(), static_cast<size_t>(n), out.data(), out.size());
        // Works through the whole blocks among the m decoded samples; when m is below 80 the loop
        // doesn't run.
        for (int b = 0; b + 80 <= m; b += 80)
            rx.process_capture(out.data() + b, 80, 0, nullptr);
    }
    // CPU seconds over seconds of audio: 0.1 s spent on 160000 samples, which are 20 s, gives
    // 0.005.
    return (cpu_seconds() - start) / (double(audio.size()) / 8000.0);
}

// Where the audio files of a run go: $TMPDIR when it is set.
std::string scratch_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Tries 200 even ports from base up to base + 398 and returns the first the engine accepts, which
// stays set as the channel's receiver. Even steps leave the odd port above free, where RTCP goes
// by convention. Returns -1 if none is accepted.
int free_port(voice_engine& e, int ch, int base)
{
    for (int p = base; p < base + 400; p += 2)
        if (e.SetLocalReceiver(ch, p, "127.0.0.1") == 0)
            return p;
    return -1;
}

// A real-time call between two engines; returns the CPU share of one core per engine.
double call_cpu(const codec_row& row, const std::string& input, int seconds, bool processing = true)
{
    // One clock is shared by both devices and both engines, so the two ends run on the same time.
    auto clock = std::make_shared<steady_media_clock>();
    // The process number in the name keeps runs side by side from writing to the same file.
    const std::string out = scratch_dir() + "/voice_engine_bench_out_" + std::to_string(getpid()) + ".wav";
    file_audio_device::options oa{input, "", true, 20};
    file_audio_device::options ob{input, out, true, 20};
    voice_engine a(std::make_shared<file_audio_device>(oa, nullptr, clock), clock);
    voice_engine b(std::make_shared<file_audio_device>(ob, nullptr, clock), clock);
    int chs[2];
    int ports[2];
    voice_engine* es[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        if (es[i]->Init() != 0)
            return -1;
        chs[i] = es[i]->CreateChannel();
        // Engine 0 searches from 42000 and engine 1 from 42500, so their ranges of 400 don't
        // overlap.
        ports[i] = free_port(*es[i], chs[i], 42000 + i * 500);
    }
    // A second loop is needed because each engine sends to the other's port, and both ports are
    // known only once the first loop is done.
    for (int i = 0; i < 2; ++i) {
        voice_engine& e = *es[i];
        const int ch = chs[i];
        e.SetSendDestination(ch, ports[1 - i], "127.0.0.1");
        e.SetSendCodec(ch, codec_of(row));
        // Without processing, a channel gets just its destination and codec before it starts,
        // which leaves coding and transport to be measured.
        if (!processing) {
            e.StartReceive(ch);
            e.StartPlayout(ch);
            e.StartSend(ch);
            continue;
        }
        e.SetVADStatus(ch, true, kVadAggressiveHigh, false);
        e.SetEcStatus(true, kEcAecm);
        e.SetAecmMode(kAecmEarpiece, true);
        agc_config agc;
        agc.targetLeveldBOv = 6;
        agc.digitalCompressionGaindB = 9;
        e.SetAgcConfig(agc);
        e.SetAgcStatus(true, kAgcAdaptiveDigital);
        e.SetNsStatus(true, kNsHighSuppression);
        // As the call set-up does: received audio is cleaned up for G.729 only.
        const bool g729 = std::string(row.name) == "G729";
        e.SetRxNsStatus(ch, g729, kNsHighSuppression);
        e.SetRxAgcStatus(ch, g729, kAgcAdaptiveDigital);
        e.SetPacketTimeoutNotification(ch, true, 20);
        e.StartReceive(ch);
        e.StartPlayout(ch);
        e.StartSend(ch);
    }
    // Set-up is over here, so the figure covers the running call only.
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = cpu_seconds() - cpu0;
    // The elapsed time is measured because a sleep may last longer than asked.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Read before Terminate, while the channel still exists, and from b, whose received packets
    // show that audio from a arrived.
    call_statistics stats;
    b.GetRTCPStatistics(chs[1], &stats);
    a.Terminate();
    b.Terminate();
    std::remove(out.c_str());
    if (stats.packetsReceived == 0)
        std::printf("  (warning: no packets received)\n");
    // With 0.6 s of CPU in 10 s the process used 0.06 of a core, so each of the two engines counts
    // for 0.03.
    return cpu / wall / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: voice_engine_bench [CALL_SECONDS] [work|calls|all] [CODEC]\n"
                        "  The voice engine's CPU cost: the work per second of audio for each codec, and real\n"
                        "  calls of CALL_SECONDS (default 10, from 1 to 600) between two engines on loopback.\n"
                        "  CODEC (PCMU, PCMA, G729 or AMR) limits the calls to one codec.\n";
    for (int i = 1; i < argc; ++i)
        if (cli::is_help(argv[i])) {
            std::fputs(usage, stdout);
            return 0;
        }
    int seconds = 10;
    // The count is tested first, so with too many arguments the number isn't read at all. Exit
    // code 64 is the usual one for wrong usage.
    if (argc > 4 || (argc > 1 && !cli::read_int("voice_engine_bench", "CALL_SECONDS", argv[1], 1, 600, &seconds))) {
        if (argc > 4)
            std::fprintf(stderr, "voice_engine_bench: too many arguments\n");
        std::fputs(usage, stderr);
        return 64;
    }
    const std::string parts = argc > 2 ? argv[2] : "all";
    const std::string only = argc > 3 ? argv[3] : "";
    // An empty name stands for every codec. Names must match exactly, capitals included, and the
    // choice limits the calls but not the work table.
    bool known_codec = only.empty();
    for (const auto& r : kRows)
        known_codec = known_codec || only == r.name;
    if ((parts != "work" && parts != "calls" && parts != "all") || !known_codec) {
        std::fprintf(stderr, "voice_engine_bench: %s %s: expected work, calls or all, and PCMU, PCMA, G729 or AMR\n",
                     parts.c_str(), only.c_str());
        std::fputs(usage, stderr);
        return 64;
    }
    const auto audio = speechlike(8000 * 20);
    std::printf("Voice engine CPU cost (echo control for mobile, noise suppression, gain control, VAD on)\n\n");
    if (parts != "calls") {
    std::printf("1. Work per second of audio, one direction, both ends (encode, decode, processing)\n");
    std::printf("   %-6s %6s  %14s  %12s\n", "codec", "rate", "real-time factor", "% of a core");
    for (const auto& r : kRows) {
        const double rtf = work_rtf(r, audio);
        std::printf("   %-6s %6d  %14.5f  %11.3f%%\n", r.name, codec_of(r).rate, rtf, rtf * 100.0);
    }
    }
    if (parts == "work")
        return 0;
    // Written only when calls are wanted, and removed after the last one, since both engines of
    // every call read it.
    const std::string input = scratch_dir() + "/voice_engine_bench_in_" + std::to_string(getpid()) + ".wav";
    wav_write(input, 8000, 1, audio);
    std::printf("\n2. Real-time calls on loopback, %d s each: CPU per engine (one handset's share)\n", seconds);
    std::printf("   %-6s %6s  %12s\n", "codec", "rate", "% of a core");
    // AMR is called at its lowest and highest rate only. Without a CODEC that makes five calls
    // here and two in the next part, about 70 s at the default length.
    for (const auto& r : kRows) {
        if ((std::string(r.name) == "AMR" && r.rate != 12200 && r.rate != 4750) || (!only.empty() && only != r.name))
            continue;
        const double share = call_cpu(r, input, seconds);
        std::printf("   %-6s %6d  %11.3f%%\n", r.name, codec_of(r).rate, share * 100.0);
    }
    std::printf("\n3. The same calls with every processing off (codec and transport only)\n");
    // Only PCMU and G729 run here; what they use less than in part 2 is the cost of the
    // processing.
    for (const auto& r : kRows) {
        if ((std::string(r.name) != "PCMU" && std::string(r.name) != "G729") || (!only.empty() && only != r.name))
            continue;
        const double share = call_cpu(r, input, seconds, false);
        std::printf("   %-6s %6d  %11.3f%%\n", r.name, codec_of(r).rate, share * 100.0);
    }
    std::remove(input.c_str());
    return 0;
}
