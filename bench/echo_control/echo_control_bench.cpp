// Echo control in speaker mode, configuration by configuration, with two-way recorded
// speech (two talkers at 8000 Hz) through two whole voice engines.
//
// Our side: a voice engine with the call's processing (echo control as configured, gain
// control, noise suppression, voice detection with comfort noise, G.729) on the file
// device acting as a sound card: a headset (its microphone hears the near talker alone)
// or speakers in a room (it also hears what the speaker plays: the direct sound 6 dB down
// 40 ms after playout, and the room's reflections). The far end: a plain G.729 engine on
// a file device, talking or silent, recording what it hears of us. Both run on clocks of
// their own, moved in turn 20 ms at a time (faster than real time, the same every run).
//
// Our speech is judged on what a G.729 call carries of it: the codec's own input filter
// (a high-pass at 140 Hz) takes out the DC and the rumble below the voice at both ends of
// every call, and the talkers hold quiet stretches (the tails and onsets of words about
// 30 dB below their peak) loud mostly there, which no far end ever hears whatever our send
// chain does. Judged on the whole band, those frames count as lost even with the echo
// control off; the headset's figures are printed that way too, as they were judged before.
//
// Figures, per configuration:
//   headset, single talk   our active speech frames more than 10 dB down at the far end
//                          (the far end silent; the reference level is the median of this
//                          run)
//   headset, double talk   the same while the far end talks
//   room, echo             how far below the far end's speech the echo it hears of its own
//                          voice is, from the call's second second on and from its sixth
//                          on (we are silent)
//   room, double talk      our frames more than 10 dB down while both talk from the call's
//                          first moment; and each of our turns that starts while the far
//                          end talks: its first 300 ms against the same configuration
//                          with double_talk_gate off (with bypass_without_echo on, that
//                          keeps the linear stage: the same processing)
//   room, learnt           our frames down when we start after 5 s of the far end alone
//   room, offsets          our frames down while both talk from the first moment, the far
//                          end starting 1 s, 0.5 s or 0.25 s before us or after us (how much
//                          the figure hangs on the moment the echo is first heard)
//   headset, whole band    the headset's figures with our talker judged on all of what we
//                          said, below 140 Hz too (as before)
// Then the old configuration (today's on a sound card) and the new one side by side with
// the goals, and the new one's four figures. Then the engine's configuration in three
// rooms, a laptop's (6 dB down at 25 ms), the one above and a weaker one further away (12
// dB down at 80 ms), on every pair of talkers: the far end alone, its echo in its first
// second of speech and from 1 s; both talking at the seven starts, our frames down at
// worst and the far end's echo in our pauses; and how many of those calls the echo
// control once judged that it heard no echo.
//
//   echo_control_bench [REPEATS [ONLY]]   (the talkers' recordings played REPEATS times,
//                                          default 2; ONLY: the configurations so named)
#include "cli/Arguments.h"
#include "engine/media/codec_db.h"
#include "engine/media/echo_control.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/media_clock.h"
#include "engine/media/voice_engine.h"
#include "engine/media/wav_file.h"
#include "speech_frames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using speech_frames::first_second_db;
using speech_frames::frame_db;
using speech_frames::frame_levels;
using speech_frames::kFrame;
using speech_frames::kRate;
using speech_frames::later;
using speech_frames::room_name;
using speech_frames::telephone_band;

std::vector<int16_t> talker(const std::string& path, size_t repeats, size_t length)
{
    return speech_frames::talker("echo_control_bench", path, repeats, length);
}
constexpr room_echo kRoom = {-6, 40};
// The rooms the engine's configuration is measured in, each with every pair of talkers: a
// laptop's microphone by its speakers (6 dB down at 25 ms), the room above, and a weaker
// echo further away (12 dB down at 80 ms), each with its reflections.
constexpr room_echo kRooms[] = {{-6, 25}, kRoom, {-12, 80}};

codec_inst g729()
{
    codec_inst c;
    ACMCodecDB::Codec(ACMCodecDB::CodecId("G729", 8000, 1), &c);
    return c;
}

// The rest of the call's processing, as the Conductor sets it for G.729.
void call_processing(voice_engine& e, int channel, const echo_control& ec)
{
    apply_echo_control(e, ec);
    e.SetAgcConfig(call_gain_control());
    e.SetAgcStatus(true, kAgcAdaptiveDigital);
    e.SetNsStatus(true, ec.noise_suppression);
    e.SetVADStatus(channel, true, kVadAggressiveHigh, false);
    e.SetRxNsStatus(channel, true, kNsHighSuppression);
    e.SetRxAgcStatus(channel, true, kAgcAdaptiveDigital);
}

int bind_free(voice_engine& e, int channel)
{
    static int next = 30000 + int(getpid() % 400) * 50;
    for (int attempt = 0; attempt < 400; ++attempt) {
        const int port = next;
        next += 2;
        if (next > 60000)
            next = 30000;
        if (e.SetLocalReceiver(channel, port, "127.0.0.1") == 0)
            return port;
    }
    return -1;
}

