// Echo control under double talk and a simulated acoustic echo path, configuration by
// configuration, with two-way recorded speech (two talkers at 8000 Hz).
//
// Our side: a voice engine with the call's processing (echo control as configured, gain
// control, noise suppression, voice detection with comfort noise, G.729) on a device whose
// microphone hears the near talker plus, when the echo path is on, a delayed, attenuated,
// reverberant copy of what its speaker plays. The far end: a plain G.729 engine on a file
// device, talking or silent, recording what it hears of us. Both run on clocks of their
// own, moved in turn 20 ms at a time (faster than real time, and the same every run).
//
// Figures, per configuration:
//   single talk            our active speech frames more than 10 dB down at the far end
//                          (no echo path, the far end silent; the reference level is the
//                          median of this run)
//   double talk            the same while the far end talks (no echo path)
//   echo                   how far below the far end's speech the echo it hears of its own
//                          voice is, after 5 s to converge (we are silent)
//   double talk with echo  our frames more than 10 dB down while the far end talks and
//                          our microphone hears its voice: from the call's first moment
//                          ("at once"), and after 5 s of the far end alone ("learnt"),
//                          which any canceller needs to learn the echo path
// The echo path comes loud (direct sound 10 dB down) and moderate (20 dB down). At the end
// the old configuration (the mobile echo control, earpiece mode, on every device), the
// second round's (by device: none without an echo path, the full canceller on speakers)
// and the new one side by side, with the goals: double talk at most 3 %, echo at least
// 20 dB down, double talk with echo at most 10 %.
//
//   echo_control_bench [REPEATS [ONLY]]   (the talkers' recordings played REPEATS times,
//                                          default 2; ONLY: the configurations so named)
#include "cli/Arguments.h"
#include "engine/media/codec_db.h"
#include "engine/media/echo_control.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/media_clock.h"
#include "engine/media/paced_audio_device.h"
#include "engine/media/voice_engine.h"
#include "engine/media/wav_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRate = 8000;
constexpr int kFrame = 160;  // 20 ms

// The acoustic path from our speaker to our microphone: the direct sound 50 ms after it
// was played (sound card buffers and air), `direct_db` down, then a room's reflections,
// 6 dB below the direct sound in all, falling 60 dB over the next 200 ms.
std::vector<float> room_impulse_response(double direct_db)
{
    std::vector<float> h(size_t(kRate * 0.25), 0.0f);
    if (direct_db >= 0)
        return {};
    const size_t direct = size_t(kRate * 0.050);
    const double direct_gain = std::pow(10.0, direct_db / 20);
    uint32_t seed = 12345;
    double tail_energy = 0;
    for (size_t i = direct + 8; i < h.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double white = double(int32_t(seed >> 8) % 2001 - 1000) / 1000.0;
        const double t = double(i - direct) / kRate;
        h[i] = float(white * std::exp(-t / 0.029));
        tail_energy += double(h[i]) * h[i];
    }
    const double scale = std::sqrt(0.25 * direct_gain * direct_gain / tail_energy);
    for (size_t i = direct + 8; i < h.size(); ++i)
        h[i] = float(h[i] * scale);
    h[direct] = float(direct_gain);
    return h;
}

// Our device: the microphone hears the near talker and, with the echo path on, what the
// speaker played through the room.
class echo_path_device final : public paced_audio_device {
public:
    // `echo_db`: the direct sound's level below what was played; 0 for no echo path.
    echo_path_device(std::vector<int16_t> near, double echo_db, std::shared_ptr<media_clock> clock)
        : paced_audio_device(nullptr, std::move(clock), 20), near_(std::move(near)), echo_(echo_db < 0),
          h_(echo_ ? room_impulse_response(echo_db) : std::vector<float>{})
    {
    }

protected:
    int32_t backend_init() override { return 0; }
    bool backend_has_microphone() const override { return true; }
    bool backend_has_speaker() const override { return true; }
    bool read_block(int16_t* block) override
    {
        std::lock_guard lk(mutex_);
        for (size_t i = 0; i < AudioDevice::kBlockSamples; ++i, ++t_) {
            double s = t_ < near_.size() ? near_[t_] : 0;
            if (echo_)
                for (size_t k = 0; k < h_.size() && k <= t_; ++k)
                    if (h_[k] != 0 && t_ - k < played_.size())
                        s += h_[k] * played_[t_ - k];
            block[i] = int16_t(std::clamp(std::lround(s), -32768L, 32767L));
        }
        return true;
    }
    void write_block(const int16_t* block) override
    {
        std::lock_guard lk(mutex_);
        played_.insert(played_.end(), block, block + AudioDevice::kBlockSamples);
    }

private:
    std::mutex mutex_;
    std::vector<int16_t> near_;
    bool echo_;
    std::vector<float> h_;
    std::vector<int16_t> played_;
    size_t t_ = 0;
};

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
    agc_config agc;
    agc.targetLeveldBOv = 6;
    agc.digitalCompressionGaindB = 9;
    agc.limiterEnable = true;
    e.SetAgcConfig(agc);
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
    std::shared_ptr<paced_audio_device> device;
    std::unique_ptr<voice_engine> engine;
    int channel = -1;
    int port = -1;
};

