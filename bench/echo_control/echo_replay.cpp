// What a call in speaker mode sends, judged on the wire, offline: the bench's talker pairs
// through its rooms (or a headset), block by block into the audio processing as the file
// device hands them over and as the call sets it up (the echo control, then noise
// suppression, gain control and voice detection), then through G.729 both ways: what the
// far end hears. No engines and no network: minutes for what the engines would take an
// hour, and seconds for one room and pair (for trying the echo control's settings).
//
// Per room and pair, each the worst over the far end's levels (-10, -5 and 0 dB) and the
// starts (together; the far end first by 0.25, 0.5, 0.6 and 1 s; we first by 0.25, 0.5
// and 1 s): the far end alone, its echo in its first second and from 1 s; both talking,
// our frames more than 10 dB below their level in single talk (the worst of the seven
// starts without 0.6), our frames lost in our first 2 s when we start after the far end,
// the longest run of our frames lost while both talk, and the far end's echo in our pauses.
// Beside them, the far end alone and both talking, how long after the far end's first words
// the call's log says the canceller converged: what the log tells, not what the wire holds.
//
//   echo_replay [PAIR] [SETTING=VALUE...]
//     PAIR: recorded, reverse, zh, en or women (that pair only); settings: certainty,
//     prior (dB), proportion, take, explains (the linear stage's), over, floor (the
//     suppressor's), far (dB the far end is raised before it is played, beside the levels),
//     level (dB: that far-end level only), chain (0: the echo control alone), codec (0: no
//     G.729), room (LEVEL@MS: that room only), delay (ms: the device's figure, the file
//     device's 0 unless given), farcodec (1: the far end as G.729 brings it), echo (1: the
//     far end alone only), trace (1: its first 3 s, 100 ms at a time), detail (1: every
//     level and start), jobs (rooms and pairs measured at once, default 4), headset (1: each
//     of our frames against what a headset sends of it in the same call, not against its
//     level in single talk: what the echo alone costs it, with the send chain's own changes
//     over the call, the gain control's first seconds among them, the same on both),
//     second (1: each call a session's second, after the same call on the same microphone
//     path, restarted as the engine starts a call), turn (the linear stage's partition whose
//     wrap is cleared first: a change judged over more than one)
#include "cli/Arguments.h"
#include "engine/media/codec_db.h"
#include "engine/media/audio_processing.h"
#include "engine/media/echo_control.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "speech_frames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using speech_frames::first_second_db;
using speech_frames::frame_db;
using speech_frames::kFrame;
using speech_frames::later;
using speech_frames::room_name;
using speech_frames::telephone_band;
// Where the far end starts against us, seconds (below 0: before us): the bench's seven, and
// we start 0.6 s after the far end.
constexpr double kStarts[] = {0, -1.0, -0.5, -0.25, 0.25, 0.5, 1.0, -0.6};
constexpr size_t kSevenStarts = 7;

struct result {
    std::vector<int16_t> out;
    echo_state state;
    double seconds = 0;
    bool ever_none = false;  // the echo control once said it heard no echo
};

// The microphone hears `near` and, in a room, the speaker playing `far`.
aec_config g_aec = kSpeakerEchoControl.aec;
bool g_chain = true;    // the call's gain control and noise suppression after the echo control
bool g_codec = true;    // ... and G.729 after those: what the far end hears
double g_far_gain = 1;  // the far end raised (dB on the command line) before it is played
int g_delay_ms = 0;     // the device's figure from playout to capture: the file device's
bool g_trace = false;   // the far end alone: its first seconds 100 ms at a time
bool g_echo_only = false;  // the far end alone only
bool g_far_codec = false;  // the far end as a G.729 call brings it
bool g_detail = false;     // every level and start
bool g_second = false;  // each call the second of a session, on the microphone path of the first
bool g_against_headset = false;  // each of our frames against what a headset sends of it
int g_jobs = 4;
std::string g_own_near, g_own_far;  // 8 kHz mono WAVE files of talkers of one's own: pair "own"
// The rooms: the direct sound 3 dB down at 20 ms (a laptop's microphone right by its
// speakers), 6 dB at 25 ms, 6 dB at 40 ms, 12 dB at 80 ms and 9 dB at 150 ms (a large
// room), each with its reflections' tail.
std::vector<room_echo> g_rooms = {{-3, 20}, {-6, 25}, {-6, 40}, {-12, 80}, {-9, 150}};
// The far end's levels, dB against its recording.
std::vector<double> g_levels = {-10, -5, 0};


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

