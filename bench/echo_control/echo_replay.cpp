// The microphone path's echo control alone, offline: the bench's talker pairs through its
// rooms (or a headset), block by block into the audio processing as the file device hands
// them over, with no codec or network (and gain control, noise suppression and voice
// detection only with chain=1). Seconds instead of minutes: for trying the echo control's
// settings before the whole bench. Our frames more than 10 dB below their level in single
// talk; per room the echo in the far end's first second and from 1 s on, and at the seven
// starts our frames down and the far end's echo in our pauses; on a headset the same starts.
//
//   echo_replay [PAIR] [SETTING=VALUE...]
//     PAIR: recorded, zh or en (that pair only); settings: certainty, prior (dB),
//     proportion, take, explains (the linear stage's), over, floor (the suppressor's),
//     far (dB the far end is raised before it is played, as the receive side's gain
//     control may), chain (1: the call's processing after the echo control), codec (1:
//     then G.729 both ways), room (LEVEL@MS: that room only), delay (ms: the device's
//     figure, the file device's 0 unless given), farcodec (1: the far end as G.729 brings
//     it), echo (1: the far end alone only), trace (1: its first 3 s, 100 ms at a time)
#include "cli/Arguments.h"
#include "engine/media/codec_db.h"
#include "engine/media/audio_processing.h"
#include "engine/media/echo_control.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "speech_frames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using speech_frames::first_second_db;
using speech_frames::frame_db;
using speech_frames::kFrame;
using speech_frames::later;
using speech_frames::telephone_band;
constexpr double kStarts[] = {0, -1.0, -0.5, -0.25, 0.25, 0.5, 1.0};

struct result {
    std::vector<int16_t> out;
    echo_state state;
    double seconds = 0;
    bool ever_none = false;  // the echo control once said it heard no echo
};

// The microphone hears `near` and, in a room, the speaker playing `far`.
aec_config g_aec = kSpeakerEchoControl.aec;
bool g_chain = false;   // the call's gain control and noise suppression after the echo control
bool g_codec = false;   // ... and G.729 after those
double g_far_gain = 1;  // the far end raised (dB on the command line) before it is played
int g_delay_ms = 0;     // the device's figure from playout to capture: the file device's
bool g_trace = false;   // the far end alone: its first seconds 100 ms at a time
bool g_tracing = false;  // ... in this run
bool g_echo_only = false;  // the far end alone only
bool g_far_codec = false;  // the far end as a G.729 call brings it
// The bench's rooms: the direct sound 6 dB down at 25 ms (a laptop), 6 dB at 40 ms, 12 dB
// at 80 ms.
std::vector<room_echo> g_rooms = {{-6, 25}, {-6, 40}, {-12, 80}};

std::vector<double> levels(const std::vector<int16_t>& pcm, double* peak)
{
    return speech_frames::frame_levels(pcm, peak);
}

std::vector<int16_t> talker(const std::string& path, size_t repeats, size_t length)
{
    return speech_frames::talker("echo_replay", path, repeats, length);
}

// `pcm` through G.729's encoder and decoder, every frame coded (no silence left out).
std::vector<int16_t> g729_both_ways(const std::vector<int16_t>& pcm)
{
    codec_inst c;
    ACMCodecDB::Codec(ACMCodecDB::CodecId("G729", 8000, 1), &c);
    auto encoder = ACMCodecDB::CreateCodecInstance(c), decoder = ACMCodecDB::CreateCodecInstance(c);
    std::vector<int16_t> out;
    if (!encoder || !decoder || encoder->init_encoder() != 0 || decoder->init_decoder() != 0)
        return out;
    const size_t frame = size_t(encoder->frame_size());
    uint8_t payload[64];
    int16_t decoded[1600];
    for (size_t at = 0; frame > 0 && at + frame <= pcm.size(); at += frame) {
        const int bytes = encoder->encode(pcm.data() + at, frame, payload, sizeof payload);
        const int n = bytes > 0 ? decoder->decode(payload, size_t(bytes), decoded, 1600) : 0;
        out.insert(out.end(), decoded, decoded + std::max(n, 0));
    }
    out.resize(pcm.size(), 0);
    return out;
}