// Moves one side's clock 20 ms and waits until its device has handled both blocks.
bool step(side& s)
{
    const uint64_t target = s.device->blocks_processed() + 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s.clock->waiters() < 1)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    s.clock->advance_ms(20);
    while (s.device->blocks_processed() < target)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    return true;
}

// One call: we say `near` (with or without the echo path), the far end says `far`; what
// the far end heard of us.
std::vector<int16_t> call(const std::vector<int16_t>& near, const std::vector<int16_t>& far, double echo_db,
                          const echo_control& ec, const std::string& tmp)
{
    const std::string far_in = tmp + "/far_in.wav", far_heard = tmp + "/far_heard.wav";
    wav_write(far_in, kRate, 1, far);
    {
        side ours, theirs;
        ours.device = std::make_shared<echo_path_device>(near, echo_db, ours.clock);
        file_audio_device::options o;
        o.input_path = far_in;
        o.output_path = far_heard;
        theirs.device = std::make_shared<file_audio_device>(o, nullptr, theirs.clock);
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
        for (size_t t = 0; t < ms; t += 20)
            if (!step(ours) || !step(theirs)) {
                fprintf(stderr, "a device stalled\n");
                break;
            }
        ours.engine->Terminate();
        theirs.engine->Terminate();
    }
    wav_audio heard;
    wav_read(far_heard, heard);
    return heard.samples;
}

double frame_db(const int16_t* p, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(p[i]) * p[i];
    return 10 * std::log10(std::max(e / n, 1e-6) / (32768.0 * 32768.0));
}

// Our talker's active frames (within 30 dB of the loudest, after the first half second)
// and the level change of each at the far end, aligned by the best correlation.
std::vector<double> frame_gains(const std::vector<int16_t>& said, const std::vector<int16_t>& heard)
{
    int lag = 0;
    double best = -1;
    for (int l = 0; l <= 3200; l += 8) {
        double c = 0;
        for (size_t i = 8000; i + l < heard.size() && i < said.size(); i += 4)
            c += double(said[i]) * heard[i + l];
        if (c > best) {
            best = c;
            lag = l;
        }
    }
    std::vector<double> level;
    double peak = -200;
    for (size_t f = 0; (f + 1) * kFrame <= said.size(); ++f) {
        level.push_back(frame_db(said.data() + f * kFrame, kFrame));
        peak = std::max(peak, level.back());
    }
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
    return 100.0 * down / gains.size();
}

// Mean power from `from_s` on, in dB.
double mean_db(const std::vector<int16_t>& pcm, double from_s)
{
    const size_t from = std::min(pcm.size(), size_t(from_s * kRate));
    return pcm.size() > from ? frame_db(pcm.data() + from, pcm.size() - from) : -200;
}

struct figures {
    double single = 0, doubled = 0;
    // Loud, moderate echo path.
    double echo_db[2] = {0, 0}, doubled_echo[2] = {0, 0}, doubled_learnt[2] = {0, 0};
};

constexpr double kEchoPaths[2] = {-10, -20};  // the direct sound's level, dB

figures measure(const echo_control& ec, const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                const std::string& tmp)
{
    figures f;
    const std::vector<int16_t> silence(near.size(), 0);
    std::vector<int16_t> near_later = near;  // we start talking after 5 s of the far end alone
    std::fill(near_later.begin(), near_later.begin() + std::min(near.size(), size_t(5 * kRate)), int16_t{0});
    const auto alone = frame_gains(near, call(near, silence, 0, ec, tmp));
    const double reference = median(alone);
    f.single = percent_down(alone, reference);
    f.doubled = percent_down(frame_gains(near, call(near, far, 0, ec, tmp)), reference);
    for (int p = 0; p < 2; ++p) {
        f.echo_db[p] = mean_db(far, 5.0) - mean_db(call(silence, far, kEchoPaths[p], ec, tmp), 5.0);
        f.doubled_echo[p] = percent_down(frame_gains(near, call(near, far, kEchoPaths[p], ec, tmp)), reference);
        f.doubled_learnt[p] =
            percent_down(frame_gains(near_later, call(near_later, far, kEchoPaths[p], ec, tmp)), reference);
    }
    return f;
}