// What the microphone hears in the block at `pos`: `near`, and `far` played into a room of
// impulse response `h`.
void mic_block(const std::vector<int16_t>& near, const std::vector<int16_t>& far, const std::vector<float>& h,
               size_t pos, int16_t* mic)
{
    for (size_t i = 0; i < 80; ++i) {
        const size_t t = pos + i;
        double s = near[t];
        for (size_t k = 0; k < h.size() && k <= t; ++k)
            if (h[k] != 0)
                s += h[k] * far[t - k];
        mic[i] = int16_t(std::clamp(std::lround(s), -32768L, 32767L));
    }
}

// `room` off: a headset.
result run(const std::vector<int16_t>& near, const std::vector<int16_t>& far, const room_echo& room, bool trace = false)
{
    audio_processing apm;
    apm.SetAecConfig(g_aec);
    apm.SetEcStatus(true, kSpeakerEchoControl.mode);
    if (g_chain) {
        apm.SetAgcConfig(call_gain_control());
        apm.SetAgcStatus(true, kAgcAdaptiveDigital);
        apm.SetNsStatus(true, kSpeakerEchoControl.noise_suppression);
        apm.SetVadStatus(true, kVadAggressiveHigh);
    }
    const auto h = room.impulse_response();
    if (g_second) {
        // The same call once before on this microphone path, then the restart the engine
        // makes at each call's start.
        for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
            int16_t mic[80];
            mic_block(near, far, h, pos, mic);
            bool voice = true;
            apm.process_capture(mic, 80, g_delay_ms, &voice);
            apm.analyze_render(far.data() + pos, 80);
        }
        apm.RestartProcessing();
    }
    result r;
    r.out.resize(near.size());
    std::chrono::steady_clock::duration spent{};
    double far_e = 0, out_e = 0;  // for the trace
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
        int16_t mic[80];
        mic_block(near, far, h, pos, mic);
        bool voice = true;
        int16_t play[80];
        std::copy(far.begin() + long(pos), far.begin() + long(pos) + 80, play);
        const auto t0 = std::chrono::steady_clock::now();
        apm.process_capture(mic, 80, g_delay_ms, &voice);
        apm.analyze_render(play, 80);
        spent += std::chrono::steady_clock::now() - t0;
        if ((pos / 80) % 10 == 9)  // (the state costs a transform a partition: looked at every 100 ms)
            r.ever_none = r.ever_none || apm.echo().path == double_talk_gate::coupling::none;
        if (trace && pos < 8000 * 3) {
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

// Each of our active frames (within 30 dB of our loudest, from our first) of what a G.729
// call carries of what we said (`said`), and its level change `lag` samples later in `out`.
// (From the call's 0.5 s on only, a far end 0.25 s ahead of us would leave our first 250 ms,
// the frames its first words cut most, out of every figure.)
struct frame_gain {
    size_t frame;
    double gain;
};
std::vector<frame_gain> gains_of(const std::vector<int16_t>& said, const std::vector<int16_t>& out, size_t lag)
{
    double peak = 0;
    const auto l = levels(said, &peak);
    std::vector<frame_gain> g;
    for (size_t f = 0; f < l.size(); ++f)
        if (l[f] >= peak - 30 && (f + 1) * kFrame + lag <= out.size())
            g.push_back({f, frame_db(out.data() + f * kFrame + lag, kFrame) - l[f]});
    return g;
}

// Our frames in a call, against `reference` (their level change in single talk).
struct ours_heard {
    double lost = 0;        // % of our active frames more than 10 dB down
    double onset_lost = 0;  // ... of those in our first 2 s of talking
    double gap_ms = 0;      // the longest run of our active frames lost, ms
};
// With `headset` (what a headset sent of the same call, our voice as late in it), each frame
// against its own level change there instead: what the echo alone cost it.
ours_heard judge(const std::vector<int16_t>& said, const std::vector<int16_t>& out, size_t lag, double reference,
                 const std::vector<int16_t>* headset = nullptr)
{
    ours_heard h;
    const auto g = gains_of(said, out, lag);
    std::vector<frame_gain> there;
    if (headset)
        there = gains_of(said, *headset, lag);
    if (g.empty())
        return {100, 100, 0};
    size_t lost = 0, onset = 0, onset_lost = 0, run = 0, longest = 0, last = 0;
    const size_t first = g.front().frame;
    for (size_t i = 0; i < g.size(); ++i) {
        const frame_gain& f = g[i];
        // (the same frames on both: our voice's, from the same recording)
        const double level = headset && i < there.size() ? there[i].gain : reference;
        const bool down = f.gain < level - 10;
        lost += down;
        if (f.frame < first + 100) {
            ++onset;
            onset_lost += down;
        }
        // A gap: our active frames lost one after the other (a pause of ours ends it).
        run = down ? (run > 0 && f.frame == last + 1 ? run + 1 : 1) : 0;
        longest = std::max(longest, run);
        last = f.frame;
    }
    h.lost = 100.0 * double(lost) / double(g.size());
    h.onset_lost = onset ? 100.0 * double(onset_lost) / double(onset) : 0;
    h.gap_ms = double(longest) * 20;
    return h;
}

double single_talk_reference(const std::vector<int16_t>& said, const std::vector<int16_t>& out, size_t lag)
{
    auto g = gains_of(said, out, lag);
    if (g.empty())
        return 0;
    std::sort(g.begin(), g.end(), [](const frame_gain& a, const frame_gain& b) { return a.gain < b.gain; });
    return g[g.size() / 2].gain;
}

double mean_db(const std::vector<int16_t>& pcm, double from_s)
{
    const size_t from = size_t(from_s * 8000);
    return pcm.size() > from ? frame_db(pcm.data() + from, pcm.size() - from) : -200;
}

double ratio_db(double a, double b)
{
    return 10 * std::log10((a + 1) / (b + 1));
}

std::vector<int16_t> scaled(const std::vector<int16_t>& pcm, double db)
{
    const double g = std::pow(10.0, db / 20);
    std::vector<int16_t> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        out[i] = int16_t(std::clamp(std::lround(pcm[i] * g), -32768L, 32767L));
    return out;
}

struct talker_pair {
    std::string key, name;
    std::vector<int16_t> near, far;
    // From single talk on a headset: our frames' level change, and where our voice lies
    // in what went out at each start.
    double reference = 0;
    std::vector<size_t> lags;
    double single = 0, worst_headset = 0;
};

// One room and one pair, each figure the worst over the levels and starts.
struct room_lines {
    double first = 1e9, from_1s = 1e9, pauses = 1e9;  // dB
    double worst = 0, after = 0, gap = 0;             // %, %, ms
    // Seconds from the far end's first words until the call's log says the canceller
    // converged (its linear stage takes 10 dB of the echo out where the microphone holds
    // about the echo alone), the far end alone and both talking; infinite: not in the call.
    double converged_alone = 0, converged_both = 0;
    bool ever_none = false;
    std::string detail;
    double cpu = 0, audio = 0;
};

// `s` seconds as a bench line gives them ("never": infinite).
std::string seconds(double s)
{
    char text[32];
    if (std::isinf(s))
        return "never";
    snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Seconds from the far end's first words in `far` (its first frame within 30 dB of its
// loudest) until the call's log says the canceller converged; infinite when it never did.
double converged_after(const echo_state& e, const std::vector<int16_t>& far)
{
    if (!e.converged)
        return HUGE_VAL;
    return std::max(e.converged_at_s - double(speech_frames::first_words(far) * kFrame) / 8000, 0.0);
}

room_lines measure(const talker_pair& p, const room_echo& room)
{
    room_lines r;
    const std::vector<int16_t> silence(p.near.size(), 0);
    char text[256];
    for (double level : g_levels) {
        const auto far = scaled(p.far, level);
        const auto echo = run(silence, far, room, g_trace);
        r.cpu += echo.seconds;
        r.audio += double(p.near.size()) / 8000;
        const size_t lag = p.lags[0] + size_t(room.delay_ms) * 8;
        const double first = first_second_db(far, echo.out, lag), from_1s = mean_db(far, 1) - mean_db(echo.out, 1);
        r.first = std::min(r.first, first);
        r.from_1s = std::min(r.from_1s, from_1s);
        r.ever_none = r.ever_none || echo.ever_none;
        const double converged = converged_after(echo.state, far);
        r.converged_alone = std::max(r.converged_alone, converged);
        if (g_detail) {
            snprintf(text, sizeof text,
                     "  %s, %s, far end %+.0f dB alone: first second %.1f dB, from 1 s %.1f dB, converged %s%s\n",
                     room.describe().c_str(), p.name.c_str(), level, first, from_1s,
                     seconds(converged).c_str(), echo.ever_none ? ", once none" : "");
            r.detail += text;
        }
        if (g_echo_only)
            continue;
        for (size_t i = 0; i < std::size(kStarts); ++i) {
            const double s = kStarts[i];
            const auto ours = s < 0 ? later(p.near, -s) : p.near, theirs = s > 0 ? later(far, s) : far;
            const auto heard = run(ours, theirs, room);
            const auto said = telephone_band(ours);
            std::vector<int16_t> headset;
            if (g_against_headset)
                headset = run(ours, theirs, {}).out;
            const ours_heard h =
                judge(said, heard.out, p.lags[i], p.reference, g_against_headset ? &headset : nullptr);
            double f = 0, e = 0;
            speech_levels::echo_in_pauses(ours, theirs, heard.out, p.lags[i], &f, &e);
            // Each call its own figure: the starts' energies added up would let the calls
            // with loud pauses hide the one where the echo came back.
            if (f > 0)
                r.pauses = std::min(r.pauses, ratio_db(f, e));
            if (i < kSevenStarts)
                r.worst = std::max(r.worst, h.lost);
            if (s < 0)
                r.after = std::max(r.after, h.onset_lost);
            r.gap = std::max(r.gap, h.gap_ms);
            const double converged_both = converged_after(heard.state, theirs);
            r.converged_both = std::max(r.converged_both, converged_both);
            r.ever_none = r.ever_none || heard.ever_none;
            if (g_detail) {
                snprintf(text, sizeof text,
                         "  %s, %s, far end %+.0f dB, starting %+.2f s after us: %.1f %% down, %.1f %% of our first 2 s, "
                         "gap %.0f ms, pauses %.1f dB, converged %s%s\n",
                         room.describe().c_str(), p.name.c_str(), level, s, h.lost, h.onset_lost, h.gap_ms,
                         ratio_db(f, e), seconds(converged_both).c_str(),
                         heard.ever_none ? ", once none" : "");
                r.detail += text;
            }
        }
    }
    return r;
}

void print_usage()
{
    printf("usage: echo_replay [PAIR] [SETTING=VALUE...]\n"
           "  What a call in speaker mode sends, judged on the wire (the call's send chain, then G.729 both\n"
           "  ways), offline, on the bench's talker pairs (recorded, reverse, zh, en, women) in its rooms\n"
           "  (-3@20, -6@25, -6@40, -12@80, -9@150) at far-end levels -10, -5 and 0 dB and eight starts.\n"
           "  Settings: certainty, prior, proportion, take, explains, over, floor, far (dB), level (dB: that\n"
           "  far-end level only), chain (0: the echo control alone), codec (0: no G.729), room (LEVEL@MS:\n"
           "  that room only), delay (ms: the device's figure; the file device's 0), farcodec (0/1: the far\n"
           "  end as G.729 brings it), echo (0/1: the far end alone only), trace (0/1: its first 3 s, 100 ms\n"
           "  at a time), detail (0/1: every level and start), jobs (N: rooms and pairs at once, default 4),\n"
           "  headset (0/1: our frames against a headset's same frames, not single talk's level),\n"
           "  second (0/1: each call a session's second, after the same call on the same microphone path),\n"
           "  turn (the linear stage's partition whose wrap is cleared first, default 0),\n"
           "  ours and theirs (8 kHz mono WAVE files: a pair \"own\" of talkers the bench does not have).\n");
}

// One SETTING=VALUE into the settings above; false (said on stderr) when there is no such
// setting or its value is wrong.
bool apply_setting(const std::string& key, const std::string& value)
{
    const double v = std::atof(value.c_str());
    if (key == "certainty")
        g_aec.gate.certainty = v;
    else if (key == "prior")
        g_aec.gate.prior_db = v;
    else if (key == "turn")
        g_aec.gate.first_cleared = int(v);  // (the gate takes a negative one for 0)
    else if (key == "over")
        g_aec.suppressor.overestimate = v;
    else if (key == "floor")
        g_aec.suppressor.floor_db = v;
    else if (key == "far")
        g_far_gain = std::pow(10.0, v / 20);
    else if (key == "level")
        g_levels = {v};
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
    else if (key == "detail")
        g_detail = v != 0;
    else if (key == "jobs")
        g_jobs = std::clamp(int(v), 1, 16);
    else if (key == "farcodec")
        g_far_codec = v != 0;
    else if (key == "headset")
        g_against_headset = v != 0;
    else if (key == "second")
        g_second = v != 0;
    else if (key == "room") {
        room_echo r;
        std::string why;
        if (!room_echo::parse(value, &r, &why)) {
            fprintf(stderr, "echo_replay: room %s: %s\n", value.c_str(), why.c_str());
            return false;
        }
        g_rooms = {r};
    } else if (key == "ours") {
        g_own_near = value;
    } else if (key == "theirs") {
        g_own_far = value;
    } else {
        fprintf(stderr, "echo_replay: no setting %s\n", key.c_str());
        return false;
    }
    return true;
}

// The settings into the globals above and the pair asked for (the last argument without
// '=') into `only`; false on a bad setting.
bool read_arguments(int argc, char** argv, std::string* only)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            *only = a;
            continue;
        }
        if (!apply_setting(a.substr(0, eq), a.substr(eq + 1)))
            return false;
    }
    return true;
}