struct side {
    std::shared_ptr<manual_media_clock> clock = std::make_shared<manual_media_clock>();
    std::shared_ptr<file_audio_device> device;
    std::unique_ptr<voice_engine> engine;
    int channel = -1;
    int port = -1;
};

// Moves one side's clock 20 ms and waits until its device has handled both blocks.
bool step(side& s)
{
    const uint64_t target = s.device->blocks_processed() + 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s.clock->waiters() < 1) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    s.clock->advance_ms(20);
    while (s.device->blocks_processed() < target) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What one call gave: what the far end heard of us, what our speaker played (when asked
// for), and whether our echo control ever judged, in a room, that it heard no echo.
struct call_result {
    std::vector<int16_t> heard, played;
    bool judged_absent = false;
};

// One call: we say `near` on a headset or in `room`, the far end says `far`.
call_result call_of(const std::vector<int16_t>& near, const std::vector<int16_t>& far, room_echo room,
                    const echo_control& ec, const std::string& tmp, bool keep_played = false)
{
    const std::string near_in = tmp + "/near_in.wav", far_in = tmp + "/far_in.wav", far_heard = tmp + "/far_heard.wav",
                      played = tmp + "/near_played.wav";
    wav_write(near_in, kRate, 1, near);
    wav_write(far_in, kRate, 1, far);
    call_result result;
    {
        side ours, theirs;
        file_audio_device::options o;
        o.input_path = near_in;
        o.room = room;
        if (keep_played)
            o.output_path = played;
        ours.device = std::make_shared<file_audio_device>(o, nullptr, ours.clock);
        file_audio_device::options f;
        f.input_path = far_in;
        f.output_path = far_heard;
        theirs.device = std::make_shared<file_audio_device>(f, nullptr, theirs.clock);
        for (side* s : {&ours, &theirs}) {
            s->engine = std::make_unique<voice_engine>(s->device, s->clock);
            s->engine->Init();
            s->channel = s->engine->CreateChannel();
            s->port = bind_free(*s->engine, s->channel);
            s->engine->SetSendCodec(s->channel, g729());
        }
        ours.engine->SetSendDestination(ours.channel, theirs.port, "127.0.0.1");
        theirs.engine->SetSendDestination(theirs.channel, ours.port, "127.0.0.1");
        call_processing(*ours.engine, ours.channel, ec);
        // The far end sends every frame as speech and processes nothing: what it records
        // is what we sent.
        theirs.engine->SetVADStatus(theirs.channel, false);
        for (side* s : {&ours, &theirs}) {
            s->engine->StartReceive(s->channel);
            s->engine->StartPlayout(s->channel);
            s->engine->StartSend(s->channel);
        }
        const size_t ms = near.size() / 8;
        for (size_t t = 0; t < ms; t += 20) {
            if (!step(ours) || !step(theirs)) {
                fprintf(stderr, "a device stalled\n");
                break;
            }
            result.judged_absent = result.judged_absent
                                   || (room.on() && ours.engine->GetEchoState().path == double_talk_gate::coupling::none);
        }
        ours.engine->Terminate();
        theirs.engine->Terminate();
    }
    wav_audio heard;
    wav_read(far_heard, heard);
    result.heard = std::move(heard.samples);
    if (keep_played) {
        wav_audio ours_played;
        wav_read(played, ours_played);
        result.played = std::move(ours_played.samples);
        std::remove(played.c_str());
    }
    return result;
}

std::vector<int16_t> call(const std::vector<int16_t>& near, const std::vector<int16_t>& far, room_echo room,
                          const echo_control& ec, const std::string& tmp)
{
    return call_of(near, far, room, ec, tmp).heard;
}

// Where what was said lies in what was heard: the lag of the best correlation.
size_t best_lag(const std::vector<int16_t>& said, const std::vector<int16_t>& heard)
{
    size_t lag = 0;
    double best = -1;
    for (size_t l = 0; l <= 3200; l += 8) {
        double c = 0;
        for (size_t i = 8000; i + l < heard.size() && i < said.size(); i += 4)
            c += double(said[i]) * heard[i + l];
        if (c > best) {
            best = c;
            lag = l;
        }
    }
    return lag;
}

// Our talker's active frames (within 30 dB of the loudest, after the first half second)
// and the level change of each at the far end, `lag` samples later. `said` is what we
// said, or what a G.729 call can carry of it (telephone_band).
std::vector<double> frame_gains(const std::vector<int16_t>& said, const std::vector<int16_t>& heard, size_t lag)
{
    double peak = 0;
    const auto level = frame_levels(said, &peak);
    std::vector<double> gains;
    for (size_t f = 25; f < level.size(); ++f) {
        if (level[f] < peak - 30 || f * kFrame + lag + kFrame > heard.size())
            continue;
        gains.push_back(frame_db(heard.data() + f * kFrame + lag, kFrame) - level[f]);
    }
    return gains;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percent_down(const std::vector<double>& gains, double reference)
{
    if (gains.empty())
        return 100;
    size_t down = 0;
    for (double g : gains)
        down += g < reference - 10;
    return 100.0 * double(down) / double(gains.size());
}

// Mean power from `from_s` on, in dB.
double mean_db(const std::vector<int16_t>& pcm, double from_s)
{
    const size_t from = std::min(pcm.size(), size_t(from_s * kRate));
    return pcm.size() > from ? frame_db(pcm.data() + from, pcm.size() - from) : -200;
}

// Our turns that start while the far end talks: the first frame within 20 dB of our
// loudest after 100 ms below that, with the far end active over two thirds of the 300 ms
// that follow.
constexpr size_t kTurnFrames = 15, kTurnQuiet = 5;
std::vector<size_t> turn_starts(const std::vector<int16_t>& near, const std::vector<int16_t>& far)
{
    double near_peak = 0, far_peak = 0;
    const auto n = frame_levels(near, &near_peak), f = frame_levels(far, &far_peak);
    std::vector<size_t> starts;
    size_t quiet = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        const bool active = n[i] >= near_peak - 20;
        if (active && quiet >= kTurnQuiet && i >= 25 && i + kTurnFrames <= std::min(n.size(), f.size())) {
            size_t far_active = 0;
            for (size_t j = i; j < i + kTurnFrames; ++j)
                far_active += f[j] >= far_peak - 30;
            if (far_active * 3 >= kTurnFrames * 2)
                starts.push_back(i);
        }
        quiet = active ? 0 : quiet + 1;
    }
    return starts;
}

// The level change of a turn's first 300 ms at the far end, dB.
double turn_gain(const std::vector<int16_t>& said, const std::vector<int16_t>& heard, size_t lag, size_t frame)
{
    const size_t from = frame * kFrame, n = kTurnFrames * kFrame;
    if (from + lag + n > heard.size() || from + n > said.size())
        return 0;
    return frame_db(heard.data() + from + lag, n) - frame_db(said.data() + from, n);
}

struct turns {
    size_t count = 0, rescued = 0, worse = 0;  // against double_talk_gate off: 3 dB better, 6 dB worse
    double worst_db = 0;                      // how much worse the worst one is
};

// Where the far end starts against us in the double talk of the offsets' row, seconds
// (below 0: before us).
constexpr double kOffsets[] = {-1.0, -0.5, -0.25, 0.25, 0.5, 1.0};
constexpr size_t kOffsetCount = sizeof kOffsets / sizeof kOffsets[0];

// A configuration in one room for one pair of talkers: the far end alone, and both talking
// from the first moment and at the six other starts.
struct room_figures {
    double first = 0, from_1s = 0, from_6s = 0;  // the far end alone: its echo in its first second, from 1 s, 6 s
    double doubled = 0;                          // both from the first moment: our frames down
    double offset[kOffsetCount] = {};            // ... the far end starting as kOffsets says
    double low = 0, high = 0;                    // the least and the most of the seven starts
    double pauses = 0;                           // the far end's echo in our pauses while both talk, dB
    int absent = 0, calls = 0;                   // calls where the echo path was once judged absent
    std::vector<int16_t> heard;                  // what the far end heard, both from the first moment
};

struct figures {
    double single = 0, doubled = 0;                      // headset
    double echo_1s = 0, echo_6s = 0, room_doubled = 0, learnt = 0;  // room
    double offset[kOffsetCount] = {};                    // room, double talk, by kOffsets
    double offset_low = 0, offset_high = 0;              // ... the least and the most of those and room_doubled
    double headset_offset[kOffsetCount] = {};            // headset, double talk, by kOffsets
    double headset_high = 0;                             // ... the most of those and doubled
    double pauses = 0;                                   // the far end's echo in our pauses while both talk, dB
    // Headset, judged on the whole band of our talker: its reference, single talk, and the
    // most of the seven starts' double talk.
    double whole_reference = 0, whole_single = 0, whole_headset_high = 0;
    std::vector<int16_t> room_heard;                     // what the far end heard under double talk
    double reference = 0;
    size_t our_lag = 0;                                  // from our microphone to what the far end hears
    room_figures at_room;                                // the room's figures (kRoom)
    std::vector<room_figures> rooms;                     // the engine's configuration in each of kRooms
    turns turn;
    bool has_turns = false;
};

double ratio_db(double a, double b)
{
    return 10 * std::log10((a + 1) / (b + 1));
}

// A pair of talkers: `near` is ours, `far` the far end's.
struct talker_pair {
    std::string name;
    std::vector<int16_t> near, far;
};

// Our frames more than 10 dB down: what we said as a G.729 call carries it (`said_band`)
// against what the far end heard `lag` samples later, beside the reference of single talk.
double down_against(double reference, const std::vector<int16_t>& said_band, const std::vector<int16_t>& heard,
                    size_t lag)
{
    return percent_down(frame_gains(said_band, heard, lag), reference);
}



// `reference`: our frames' level change in single talk; `our_lag`: from our microphone to
// what the far end hears.
room_figures measure_room(const echo_control& ec, const talker_pair& pair, room_echo room, double reference,
                          size_t our_lag, const std::string& tmp)
{
    const auto& near = pair.near;
    const auto& far = pair.far;
    room_figures r;
    const std::vector<int16_t> silence(near.size(), 0);
    const auto echo = call_of(silence, far, room, ec, tmp, true);
    // The echo comes back after the way to us, the room's and the way back.
    const size_t echo_lag = best_lag(far, echo.played) + size_t(room.delay_ms) * kRate / 1000 + our_lag;
    r.first = first_second_db(far, echo.heard, echo_lag);
    r.from_1s = mean_db(far, 1.0) - mean_db(echo.heard, 1.0);
    r.from_6s = mean_db(far, 6.0) - mean_db(echo.heard, 6.0);
    r.absent += echo.judged_absent;
    ++r.calls;
    double far_energy = 0, heard_energy = 0;
    for (size_t i = 0; i <= kOffsetCount; ++i) {
        const double o = i < kOffsetCount ? kOffsets[i] : 0;
        const auto ours = o < 0 ? later(near, -o) : near, theirs = o > 0 ? later(far, o) : far;
        auto both = call_of(ours, theirs, room, ec, tmp);
        const size_t lag = best_lag(ours, both.heard);
        const double lost = down_against(reference, telephone_band(ours), both.heard, lag);
        if (i < kOffsetCount) {
            r.offset[i] = lost;
        } else {
            r.doubled = lost;
        }
        r.low = i == 0 ? lost : std::min(r.low, lost);
        r.high = std::max(r.high, lost);
        speech_levels::echo_in_pauses(ours, theirs, both.heard, lag, &far_energy, &heard_energy);
        r.absent += both.judged_absent;
        ++r.calls;
        if (i == kOffsetCount)
            r.heard = std::move(both.heard);
    }
    r.pauses = ratio_db(far_energy, heard_energy);
    return r;
}

// `all_starts`: the headset's double talk at the seven starts too.
figures measure(const echo_control& ec, const talker_pair& pair, const std::string& tmp, bool all_starts)
{
    const auto& near = pair.near;
    const auto& far = pair.far;
    figures f;
    const std::vector<int16_t> silence(near.size(), 0);
    std::vector<int16_t> near_later = near;  // we start talking after 5 s of the far end alone
    std::fill(near_later.begin(), near_later.begin() + std::min(near.size(), size_t(5 * kRate)), int16_t{0});
    const auto whole_down = [&f](const std::vector<int16_t>& said, const std::vector<int16_t>& heard, size_t lag) {
        return percent_down(frame_gains(said, heard, lag), f.whole_reference);
    };
    const auto near_band = telephone_band(near);
    const auto alone_heard = call(near, silence, {}, ec, tmp);
    const size_t alone_lag = best_lag(near, alone_heard);
    f.reference = median(frame_gains(near_band, alone_heard, alone_lag));
    f.single = down_against(f.reference, near_band, alone_heard, alone_lag);
    f.whole_reference = median(frame_gains(near, alone_heard, alone_lag));
    f.whole_single = whole_down(near, alone_heard, alone_lag);
    f.our_lag = alone_lag;
    const auto headset = call(near, far, {}, ec, tmp);
    const size_t headset_lag = best_lag(near, headset);
    f.doubled = down_against(f.reference, near_band, headset, headset_lag);
    f.headset_high = f.doubled;
    f.whole_headset_high = whole_down(near, headset, headset_lag);
    f.at_room = measure_room(ec, pair, kRoom, f.reference, alone_lag, tmp);
    const room_figures& r = f.at_room;
    f.echo_1s = r.from_1s;
    f.echo_6s = r.from_6s;
    f.room_doubled = r.doubled;
    std::copy(std::begin(r.offset), std::end(r.offset), std::begin(f.offset));
    f.offset_low = r.low;
    f.offset_high = r.high;
    f.pauses = r.pauses;
    f.room_heard = r.heard;
    const auto learnt_heard = call(near_later, far, kRoom, ec, tmp);
    f.learnt = down_against(f.reference, telephone_band(near_later), learnt_heard, best_lag(near_later, learnt_heard));
    if (all_starts) {
        for (size_t i = 0; i < kOffsetCount; ++i) {
            const double o = kOffsets[i];
            const auto ours = o < 0 ? later(near, -o) : near, theirs = o > 0 ? later(far, o) : far;
            const auto on_headset = call(ours, theirs, {}, ec, tmp);
            const size_t headset_at = best_lag(ours, on_headset);
            f.headset_offset[i] = down_against(f.reference, telephone_band(ours), on_headset, headset_at);
            f.headset_high = std::max(f.headset_high, f.headset_offset[i]);
            f.whole_headset_high = std::max(f.whole_headset_high, whole_down(ours, on_headset, headset_at));
        }
    }
    return f;
}

// Each turn start with double_talk_gate on against the same configuration with it off.
turns compare_turns(const std::vector<int16_t>& near, const std::vector<int16_t>& far, const figures& gated,
                    const figures& without)
{
    turns t;
    const size_t lag_g = best_lag(near, gated.room_heard), lag_w = best_lag(near, without.room_heard);
    const auto said = telephone_band(near);
    for (size_t start : turn_starts(near, far)) {
        const double g = turn_gain(said, gated.room_heard, lag_g, start) - gated.reference;
        const double w = turn_gain(said, without.room_heard, lag_w, start) - without.reference;
        ++t.count;
        t.rescued += g > w + 3;
        t.worse += g < w - 6;
        t.worst_db = std::max(t.worst_db, w - g);
    }
    return t;
}

echo_control full(const char* name, aec_config aec)
{
    return echo_control{name, true, kEcAec, kAecmSpeakerphone, false, aec, kNsLowSuppression, 8000};
}

// The same configuration with double_talk_gate off (for the turn starts): without the
// linear stage, unless bypass_without_echo keeps it on.
echo_control without_gate(const echo_control& ec)
{
    echo_control w = ec;
    w.aec.double_talk_gate = false;
    return w;
}

// Whether `name` holds one of the texts of `wanted` (separated by '|').
bool named(const std::string& name, const std::string& wanted)
{
    for (size_t from = 0; from <= wanted.size();) {
        const size_t bar = std::min(wanted.find('|', from), wanted.size());
        if (bar > from && name.find(wanted.substr(from, bar - from)) != std::string::npos)
            return true;
        from = bar + 1;
    }
    return false;
}

// What the command line asks for: how often the talkers' recordings are played, and the
// configurations to measure (all when null).
struct options {
    long repeats = 2;
    const char* only = nullptr;
};

// -1 when the bench is to run; otherwise the status to exit with (usage: 0, a bad argument: 64).
constexpr int kRun = -1;
int read_arguments(int argc, char** argv, options* o)
{
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            printf("usage: echo_control_bench [REPEATS [ONLY]]\n"
                   "  Echo control in speaker mode on a headset and in a room (-6 dB at 40 ms): our outgoing\n"
                   "  speech alone and under double talk, the echo the far end hears from 1 s and from 6 s,\n"
                   "  and our turns that start while the far end talks, for the library's canceller alone, the\n"
                   "  engine's configuration and the others measured, with two talkers' recordings played\n"
                   "  REPEATS times (1 to 10, default 2); then the engine's configuration on three pairs of\n"
                   "  talkers (the recorded pair, and espeak-ng's Chinese and English either way round) at\n"
                   "  seven far-end starts, and in three rooms (-6@25, -6@40, -12@80): the echo in the far end's\n"
                   "  first second and from 1 s, our worst double talk and the echo in our pauses.\n"
                   "  ONLY: measure just the configurations whose name holds this text\n"
                   "  (or one of several separated by |; no side-by-side table then, nor the pairs unless the\n"
                   "  engine's configuration is among them).\n");
            return 0;
        }
    }
    if (argc > 3) {
        fprintf(stderr, "echo_control_bench: at most two arguments (REPEATS, ONLY)\n");
        return 64;
    }
    if (argc >= 2 && !cli::read_int("echo_control_bench", "REPEATS", argv[1], 1, 10, &o->repeats))
        return 64;
    if (argc == 3)
        o->only = argv[2];
    return kRun;
}