// `room` off: a headset.
result run(const std::vector<int16_t>& near, const std::vector<int16_t>& far, const room_echo& room)
{
    audio_processing apm;
    apm.SetAecConfig(g_aec);
    apm.SetEcStatus(true, kSpeakerEchoControl.mode);
    if (g_chain) {
        agc_config agc;
        agc.targetLeveldBOv = 6;
        agc.digitalCompressionGaindB = 9;
        agc.limiterEnable = true;
        apm.SetAgcConfig(agc);
        apm.SetAgcStatus(true, kAgcAdaptiveDigital);
        apm.SetNsStatus(true, kSpeakerEchoControl.noise_suppression);
        apm.SetVadStatus(true, kVadAggressiveHigh);
    }
    const auto h = room.impulse_response();
    result r;
    r.out.resize(near.size());
    std::chrono::steady_clock::duration spent{};
    double far_e = 0, out_e = 0;  // for the trace
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i) {
            const size_t t = pos + i;
            double s = near[t];
            for (size_t k = 0; k < h.size() && k <= t; ++k)
                if (h[k] != 0)
                    s += h[k] * far[t - k];
            mic[i] = int16_t(std::clamp(std::lround(s), -32768L, 32767L));
        }
        bool voice = true;
        int16_t play[80];
        std::copy(far.begin() + long(pos), far.begin() + long(pos) + 80, play);
        const auto t0 = std::chrono::steady_clock::now();
        apm.process_capture(mic, 80, g_delay_ms, &voice);
        apm.analyze_render(play, 80);
        spent += std::chrono::steady_clock::now() - t0;
        if ((pos / 80) % 10 == 9)  // (the state costs a transform a partition: looked at every 100 ms)
            r.ever_none = r.ever_none || apm.echo().path == double_talk_gate::coupling::none;
        if (g_tracing && pos < 8000 * 3) {
            for (size_t i = 0; i < 80; ++i) {
                far_e += double(far[pos + i]) * far[pos + i];
                out_e += double(mic[i]) * mic[i];
            }
            if ((pos / 80) % 10 == 9) {
                const echo_state e = apm.echo();
                printf("  %4zu ms: far %5.1f dB, out %5.1f dB below it (path %d, erle %.1f)\n", (pos + 80) / 8,
                       10 * std::log10(far_e / 800 + 1), 10 * std::log10((far_e + 1) / (out_e + 1)), int(e.path),
                       e.erle_db);
                far_e = out_e = 0;
            }
        }
        std::copy(mic, mic + 80, r.out.begin() + long(pos));
    }
    r.seconds = std::chrono::duration<double>(spent).count();
    if (g_codec)
        r.out = g729_both_ways(r.out);
    r.state = apm.echo();
    return r;
}

size_t best_lag(const std::vector<int16_t>& said, const std::vector<int16_t>& heard)
{
    size_t lag = 0;
    double best = -1;
    for (size_t l = 0; l <= 400; ++l) {
        double c = 0;
        for (size_t i = 8000; i + l < heard.size() && i < said.size(); i += 2)
            c += double(said[i]) * heard[i + l];
        if (c > best) {
            best = c;
            lag = l;
        }
    }
    return lag;
}

double g_reference = 0;

std::vector<double> gains_of(const std::vector<int16_t>& near, const std::vector<int16_t>& out, size_t lag)
{
    double peak = 0;
    const auto l = levels(near, &peak);
    std::vector<double> g;
    for (size_t f = 25; f < l.size(); ++f)
        if (l[f] >= peak - 30 && (f + 1) * kFrame + lag <= out.size())
            g.push_back(frame_db(out.data() + f * kFrame + lag, kFrame) - l[f]);
    return g;
}

// Our active frames more than 10 dB down; `out_of_band`: of those, the share of all
// active frames that hold nothing within 30 dB of our peak above G.729's input filter.
double down(const std::vector<int16_t>& near, const std::vector<int16_t>& out, size_t lag,
            double* out_of_band = nullptr)
{
    double peak = 0, band_peak = 0;
    const auto l = levels(near, &peak), band = levels(telephone_band(near), &band_peak);
    size_t n = 0, d = 0, outside = 0;
    for (size_t f = 25; f < l.size(); ++f) {
        if (l[f] < peak - 30 || (f + 1) * kFrame + lag > out.size())
            continue;
        ++n;
        const bool lost = frame_db(out.data() + f * kFrame + lag, kFrame) - l[f] < g_reference - 10;
        d += lost;
        outside += lost && band[f] < band_peak - 30;
    }
    if (out_of_band)
        *out_of_band = n ? 100.0 * double(outside) / double(n) : 0;
    return n ? 100.0 * double(d) / double(n) : 100;
}