// Every pair, the far end's talker as long as ours.
std::vector<talker_pair> load_pairs()
{
    const std::string media = MEDIA_DATA_DIR, spoken = SPOKEN_DIR;
    std::vector<talker_pair> pairs;
    const auto add = [&](const char* key, const char* name, std::vector<int16_t> near, std::vector<int16_t> far) {
        talker_pair p;
        p.key = key;
        p.name = name;
        p.near = std::move(near);
        p.far = std::move(far);
        pairs.push_back(std::move(p));
    };
    const auto a = talker(media + "/talker_a.wav", 2, 0), b = talker(media + "/talker_b.wav", 2, 0);
    add("recorded", "recorded pair", a, talker(media + "/talker_b.wav", 3, a.size()));
    add("reverse", "recorded pair, the other way", b, talker(media + "/talker_a.wav", 3, b.size()));
    const auto zh = talker(spoken + "/talker_zh.wav", 2, 0), en = talker(spoken + "/talker_en.wav", 2, 0);
    add("zh", "Chinese near, English far", zh, talker(spoken + "/talker_en.wav", 4, zh.size()));
    add("en", "English near, Chinese far", en, talker(spoken + "/talker_zh.wav", 3, en.size()));
    const auto zh_woman = talker(spoken + "/talker_zh_woman.wav", 2, 0);
    add("women", "Chinese woman near, English woman far", zh_woman,
        talker(spoken + "/talker_en_woman.wav", 4, zh_woman.size()));
    if (!g_own_near.empty() || !g_own_far.empty()) {
        const auto ours = talker(g_own_near, 2, 0);
        add("own", "our own talkers", ours, talker(g_own_far, 3, ours.size()));
    }
    return pairs;
}