// The recorded pair first, then the spoken pair each way round (the far end's talker as
// long as ours); false when a recording is missing.
bool load_pairs(long repeats, std::vector<talker_pair>* pairs)
{
    const std::string media = MEDIA_DATA_DIR, spoken = SPOKEN_DIR;
    talker_pair own{"recorded pair", talker(media + "/talker_a.wav", size_t(repeats), 0), {}};
    own.far = talker(media + "/talker_b.wav", size_t(repeats) + 1, own.near.size());
    if (own.near.empty() || own.far.empty())
        return false;
    pairs->push_back(std::move(own));
    const auto zh = talker(spoken + "/talker_zh.wav", size_t(repeats), 0);
    const auto en = talker(spoken + "/talker_en.wav", size_t(repeats), 0);
    if (zh.empty() || en.empty()) {
        fprintf(stderr, "echo_control_bench: no spoken talkers (espeak-ng and sox make them at build time)\n");
        return false;
    }
    pairs->push_back({"Chinese near, English far", zh, talker(spoken + "/talker_en.wav", size_t(repeats) + 2, zh.size())});
    pairs->push_back({"English near, Chinese far", en, talker(spoken + "/talker_zh.wav", size_t(repeats) + 1, en.size())});
    return true;
}

// A folder of our own for the calls' files, under TMPDIR; empty when none can be made.
std::string make_temporary()
{
    const char* tmp_root = getenv("TMPDIR");
    std::string tmp_template =
        std::string(tmp_root != nullptr && *tmp_root ? tmp_root : "/tmp") + "/echo_control_bench.XXXXXX";
    const char* made = mkdtemp(tmp_template.data());
    if (made == nullptr) {
        fprintf(stderr, "echo_control_bench: cannot make a temporary folder\n");
        return {};
    }
    return made;
}