void pauses(const std::vector<int16_t>& near, const std::vector<int16_t>& far, const std::vector<int16_t>& out,
            size_t lag, double* fe, double* he)
{
    double np = 0, fp = 0;
    const auto n = levels(near, &np), f = levels(far, &fp);
    size_t start = f.size();
    for (size_t i = 0; i < f.size() && start == f.size(); ++i)
        if (f[i] >= fp - 30)
            start = i;
    for (size_t i = std::max<size_t>(start + 50, 3); i + 3 < std::min(n.size(), f.size()); ++i) {
        if (f[i] < fp - 30 || (i + 1) * kFrame + lag > out.size())
            continue;
        bool silent = true;
        for (size_t j = i - 3; j <= i + 3 && silent; ++j)
            silent = n[j] < np - 40;
        if (!silent)
            continue;
        for (size_t k = 0; k < kFrame; ++k) {
            *fe += double(far[i * kFrame + k]) * far[i * kFrame + k];
            *he += double(out[i * kFrame + lag + k]) * out[i * kFrame + lag + k];
        }
    }
}

double mean_db(const std::vector<int16_t>& pcm, double from_s)
{
    const size_t from = size_t(from_s * 8000);
    return pcm.size() > from ? frame_db(pcm.data() + from, pcm.size() - from) : -200;
}


}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && cli::is_help(argv[1])) {
        printf("usage: echo_replay [PAIR] [SETTING=VALUE...]\n  The echo control alone on the bench's talker pairs (recorded, zh, en), offline.\n"
               "  Settings: certainty, prior, proportion, take, explains, over, floor, far (dB), chain (0/1),\n"
               "  codec (0/1: G.729 both ways after the processing), room (LEVEL@MS: that room only; else\n"
               "  -6@25, -6@40 and -12@80), delay (ms: the device's figure; the file device's 0), farcodec\n"
               "  (0/1: the far end as G.729 brings it), echo (0/1: the far end alone only), trace (0/1: its\n"
               "  first 3 s, 100 ms at a time).\n");
        return 0;
    }
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            only = a;
            continue;
        }
        const std::string key = a.substr(0, eq);
        const double v = std::atof(a.c_str() + eq + 1);
        if (key == "certainty")
            g_aec.gate.certainty = v;
        else if (key == "prior")
            g_aec.gate.prior_db = v;
        else if (key == "over")
            g_aec.suppressor.overestimate = v;
        else if (key == "floor")
            g_aec.suppressor.floor_db = v;
        else if (key == "far")
            g_far_gain = std::pow(10.0, v / 20);
        else if (key == "chain")
            g_chain = v != 0;
        else if (key == "codec")
            g_codec = v != 0;
        else if (key == "proportion")
            g_aec.gate.proportion = v;
        else if (key == "take")
            g_aec.gate.take_over_db = v;
        else if (key == "explains")
            g_aec.gate.explains_db = v;
        else if (key == "delay")
            g_delay_ms = int(v);
        else if (key == "trace")
            g_trace = v != 0;
        else if (key == "echo")
            g_echo_only = v != 0;
        else if (key == "farcodec")
            g_far_codec = v != 0;
        else if (key == "room") {
            room_echo r;
            std::string why;
            if (!room_echo::parse(a.substr(eq + 1), &r, &why)) {
                fprintf(stderr, "echo_replay: room %s: %s\n", a.c_str() + eq + 1, why.c_str());
                return 64;
            }
            g_rooms = {r};
        } else {
            fprintf(stderr, "echo_replay: no setting %s\n", key.c_str());
            return 64;
        }
    }
    if (!only.empty() && only != "recorded" && only != "zh" && only != "en") {
        fprintf(stderr, "echo_replay: no pair %s (recorded, zh, en)\n", only.c_str());
        return 64;
    }
    const std::string media = MEDIA_DATA_DIR, spoken = SPOKEN_DIR;
    struct pair {
        std::string name;
        std::vector<int16_t> near, far;
    };
    std::vector<pair> pairs;
    {
        auto a = talker(media + "/talker_a.wav", 2, 0);
        pairs.push_back({"recorded", a, talker(media + "/talker_b.wav", 3, a.size())});
        auto zh = talker(spoken + "/talker_zh.wav", 2, 0), en = talker(spoken + "/talker_en.wav", 2, 0);
        pairs.push_back({"zh", zh, talker(spoken + "/talker_en.wav", 4, zh.size())});
        pairs.push_back({"en", en, talker(spoken + "/talker_zh.wav", 3, en.size())});
    }
    if (g_far_codec)
        for (auto& p : pairs)
            p.far = g729_both_ways(p.far);
    if (g_far_gain != 1)
        for (auto& p : pairs)
            for (auto& v : p.far)
                v = int16_t(std::clamp(std::lround(v * g_far_gain), -32768L, 32767L));
    double cpu = 0, audio = 0;
    for (const auto& p : pairs) {
        if (!only.empty() && p.name != only)
            continue;
        const std::vector<int16_t> silence(p.near.size(), 0);
        {
            const auto alone = run(p.near, silence, {});
            auto g = gains_of(p.near, alone.out, best_lag(p.near, alone.out));
            std::sort(g.begin(), g.end());
            g_reference = g.empty() ? 0 : g[g.size() / 2];
            double outside = 0;
            const double lost = down(p.near, alone.out, best_lag(p.near, alone.out), &outside);
            printf("%-9s single talk: %.1f %% down (%.1f %% down and loud only below 140 Hz; reference %.1f dB)\n",
                   p.name.c_str(), lost, outside, g_reference);
        }
        // Where our voice lies in what went out (the suppressor's latency, and the codec's),
        // from the headset at each start.
        double worst_headset = 0;
        std::vector<size_t> lags;
        for (double s : kStarts) {
            if (g_echo_only)
                break;
            const auto ours = s < 0 ? later(p.near, -s) : p.near, theirs = s > 0 ? later(p.far, s) : p.far;
            const auto headset = run(ours, theirs, {});
            lags.push_back(best_lag(ours, headset.out));
            worst_headset = std::max(worst_headset, down(ours, headset.out, lags.back()));
        }
        printf("%-9s worst headset of seven starts %.1f %%\n", p.name.c_str(), worst_headset);
        for (const room_echo& room : g_rooms) {
            g_tracing = g_trace;
            const auto echo = run(silence, p.far, room);
            g_tracing = false;
            cpu += echo.seconds;
            audio += double(p.near.size()) / 8000;
            printf("%-9s room %s: echo in the first second %5.1f dB, from 1 s %5.1f dB, from 6 s %5.1f dB (path %d%s, "
                   "converged at %.1f s)\n",
                   p.name.c_str(), room.describe().c_str(), first_second_db(p.far, echo.out, lags.empty() ? echo_suppressor::kLatency : lags[0]),
                   mean_db(p.far, 1) - mean_db(echo.out, 1), mean_db(p.far, 6) - mean_db(echo.out, 6),
                   int(echo.state.path), echo.ever_none ? ", once none" : "", echo.state.converged_at_s);
            if (g_echo_only)
                continue;
            double fe = 0, he = 0, worst_room = 0;
            bool ever_none = false;
            printf("          start   room down  pauses\n");
            for (size_t i = 0; i < std::size(kStarts); ++i) {
                const double s = kStarts[i];
                const auto ours = s < 0 ? later(p.near, -s) : p.near, theirs = s > 0 ? later(p.far, s) : p.far;
                const auto heard = run(ours, theirs, room);
                const size_t lag = lags[i];
                double f = 0, h = 0;
                pauses(ours, theirs, heard.out, lag, &f, &h);
                fe += f;
                he += h;
                const double rd = down(ours, heard.out, lag);
                worst_room = std::max(worst_room, rd);
                ever_none = ever_none || heard.ever_none;
                printf("          %+5.2f  %6.1f %%  %5.1f dB   (path %d%s)\n", s, rd,
                       10 * std::log10((f + 1) / (h + 1)), int(heard.state.path), heard.ever_none ? ", once none" : "");
            }
            printf("%-9s room %s: worst %.1f %%, pauses %.1f dB%s\n", p.name.c_str(), room.describe().c_str(),
                   worst_room, 10 * std::log10((fe + 1) / (he + 1)), ever_none ? ", ONCE NONE" : "");
        }
    }
    printf("cpu: %.2f %% of a core for the audio processing alone (the far end alone in the room)\n", 100 * cpu / std::max(audio, 1e-9));
    return 0;
}