// The pairs to measure: all, or the one `only` names. 0 when there are some, otherwise
// the status to exit with (a talker missing: 1, no such pair: 64).
int choose_pairs(const std::string& only, std::vector<talker_pair>* pairs)
{
    // The pair asked for first: the recorded ones need no spoken talker.
    if (!only.empty()) {
        pairs->erase(std::remove_if(pairs->begin(), pairs->end(), [&](const talker_pair& p) { return p.key != only; }),
                     pairs->end());
        if (pairs->empty()) {
            fprintf(stderr, "echo_replay: no pair %s (recorded, reverse, zh, en, women)\n", only.c_str());
            return 64;
        }
    }
    for (const auto& p : *pairs)
        if (p.near.empty() || p.far.empty()) {
            fprintf(stderr, "echo_replay: the pair %s has no talker (espeak-ng and sox make the spoken ones at build time)\n",
                    p.key.c_str());
            return 1;
        }
    return 0;
}

// The far end as G.729 brings it and raised, when the settings say so.
void prepare_far_ends(std::vector<talker_pair>* pairs)
{
    for (auto& p : *pairs) {
        if (g_far_codec)
            p.far = g729_both_ways(p.far);
        if (g_far_gain != 1)
            p.far = scaled(p.far, 20 * std::log10(g_far_gain));
    }
}