void remove_temporary(const std::string& tmp)
{
    for (const char* name : {"near_in.wav", "far_in.wav", "far_heard.wav"})
        std::remove((tmp + "/" + name).c_str());
    rmdir(tmp.c_str());
}

// The configurations measured on the way: the library's canceller alone with its own
// options, SpeexDSP's, and ours with each, and the engine's less one of its parts.
std::vector<echo_control> other_configurations()
{
    const gate_tuning gate;
    const auto ours = [&](const char* name, aec_suppression level, bool extended, bool agnostic = true,
                          aec_canceller canceller = kCancellerWebrtc) {
        return full(name, {level, extended, agnostic, true, true, false, gate, canceller});
    };
    // The engine's configuration with transmit noise suppression in its high mode.
    echo_control high_noise_suppression = kSpeakerEchoControl;
    high_noise_suppression.name = "ours, transmit noise suppression high";
    high_noise_suppression.noise_suppression = kNsHighSuppression;
    return {
        kNoEchoControl,
        full("full, moderate", {kAecSuppressionModerate}),
        full("full, high", {kAecSuppressionHigh}),
        full("full, low, long filter", {kAecSuppressionLow, true}),
        full("full, low, delay-agnostic", {kAecSuppressionLow, false, true}),
        full("speex, low", {kAecSuppressionLow, false, false, false, false, false, gate, kCancellerSpeex}),
        full("speex, moderate", {kAecSuppressionModerate, false, false, false, false, false, gate, kCancellerSpeex}),
        ours("new with full, moderate", kAecSuppressionModerate, false),
        ours("new with full, low, long filter", kAecSuppressionLow, true),
        ours("new with full, low (device's delay)", kAecSuppressionLow, false, false),
        ours("new with speex, low", kAecSuppressionLow, false, false, kCancellerSpeex),
        full("new, canceller beside the gate", {kAecSuppressionLow, false, true, true, true, true, gate}),
        full("new, no bypass", {kAecSuppressionLow, false, true, true, false, false, gate}),
        kEarpieceEchoControl,
        high_noise_suppression,
    };
}

