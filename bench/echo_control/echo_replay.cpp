// The microphone path's echo control alone, offline: the bench's talker pairs through the
// room (or a headset), block by block into the audio processing as the file device hands
// them over, with no codec or network (and gain control, noise suppression and voice
// detection only with chain=1). Seconds instead of minutes: for trying the echo control's
// settings before the whole bench. Our frames more than 10 dB below their level in single
// talk, the far end's echo in our pauses, on a headset and in a room at the seven starts.
//
//   echo_replay [PAIR] [SETTING=VALUE...]
//     PAIR: recorded, zh or en (that pair only); settings: certainty, prior (dB),
//     proportion, take, explains (the linear stage's), over, floor (the suppressor's),
//     far (dB the far end is raised before it is played, as the receive side's gain
//     control may), chain (1: the call's processing after the echo control)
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

using speech_frames::frame_db;
using speech_frames::kFrame;
using speech_frames::later;
using speech_frames::telephone_band;
constexpr double kStarts[] = {0, -1.0, -0.5, -0.25, 0.25, 0.5, 1.0};

struct result {
    std::vector<int16_t> out;
    echo_state state;
    double seconds = 0;
};

// The microphone hears `near` and, in a room, the speaker playing `far`.
aec_config g_aec = kSpeakerEchoControl.aec;
bool g_chain = false;   // the call's gain control and noise suppression after the echo control
bool g_codec = false;   // ... and G.729 after those
double g_far_gain = 1;  // the far end raised (dB on the command line) before it is played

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

result run(const std::vector<int16_t>& near, const std::vector<int16_t>& far, bool room_on)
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
    const auto h = room_on ? room_echo{-6, 40}.impulse_response() : std::vector<float>{};
    result r;
    r.out.resize(near.size());
    std::chrono::steady_clock::duration spent{};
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
        apm.process_capture(mic, 80, 51, &voice);
        apm.analyze_render(play, 80);
        spent += std::chrono::steady_clock::now() - t0;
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
               "  codec (0/1: G.729 both ways after the processing).\n");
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
        else {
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
            const auto alone = run(p.near, silence, false);
            auto g = gains_of(p.near, alone.out, best_lag(p.near, alone.out));
            std::sort(g.begin(), g.end());
            g_reference = g.empty() ? 0 : g[g.size() / 2];
            double outside = 0;
            const double lost = down(p.near, alone.out, best_lag(p.near, alone.out), &outside);
            printf("%-9s single talk: %.1f %% down (%.1f %% down and loud only below 140 Hz; reference %.1f dB)\n",
                   p.name.c_str(), lost, outside, g_reference);
        }
        const auto echo = run(silence, p.far, true);
        cpu += echo.seconds;
        audio += double(p.near.size()) / 8000;
        printf("%-9s echo from 1 s %5.1f dB, from 6 s %5.1f dB (path %d, converged at %.1f s)\n", p.name.c_str(),
               mean_db(p.far, 1) - mean_db(echo.out, 1), mean_db(p.far, 6) - mean_db(echo.out, 6),
               int(echo.state.path), echo.state.converged_at_s);
        double fe = 0, he = 0, worst_room = 0, worst_headset = 0;
        printf("          start   room down  pauses  headset down\n");
        for (double s : kStarts) {
            const auto ours = s < 0 ? later(p.near, -s) : p.near, theirs = s > 0 ? later(p.far, s) : p.far;
            const auto room = run(ours, theirs, true);
            const auto headset = run(ours, theirs, false);
            const size_t lag = best_lag(ours, headset.out);
            double f = 0, h = 0;
            pauses(ours, theirs, room.out, lag, &f, &h);
            fe += f;
            he += h;
            const double rd = down(ours, room.out, lag), hd = down(ours, headset.out, lag);
            worst_room = std::max(worst_room, rd);
            worst_headset = std::max(worst_headset, hd);
            printf("          %+5.2f  %6.1f %%  %5.1f dB  %6.1f %%   (path %d/%d)\n", s, rd,
                   10 * std::log10((f + 1) / (h + 1)), hd, int(room.state.path), int(headset.state.path));
        }
        printf("%-9s worst room %.1f %%, pauses %.1f dB, worst headset %.1f %%\n", p.name.c_str(), worst_room,
               10 * std::log10((fe + 1) / (he + 1)), worst_headset);
    }
    printf("cpu: %.2f %% of a core for the audio processing alone (the far end alone in the room)\n", 100 * cpu / std::max(audio, 1e-9));
    return 0;
}