void print_introduction()
{
    printf("On the wire: %s%s; far-end levels", g_chain ? "the call's send chain" : "the echo control alone",
           g_codec ? ", then G.729 both ways" : "");
    for (double l : g_levels)
        printf(" %+.0f", l);
    printf(" dB; each figure the worst over them and the starts%s%s.\n",
           g_against_headset ? "; our frames against a headset's same frames" : "",
           g_second ? "; each call a session's second" : "");
}

// Single talk and the headset, per pair: the reference level, and where our voice lies.
void measure_headset(std::vector<talker_pair>* pairs)
{
    for (auto& p : *pairs) {
        const std::vector<int16_t> silence(p.near.size(), 0);
        const auto alone = run(p.near, silence, {});
        const auto said = telephone_band(p.near);
        const size_t lag = best_lag(p.near, alone.out);
        p.reference = single_talk_reference(said, alone.out, lag);
        p.single = judge(said, alone.out, lag, p.reference).lost;
        for (double s : kStarts) {
            const auto ours = s < 0 ? later(p.near, -s) : p.near, theirs = s > 0 ? later(p.far, s) : p.far;
            const auto headset = run(ours, theirs, {});
            p.lags.push_back(best_lag(ours, headset.out));
            if (!g_echo_only)
                p.worst_headset = std::max(p.worst_headset, judge(telephone_band(ours), headset.out, p.lags.back(),
                                                                  p.reference).lost);
        }
        printf("%s: single talk %.1f %% down (reference %.1f dB); headset, worst of the starts %.1f %%\n",
               p.name.c_str(), p.single, p.reference, p.worst_headset);
        fflush(stdout);
    }
}