// The canceller alone, the engine's configuration, then the others; only those `only`
// names when it is given.
std::vector<const echo_control*> to_measure(const echo_control& alone, const std::vector<echo_control>& others,
                                            const char* only)
{
    std::vector<const echo_control*> measured = {&alone, &kSpeakerEchoControl};
    for (const auto& v : others)
        measured.push_back(&v);
    if (only != nullptr)
        measured.erase(std::remove_if(measured.begin(), measured.end(),
                                      [&](const echo_control* e) { return !named(e->name, only); }),
                       measured.end());
    return measured;
}

void print_introduction(size_t seconds)
{
    printf("G.729 both ways, the call's processing otherwise as set up for a call; %zu s of two-way speech per run.\n"
           "Speaker mode on a headset (no echo path) and in a room: the direct sound %s after playout, and\n"
           "reflections 6 dB below it over 200 ms. Figures: our active frames more than 10 dB down at the far end,\n"
           "our talker judged on what a G.729 call carries of it, above 140 Hz (single talk, double talk; in the\n"
           "room from the call's start, and after 5 s of the far end alone); the far end's own voice coming back,\n"
           "dB below its speech from 1 s and from 6 s, and in our pauses while both talk (over the seven starts);\n"
           "our turns that start while the far end talks, made more than 6 dB worse than with double_talk_gate off\n"
           "(of those counted).\n\n",
           seconds, kRoom.describe().c_str());
}