std::vector<int16_t> talker(const char* name, int repeats, size_t length)
{
    wav_audio w;
    const std::string path = std::string(MEDIA_DATA_DIR) + "/" + name;
    if (!wav_read(path, w) || w.sample_rate != kRate || w.channels != 1) {
        fprintf(stderr, "echo_control_bench: cannot read %s\n", path.c_str());
        return {};
    }
    std::vector<int16_t> out;
    for (int i = 0; i < repeats; ++i)
        out.insert(out.end(), w.samples.begin(), w.samples.end());
    if (length > 0)
        out.resize(length, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    long repeats = 2;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            printf("usage: echo_control_bench [REPEATS [ONLY]]\n"
                   "  Our outgoing speech under double talk and the echo the far end hears, for the old\n"
                   "  and the new echo-control configuration and the others measured, with two talkers'\n"
                   "  recordings played REPEATS times (1 to 10, default 2). ONLY: measure just the\n"
                   "  configurations whose name holds this text (no side-by-side table then).\n");
            return 0;
        }
    }
    if (argc > 3) {
        fprintf(stderr, "echo_control_bench: at most two arguments (REPEATS, ONLY)\n");
        return 64;
    }
    if (argc >= 2 && !cli::read_int("echo_control_bench", "REPEATS", argv[1], 1, 10, &repeats))
        return 64;
    if (argc == 3)
        only = argv[2];
    const auto near = talker("talker_a.wav", int(repeats), 0);
    const auto far = talker("talker_b.wav", int(repeats) + 1, near.size());
    if (near.empty() || far.empty())
        return 1;
    const char* tmp_root = getenv("TMPDIR");
    std::string tmp_template = std::string(tmp_root != nullptr && *tmp_root ? tmp_root : "/tmp") + "/echo_control_bench.XXXXXX";
    const char* made = mkdtemp(tmp_template.data());
    if (made == nullptr) {
        fprintf(stderr, "echo_control_bench: cannot make a temporary folder\n");
        return 1;
    }
    const std::string tmp = made;

    // The configuration of the second round (kept here for the comparison): the full
    // canceller at 8 kHz on speakers, nothing on a device without an echo path, the
    // microphone's noise suppression high on both.
    const echo_control second_speaker = {"2nd: full canceller, low", true, kEcAec, kAecmSpeakerphone, false,
                                         {kAecSuppressionLow, false, false, false}, kNsHighSuppression, 8000};
    const echo_control second_off = {"2nd: off", false, kEcAecm, kAecmEarpiece, true, {}, kNsHighSuppression, 8000};
    // What else was measured on the way.
    const auto full = [](const char* name, aec_config aec, ns_modes ns, int hz) {
        return echo_control{name, true, kEcAec, kAecmSpeakerphone, false, aec, ns, hz};
    };
    const echo_control others[] = {
        {"off, ns moderate", false, kEcAecm, kAecmEarpiece, true, {}, kNsModerateSuppression, 8000},
        {"off, ns high, 16 kHz", false, kEcAecm, kAecmEarpiece, true, {}, kNsHighSuppression, 16000},
        {"off, ns low, 16 kHz", false, kEcAecm, kAecmEarpiece, true, {}, kNsLowSuppression, 16000},
        full("full, low, ns low", {kAecSuppressionLow, false, false, false}, kNsLowSuppression, 8000),
        full("full, low, ns low, 16 kHz", {kAecSuppressionLow, false, false, false}, kNsLowSuppression, 16000),
        full("full, low, ns low, delay-agnostic", {kAecSuppressionLow, false, true, false}, kNsLowSuppression, 8000),
        full("full, low, ns low, long filter", {kAecSuppressionLow, true, false, false}, kNsLowSuppression, 8000),
        full("full, moderate, ns low", {kAecSuppressionModerate, false, false, false}, kNsLowSuppression, 8000),
        full("full, low, gate, ns high", {kAecSuppressionLow, false, false, true}, kNsHighSuppression, 8000),
        full("full, low, gate, ns moderate", {kAecSuppressionLow, false, false, true}, kNsModerateSuppression, 8000),
        full("full, low, gate, ns low, 16 kHz", {kAecSuppressionLow, false, false, true}, kNsLowSuppression, 16000),
        full("full, moderate, gate, ns low", {kAecSuppressionModerate, false, false, true}, kNsLowSuppression, 8000),
        {"mobile, quiet earpiece", true, kEcAecm, kAecmQuietEarpieceOrHeadset, false, {}, kNsLowSuppression, 8000},
    };

    std::vector<const echo_control*> measured = {&kEarpieceEchoControl, &second_speaker, &second_off,
                                                 &kSpeakerEchoControl, &kNoEchoControl};
    for (const auto& v : others)
        measured.push_back(&v);
    if (only != nullptr)
        measured.erase(std::remove_if(measured.begin(), measured.end(),
                                      [&](const echo_control* e) { return !strstr(e->name, only); }),
                       measured.end());
    printf("G.729 both ways, the call's processing otherwise as set up for a call; %zu s of two-way speech per run.\n"
           "Echo path: the direct sound 50 ms after it was played, 10 dB (loud) or 20 dB (moderate) down, and\n"
           "reflections 6 dB below it over 200 ms. Figures: our active frames more than 10 dB down at the far end\n"
           "(double talk with echo: from the start, and after 5 s of the far end alone); the far end's own voice\n"
           "coming back, dB below its speech after 5 s.\n\n",
           near.size() / kRate);
    printf("%-36s %7s %7s | %-24s | %-24s\n", "", "single", "double", "loud echo path", "moderate echo path");
    printf("%-36s %7s %7s | %7s %7s %8s | %7s %7s %8s\n", "echo control", "talk", "talk", "echo", "dbl talk", "learnt",
           "echo", "dbl talk", "learnt");
    std::vector<figures> got(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        const figures& f = got[i] = measure(*measured[i], near, far, tmp);
        printf("%-36s %5.1f %% %5.1f %% | %4.1f dB %6.1f %% %6.1f %% | %4.1f dB %6.1f %% %6.1f %%\n", measured[i]->name,
               f.single, f.doubled, f.echo_db[0], f.doubled_echo[0], f.doubled_learnt[0], f.echo_db[1],
               f.doubled_echo[1], f.doubled_learnt[1]);
        fflush(stdout);
    }
    std::remove((tmp + "/far_in.wav").c_str());
    std::remove((tmp + "/far_heard.wav").c_str());
    rmdir(tmp.c_str());
    if (only != nullptr)
        return 0;
    // Old: the mobile echo control in earpiece mode on every device. Second round and
    // new: by device, one configuration without an echo path (files, headsets), one on
    // speakers.
    const figures& old_f = got[0];
    const figures& second_sp = got[1];
    const figures& second_no = got[2];
    const figures& new_sp = got[3];
    const figures& new_no = got[4];
    printf("\n%-46s %9s %9s %9s %9s\n", "old vs new", "old", "2nd round", "new", "goal");
    printf("%-46s %7.1f %% %7.1f %% %7.1f %%   <= 3 %%\n", "double talk, no echo path (frames down)", old_f.doubled,
           second_no.doubled, new_no.doubled);
    printf("%-46s %7.1f %% %7.1f %% %7.1f %%\n", "single talk, no echo path (frames down)", old_f.single,
           second_no.single, new_no.single);
    for (int p = 0; p < 2; ++p) {
        const std::string path = p == 0 ? "loud" : "moderate";
        printf("%-46s %6.1f dB %6.1f dB %6.1f dB  >= 20 dB\n", ("echo heard, " + path + " path (below its speech)").c_str(),
               old_f.echo_db[p], second_sp.echo_db[p], new_sp.echo_db[p]);
        printf("%-46s %7.1f %% %7.1f %% %7.1f %%   <= 10 %%\n", ("double talk, " + path + " path, at once").c_str(),
               old_f.doubled_echo[p], second_sp.doubled_echo[p], new_sp.doubled_echo[p]);
        printf("%-46s %7.1f %% %7.1f %% %7.1f %%   <= 10 %%\n", ("double talk, " + path + " path, learnt").c_str(),
               old_f.doubled_learnt[p], second_sp.doubled_learnt[p], new_sp.doubled_learnt[p]);
    }
    return 0;
}