struct room_job {
    size_t room, pair;
    room_lines lines;
};

// Every room and pair, several at once.
std::vector<room_job> measure_rooms(const std::vector<talker_pair>& pairs)
{
    std::vector<room_job> jobs;
    for (size_t r = 0; r < g_rooms.size(); ++r)
        for (size_t p = 0; p < pairs.size(); ++p)
            jobs.push_back({r, p, {}});
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < g_jobs; ++w)
        workers.emplace_back([&] {
            for (size_t j; (j = next++) < jobs.size();)
                jobs[j].lines = measure(pairs[jobs[j].pair], g_rooms[jobs[j].room]);
        });
    for (auto& w : workers)
        w.join();
    return jobs;
}

void print_rooms(const std::vector<room_job>& jobs, const std::vector<talker_pair>& pairs)
{
    for (const room_job& j : jobs) {
        const room_lines& r = j.lines;
        const std::string room = room_name(g_rooms[j.room]);
        const char* pair = pairs[j.pair].name.c_str();
        printf("%s", r.detail.c_str());
        printf("speaker, room %s, echo from the first second, far end alone (%s): %.1f dB\n", room.c_str(), pair, r.first);
        printf("speaker, room %s, echo from 1 s, far end alone (%s): %.1f dB\n", room.c_str(), pair, r.from_1s);
        if (!g_echo_only) {
            printf("speaker, room %s, echo in our pauses while both talk (%s): %.1f dB\n", room.c_str(), pair, r.pauses);
            printf("speaker, room %s, worst double talk of seven starts (%s): %.1f %%\n", room.c_str(), pair, r.worst);
            printf("speaker, room %s, our words starting after the far end (%s): %.1f %%\n", room.c_str(), pair, r.after);
            printf("speaker, room %s, longest gap in our words while both talk (%s): %.0f ms\n", room.c_str(), pair,
                   r.gap);
        }
        printf("speaker, room %s, canceller converged after the far end's first words, far end alone (%s): %s\n",
               room.c_str(), pair, seconds(r.converged_alone).c_str());
        if (!g_echo_only)
            printf("speaker, room %s, canceller converged after the far end's first words, both talking (%s): %s\n",
                   room.c_str(), pair, seconds(r.converged_both).c_str());
        if (r.ever_none)
            printf("speaker, room %s (%s): the echo was once judged absent\n", room.c_str(), pair);
    }
}