// The headings of a table of rows, `turns` over the last column.
void print_row_headings(const char* title, const char* turns)
{
    printf("%-46s | %-15s | %-80s\n", title, "headset", "room echo");
    printf("%-46s | %6s %8s | %7s %7s %8s %31s %7s %7s %9s\n", "", "single", "double", "from 1s", "from 6s",
           "double", "far end -1 -.5 -.25 +.25 +.5 +1s", "pauses", "learnt", turns);
}

void print_row(const char* name, const figures& f, const char* turn_text)
{
    char offsets[64];
    snprintf(offsets, sizeof offsets, "%4.1f %4.1f %4.1f %4.1f %4.1f %4.1f", f.offset[0], f.offset[1], f.offset[2],
             f.offset[3], f.offset[4], f.offset[5]);
    printf("%-46s | %4.1f %% %6.1f %% | %4.1f dB %4.1f dB %6.1f %% %31s %4.1f dB %5.1f %% %9s\n", name, f.single,
           f.doubled, f.echo_1s, f.echo_6s, f.room_doubled, offsets, f.pauses, f.learnt, turn_text);
    fflush(stdout);
}

// Every configuration on the recorded pair, a row each as it is measured; the turns of
// those with double_talk_gate on against the same without it.
std::vector<figures> measure_configurations(const std::vector<const echo_control*>& measured,
                                            const talker_pair& pair, const std::string& tmp)
{
    print_row_headings("echo control (recorded pair)", "turns");
    std::vector<figures> got(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        const bool engines = measured[i] == &kSpeakerEchoControl;
        figures& f = got[i] = measure(*measured[i], pair, tmp, engines);
        char turn_text[32] = "";
        if (measured[i]->aec.double_talk_gate && measured[i]->on && measured[i]->aec.canceller != kCancellerOurs) {
            const figures w = measure(without_gate(*measured[i]), pair, tmp, false);
            f.turn = compare_turns(pair.near, pair.far, f, w);
            f.has_turns = true;
            snprintf(turn_text, sizeof turn_text, "%zu/%zu %4.1f", f.turn.worse, f.turn.count, f.turn.worst_db);
        }
        print_row(measured[i]->name, f, turn_text);
    }
    return got;
}

// The engine's configuration on the other pairs, after its figures on the first
// (`engine`), a row each.
std::vector<figures> measure_by_pair(const figures& engine, const std::vector<talker_pair>& pairs,
                                   const std::string& tmp)
{
    std::vector<figures> by_pair = {engine};
    printf("\n");
    print_row_headings("the engine's configuration, by pair", "");
    print_row(pairs[0].name.c_str(), by_pair[0], "");
    for (size_t p = 1; p < pairs.size(); ++p) {
        by_pair.push_back(measure(kSpeakerEchoControl, pairs[p], tmp, true));
        print_row(pairs[p].name.c_str(), by_pair.back(), "");
    }
    return by_pair;
}

// Every room, every pair: kRoom's figures as measured, the other rooms' measured here.
void measure_by_room(std::vector<figures>* by_pair, const std::vector<talker_pair>& pairs, const std::string& tmp)
{
    printf("\n%-46s | %-31s | %s\n", "the engine's configuration, by room and pair", "far end alone, echo",
           "both talk");
    printf("%-46s | %9s %7s %7s | %6s %31s %7s %s\n", "", "1st sec", "from 1s", "from 6s", "worst",
           "far end -1 -.5 -.25 0 +.25 +.5 +1s", "pauses", "absent");
    for (const room_echo& room : kRooms) {
        for (size_t p = 0; p < pairs.size(); ++p) {
            figures& f = (*by_pair)[p];
            if (room.level_db == kRoom.level_db && room.delay_ms == kRoom.delay_ms) {
                f.rooms.push_back(f.at_room);
            } else {
                f.rooms.push_back(measure_room(kSpeakerEchoControl, pairs[p], room, f.reference, f.our_lag, tmp));
            }
            const room_figures& r = f.rooms.back();
            printf("%-6s %-39s | %6.1f dB %4.1f dB %4.1f dB | %4.1f %% %4.1f %4.1f %4.1f %4.1f %4.1f %4.1f %4.1f "
                   "%4.1f dB %d of %d\n",
                   room_name(room).c_str(), pairs[p].name.c_str(), r.first, r.from_1s, r.from_6s, r.high,
                   r.offset[0], r.offset[1], r.offset[2], r.doubled, r.offset[3], r.offset[4], r.offset[5],
                   r.pauses, r.absent, r.calls);
            fflush(stdout);
        }
    }
}

void print_headset_starts(const std::vector<figures>& by_pair, const std::vector<talker_pair>& pairs)
{
    printf("\n%-46s | %s\n", "headset, double talk by far-end start", "-1 -.5 -.25 0 +.25 +.5 +1s");
    for (size_t p = 0; p < pairs.size(); ++p) {
        const figures& f = by_pair[p];
        printf("%-46s | %4.1f %4.1f %4.1f %4.1f %4.1f %4.1f %4.1f\n", pairs[p].name.c_str(), f.headset_offset[0],
               f.headset_offset[1], f.headset_offset[2], f.doubled, f.headset_offset[3], f.headset_offset[4],
               f.headset_offset[5]);
    }
}

// The canceller alone (`o`) and the engine's configuration (`n`) side by side with the
// goals; `off`: no echo control.
void print_side_by_side(const figures& o, const figures& n, const figures& off)
{
    printf("\n%-56s %10s %10s %14s\n", "speaker mode: the canceller alone vs the engine's", "alone", "engine's",
           "goal");
    printf("%-56s %8.1f %% %8.1f %%   %4.1f to %4.1f %%\n", "headset, single talk (frames down)", o.single,
           n.single, std::max(0.0, o.single - 1), o.single + 1);
    printf("%-56s %8.1f %% %8.1f %%   <= 2 %% (off: %.1f %%)\n", "headset, double talk (frames down)", o.doubled,
           n.doubled, off.doubled);
    printf("%-56s %7.1f dB %7.1f dB   >= 30 dB\n", "room echo, echo from 1 s (below the far end's speech)",
           o.echo_1s, n.echo_1s);
    printf("%-56s %7.1f dB %7.1f dB   >= 35 dB\n", "room echo, echo from 6 s", o.echo_6s, n.echo_6s);
    printf("%-56s %8.1f %% %8.1f %%   <= 5 %%\n", "room echo, double talk (frames down)", o.room_doubled,
           n.room_doubled);
    for (size_t i = 0; i < kOffsetCount; ++i) {
        char what[64];
        snprintf(what, sizeof what, "room echo, double talk, the far end %.2g s %s us", std::abs(kOffsets[i]),
                 kOffsets[i] < 0 ? "before" : "after");
        printf("%-56s %8.1f %% %8.1f %%\n", what, o.offset[i], n.offset[i]);
    }
    printf("%-56s %8.1f %% %8.1f %%\n", "room echo, double talk, spread over the seven starts",
           o.offset_high - o.offset_low, n.offset_high - n.offset_low);
    printf("%-56s %8.1f %% %8.1f %%   <= 10 %%\n", "room echo, double talk, the worst of the seven starts",
           o.offset_high, n.offset_high);
    printf("%-56s %7.1f dB %7.1f dB   >= 25 dB\n", "room echo, echo in our pauses while both talk", o.pauses,
           n.pauses);
    printf("%-56s %4zu of %-3zu %4zu of %-3zu  none\n", "room echo, turns > 6 dB worse than double_talk_gate off",
           o.turn.worse, o.turn.count, n.turn.worse, n.turn.count);
    printf("%-56s %7.1f dB %7.1f dB\n", "room echo, worst turn start against double_talk_gate off", o.turn.worst_db,
           n.turn.worst_db);
    printf("%-56s %4zu of %-3zu %4zu of %-3zu\n", "room echo, turns 3 dB better than double_talk_gate off",
           o.turn.rescued, o.turn.count, n.turn.rescued, n.turn.count);
    printf("%-56s %8.1f %% %8.1f %%\n", "room echo, double talk after 5 s of the far end alone", o.learnt,
           n.learnt);
}