// What the audio processing cost, and whether every room and pair met the goals.
void print_summary(const std::vector<room_job>& jobs)
{
    double cpu = 0, audio = 0;
    bool met = true;
    for (const room_job& j : jobs) {
        const room_lines& r = j.lines;
        cpu += r.cpu;
        audio += r.audio;
        met = met && r.first >= 20 && r.from_1s >= 30 && !r.ever_none
              && (g_echo_only || (r.pauses >= 25 && r.worst <= 5 && r.after <= 3 && r.gap <= 100));
    }
    printf("cpu: %.2f %% of a core for the audio processing alone (the far end alone in the room)\n",
           100 * cpu / std::max(audio, 1e-9));
    printf("goal: echo from the first second >= 20 dB, from 1 s >= 30 dB, in our pauses >= 25 dB; double talk <= 5 %%, "
           "our words starting after the far end <= 3 %%, longest gap <= 100 ms: %s\n",
           g_against_headset ? "judged against single talk only (without headset=1)" : met ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && cli::is_help(argv[1])) {
        print_usage();
        return 0;
    }
    std::string only;
    if (!read_arguments(argc, argv, &only))
        return 64;
    std::vector<talker_pair> pairs = load_pairs();
    if (const int status = choose_pairs(only, &pairs); status != 0)
        return status;
    prepare_far_ends(&pairs);
    print_introduction();
    measure_headset(&pairs);
    const std::vector<room_job> jobs = measure_rooms(pairs);
    print_rooms(jobs, pairs);
    print_summary(jobs);
    return 0;
}