// The engine's configuration, a figure a line: on the recorded pair, by pair, then by room
// and pair.
void print_engine_figures(const std::vector<figures>& by_pair, const std::vector<talker_pair>& pairs)
{
    const figures& n = by_pair[0];
    printf("\nThe configuration the engine uses on a sound card (%s):\n", kSpeakerEchoControl.name);
    printf("speaker, headset, double talk: %.1f %%\n", n.doubled);
    printf("speaker, room echo, double talk: %.1f %%\n", n.room_doubled);
    printf("speaker, room echo, echo from 1 s: %.1f dB\n", n.echo_1s);
    printf("speaker, room echo, echo from 6 s: %.1f dB\n", n.echo_6s);
    for (size_t p = 0; p < pairs.size(); ++p) {
        const figures& f = by_pair[p];
        const char* pair = pairs[p].name.c_str();
        printf("speaker, room echo, worst double talk of seven starts (%s): %.1f %%\n", pair, f.offset_high);
        printf("speaker, room echo, echo in our pauses while both talk (%s): %.1f dB\n", pair, f.pauses);
        printf("speaker, headset, worst double talk of seven starts (%s): %.1f %%\n", pair, f.headset_high);
        printf("speaker, headset, worst double talk of seven starts, whole band (%s): %.1f %% (single talk %.1f %%)\n",
               pair, f.whole_headset_high, f.whole_single);
        printf("speaker, room echo, echo from 1 s (%s): %.1f dB\n", pair, f.echo_1s);
    }
    for (size_t i = 0; i < std::size(kRooms); ++i) {
        const std::string room = room_name(kRooms[i]);
        for (size_t p = 0; p < pairs.size(); ++p) {
            const room_figures& r = by_pair[p].rooms[i];
            const char* pair = pairs[p].name.c_str();
            printf("speaker, room %s, echo from the first second, far end alone (%s): %.1f dB\n", room.c_str(), pair,
                   r.first);
            printf("speaker, room %s, echo from 1 s, far end alone (%s): %.1f dB\n", room.c_str(), pair, r.from_1s);
            printf("speaker, room %s, echo in our pauses while both talk (%s): %.1f dB\n", room.c_str(), pair,
                   r.pauses);
            printf("speaker, room %s, worst double talk of seven starts (%s): %.1f %%\n", room.c_str(), pair, r.high);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    options o;
    if (const int status = read_arguments(argc, argv, &o); status != kRun)
        return status;
    std::vector<talker_pair> pairs;
    if (!load_pairs(o.repeats, &pairs))
        return 1;
    const std::string tmp = make_temporary();
    if (tmp.empty())
        return 1;

    // The library's canceller alone, at its gentlest: what our stage is measured against.
    const echo_control alone = full("the canceller alone (full, low)", {kAecSuppressionLow});
    const std::vector<echo_control> others = other_configurations();
    const std::vector<const echo_control*> measured = to_measure(alone, others, o.only);
    print_introduction(pairs[0].near.size() / kRate);
    const std::vector<figures> got = measure_configurations(measured, pairs[0], tmp);
    std::vector<figures> by_pair;
    const auto engine_at = std::find(measured.begin(), measured.end(), &kSpeakerEchoControl);
    if (engine_at != measured.end()) {
        by_pair = measure_by_pair(got[size_t(engine_at - measured.begin())], pairs, tmp);
        measure_by_room(&by_pair, pairs, tmp);
        print_headset_starts(by_pair, pairs);
    }
    remove_temporary(tmp);
    if (o.only != nullptr && engine_at == measured.end())
        return 0;
    if (o.only == nullptr)
        print_side_by_side(got[0], got[1], got[2]);
    print_engine_figures(by_pair, pairs);
    return 0;
}
