// The PortAudio device on sound cards of the test's making (this machine has none): a
// stream at 8000 Hz where the card takes it, else at the card's own rate with the audio
// converted both ways; a card pulled out mid-call, or one whose callbacks stop, replaced
// by the default one; and the rate converter on its own.
#include "engine/media/null_audio_device.h"
#include "engine/media/portaudio_audio_device.h"
#include "engine/media/rate_converter.h"
#include "engine_harness.h"
#include "support/WaitFor.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace media_test;

namespace {

// Sound cards behind the PortAudio calls. As PortAudio does, it counts its starts: the first
// initialize lists the cards plugged in at that moment (the first is the default), later
// ones only count, and the last terminate closes every stream still open. The stream opened
// last runs only when the test ticks it, one 20 ms callback at a time, as PortAudio's audio
// thread would.
class fake_cards final : public portaudio_api {
public:
    struct card {
        std::string name;
        double rate;     // its own rate
        bool takes_8000; // whether it also runs at 8000 Hz
        bool plugged = true;
    };
    struct opened {
        std::string card;
        double rate;
        unsigned long frames;
    };

    explicit fake_cards(std::vector<card> cards) : cards_(std::move(cards)) {}

    PaError initialize() override
    {
        std::lock_guard g(lock_);
        if (starts_++ > 0)
            return paNoError;
        ++reads_;
        listed_.clear();
        infos_.clear();
        for (const card& c : cards_)
            if (c.plugged)
                listed_.push_back(c.name);
        for (const std::string& name : listed_) {
            PaDeviceInfo info{};
            info.name = name.c_str();
            info.maxInputChannels = 1;
            info.maxOutputChannels = 2;
            info.defaultSampleRate = find(name)->rate;
            info.defaultLowInputLatency = info.defaultLowOutputLatency = 0.02;
            infos_.push_back(info);
        }
        return paNoError;
    }
    PaError terminate() override
    {
        std::lock_guard g(lock_);
        if (starts_ == 0)
            return paNotInitialized;
        if (--starts_ == 0) {
            cut_ += int(open_set_.size());
            open_set_.clear();
            open_ = active_ = false;
            callback_ = nullptr;
        }
        return paNoError;
    }
    PaDeviceIndex default_input() override { return default_device(); }
    PaDeviceIndex default_output() override { return default_device(); }
    PaDeviceIndex device_count() override
    {
        std::lock_guard g(lock_);
        return PaDeviceIndex(listed_.size());
    }
    const PaDeviceInfo* device_info(PaDeviceIndex device) override
    {
        std::lock_guard g(lock_);
        return device >= 0 && size_t(device) < infos_.size() ? &infos_[size_t(device)] : nullptr;
    }
    PaError is_format_supported(const PaStreamParameters* in, const PaStreamParameters* out, double rate) override
    {
        std::lock_guard g(lock_);
        for (const PaStreamParameters* p : {in, out}) {
            if (!p)
                continue;
            const card* c = listed_card(p->device);
            if (!c || !c->plugged)
                return paInvalidDevice;
            if (rate != c->rate && !(rate == 8000 && c->takes_8000))
                return paInvalidSampleRate;
        }
        return paFormatIsSupported;
    }
    PaError open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out, double rate,
                        unsigned long frames, PaStreamCallback* callback, void* user) override
    {
        std::lock_guard g(lock_);
        const card* c = listed_card(out ? out->device : in->device);
        if (!c || !c->plugged)
            return paInvalidDevice;
        if (rate != c->rate && !(rate == 8000 && c->takes_8000))
            return paInvalidSampleRate;
        opens_.push_back({c->name, rate, frames});
        callback_ = callback;
        user_ = user;
        open_ = true;
        active_ = false;
        current_ = reinterpret_cast<PaStream*>(++last_token_);
        open_set_.insert(current_);
        *stream = current_;
        return paNoError;
    }
    PaError set_finished_callback(PaStream*, PaStreamFinishedCallback* callback) override
    {
        std::lock_guard g(lock_);
        finished_ = callback;
        return paNoError;
    }
    PaError start_stream(PaStream* stream) override
    {
        std::lock_guard g(lock_);
        if (!open_set_.count(stream))
            return paBadStreamPtr;
        if (stream == current_)
            active_ = true;
        return paNoError;
    }
    PaError stop_stream(PaStream* stream) override
    {
        std::lock_guard g(lock_);
        if (stream != current_)
            return open_set_.count(stream) ? paNoError : paBadStreamPtr;
        const bool was = active_;
        active_ = false;
        if (was && finished_)
            finished_(user_); // PortAudio tells the end of a stream that was stopped, too
        return was ? paNoError : paStreamIsStopped;
    }
    PaError close_stream(PaStream* stream) override
    {
        std::lock_guard g(lock_);
        if (!open_set_.erase(stream))
            return paBadStreamPtr;
        if (stream == current_) {
            open_ = false;
            active_ = false;
            callback_ = nullptr;
        }
        return paNoError;
    }
    PaError is_stream_active(PaStream*) override
    {
        std::lock_guard g(lock_);
        return active_ ? 1 : 0;
    }
    const PaStreamInfo* stream_info(PaStream* stream) override
    {
        std::lock_guard g(lock_);
        return open_set_.count(stream) ? &info_ : nullptr;
    }

    // One callback of the running stream: `input` at the stream's rate in (a tone), what
    // the device plays appended to `played`. False when no stream runs.
    bool tick(const std::function<int16_t(size_t)>& input, std::vector<int16_t>* played = nullptr)
    {
        std::lock_guard g(lock_);
        if (!open_ || !active_ || stalled_ || !callback_ || opens_.empty())
            return false;
        const opened& o = opens_.back();
        std::vector<int16_t> in(o.frames), out(o.frames);
        for (size_t i = 0; i < o.frames; ++i)
            in[i] = input(fed_ + i);
        fed_ += o.frames;
        callback_(in.data(), out.data(), o.frames, nullptr, 0, user_);
        if (played)
            played->insert(played->end(), out.begin(), out.end());
        return true;
    }
    // The card's microphone hears its own speaker with nothing between them: what the
    // stream plays at a moment is what it captures at that moment. Its input takes `in_s`
    // from the microphone to the callback, its output `out_s` from the callback to the
    // speaker; its callbacks' time stamps say so when `stamps`, else only the latencies it
    // reports at the open do (as some hosts have it).
    void speaker_by_microphone(double in_s, double out_s, bool stamps)
    {
        std::lock_guard g(lock_);
        info_.inputLatency = in_s;
        info_.outputLatency = out_s;
        stamps_ = stamps;
        line_.clear();
    }
    // One callback of the running stream with the card set up that way. False when no
    // stream runs.
    bool tick_heard()
    {
        std::lock_guard g(lock_);
        if (!open_ || !active_ || stalled_ || !callback_ || opens_.empty())
            return false;
        const opened& o = opens_.back();
        // The microphone's sample n was captured when the speaker played sample n - late.
        const size_t late = size_t(std::lround((info_.inputLatency + info_.outputLatency) * o.rate));
        std::vector<int16_t> in(o.frames), out(o.frames);
        for (size_t i = 0; i < o.frames; ++i) {
            const size_t n = fed_ + i;
            in[i] = n >= late && n - late < line_.size() ? line_[n - late] : 0;
        }
        PaStreamCallbackTimeInfo times{};
        times.currentTime = 100.0 + double(fed_) / o.rate;
        times.inputBufferAdcTime = times.currentTime - info_.inputLatency;
        times.outputBufferDacTime = times.currentTime + info_.outputLatency;
        fed_ += o.frames;
        callback_(in.data(), out.data(), o.frames, stamps_ ? &times : nullptr, 0, user_);
        line_.insert(line_.end(), out.begin(), out.end());
        return true;
    }
    // The card is pulled out: its stream ends by itself, and PortAudio says so.
    void unplug(const std::string& name)
    {
        std::lock_guard g(lock_);
        find(name)->plugged = false;
        if (open_ && active_ && !opens_.empty() && opens_.back().card == name) {
            active_ = false;
            if (finished_)
                finished_(user_);
        }
    }
    void plug(const std::string& name)
    {
        std::lock_guard g(lock_);
        find(name)->plugged = true;
    }
    // The stream's callbacks stop coming, without a word.
    void stall(bool on)
    {
        std::lock_guard g(lock_);
        stalled_ = on;
    }
    // Whether a stream is open still, and how many streams a last terminate closed.
    bool is_open(PaStream* stream) const
    {
        std::lock_guard g(lock_);
        return open_set_.count(stream) > 0;
    }
    int cut() const
    {
        std::lock_guard g(lock_);
        return cut_;
    }
    std::vector<opened> opens() const
    {
        std::lock_guard g(lock_);
        return opens_;
    }
    // How often the list of cards was read anew.
    int reads() const
    {
        std::lock_guard g(lock_);
        return reads_;
    }
    void restart_input() { fed_ = 0; }

private:
    card* find(const std::string& name)
    {
        for (card& c : cards_)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    const card* listed_card(PaDeviceIndex device)
    {
        return device >= 0 && size_t(device) < listed_.size() ? find(listed_[size_t(device)]) : nullptr;
    }
    PaDeviceIndex default_device()
    {
        std::lock_guard g(lock_);
        return listed_.empty() ? paNoDevice : 0;
    }

    mutable std::mutex lock_;
    std::vector<card> cards_;
    std::vector<std::string> listed_;
    std::vector<PaDeviceInfo> infos_;
    std::vector<opened> opens_;
    PaStreamCallback* callback_ = nullptr;
    PaStreamFinishedCallback* finished_ = nullptr;
    void* user_ = nullptr;
    bool open_ = false, active_ = false, stalled_ = false;
    size_t fed_ = 0;
    int starts_ = 0;
    int cut_ = 0;
    int reads_ = 0;
    uintptr_t last_token_ = 0;
    PaStream* current_ = nullptr;  // the stream opened last
    std::set<PaStream*> open_set_;
    PaStreamInfo info_{1, 0.02, 0.02, 0};
    bool stamps_ = true;
    std::vector<int16_t> line_;  // what the speaker played, for speaker_by_microphone
};

// The engine's side: what the microphone gave, and a 500 Hz tone to play.
class tone_transport : public audio_transport {
public:
    void RecordedDataIsAvailable(const int16_t* s, size_t n, int, int) override
    {
        std::lock_guard g(lock);
        recorded.insert(recorded.end(), s, s + n);
    }
    void NeedMorePlayData(int16_t* s, size_t n) override
    {
        for (size_t i = 0; i < n; ++i, ++played)
            s[i] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 500 * double(played) / 8000.0)));
    }
    std::vector<int16_t> take()
    {
        std::lock_guard g(lock);
        std::vector<int16_t> out;
        out.swap(recorded);
        return out;
    }
    std::mutex lock;
    std::vector<int16_t> recorded;
    size_t played = 0;
};

bool wait_until(const std::function<bool()>& done, int ms = 3000)
{
    return pavo::test::waitFor(done, ms);
}

struct call_on_cards {
    explicit call_on_cards(std::vector<fake_cards::card> cards)
        : cards(std::make_shared<fake_cards>(std::move(cards))), host(std::make_shared<portaudio_host>(this->cards)),
          session(std::make_shared<local_audio_session>()), dev(session, host)
    {
    }
    void start() { start_both_ways(dev, transport); }
    // The call ends, and the next one starts on the same device.
    void next_call()
    {
        dev.StopRecording();
        dev.StopPlayout();
        ASSERT_EQ(dev.StartRecording(), 0);
        ASSERT_EQ(dev.StartPlayout(), 0);
    }
    // A second of call on the running stream with a 1 kHz tone into the microphone: what
    // the engine got (at 8000 Hz) and what the card played (at its rate).
    void talk(std::vector<int16_t>* heard, std::vector<int16_t>* played)
    {
        transport.take();
        const double rate = dev.stream_rate();
        cards->restart_input();
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(cards->tick(
                [rate](size_t n) { return int16_t(std::lround(9000 * std::sin(2 * M_PI * 1000 * double(n) / rate))); },
                played));
        *heard = transport.take();
    }

    std::shared_ptr<fake_cards> cards;
    std::shared_ptr<portaudio_host> host;
    std::shared_ptr<local_audio_session> session;
    portaudio_audio_device dev;
    tone_transport transport;
};

// The tone at `freq` in the second half of `pcm` (past the converters' start), as RMS.
double steady_tone(const std::vector<int16_t>& pcm, double freq, double rate)
{
    const size_t half = pcm.size() / 2;
    return tone_rms(pcm.data() + half, pcm.size() - half, freq, rate);
}

} // namespace

TEST(SoundCard, A8000HzCardRunsStraightAndOneThatRefusesItRunsAtItsOwnRateConverted)
{
    const struct {
        fake_cards::card card;
        double stream_rate;
    } rows[] = {
        {{"headset", 16000, true}, 8000},
        {{"speakers", 48000, false}, 48000},
        {{"old card", 44100, false}, 44100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.card.name);
        call_on_cards call({row.card});
        call.start();
        EXPECT_EQ(call.dev.stream_rate(), row.stream_rate);
        ASSERT_EQ(call.cards->opens().size(), 1u);
        EXPECT_EQ(call.cards->opens()[0].frames, (unsigned long)(row.stream_rate / 50)) << "20 ms per callback";
        std::vector<int16_t> heard, played;
        call.talk(&heard, &played);
        // A second of audio each way, the tones where they belong and at their level.
        EXPECT_NEAR(double(heard.size()), 8000, 160);
        EXPECT_EQ(played.size(), size_t(row.stream_rate));
        EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
        EXPECT_NEAR(steady_tone(heard, 1000, 8000), 9000 / std::sqrt(2.0), 400);
        EXPECT_NEAR(steady_tone(played, 500, row.stream_rate), 8000 / std::sqrt(2.0), 400);
        if (row.stream_rate > 8000) {
            EXPECT_LT(steady_tone(played, 7500, row.stream_rate), 20) << "no image of the tone above 4 kHz";
        }
    }
}

namespace {

// Plays a click every quarter of a second and notes, for every sample captured, which
// sample it stands against (the samples handed out before its block, and its place in the
// block) and the delays the device gave with its block.
class click_transport : public audio_transport {
public:
    static constexpr size_t kEvery = 2000, kAt = 100;
    void RecordedDataIsAvailable(const int16_t* s, size_t n, int play, int rec) override
    {
        for (size_t i = 0; i < n; ++i) {
            captured.push_back(s[i]);
            against.push_back(rendered + i);
        }
        figures.push_back(play + rec);
    }
    void NeedMorePlayData(int16_t* s, size_t n) override
    {
        for (size_t i = 0; i < n; ++i)
            s[i] = (rendered + i) % kEvery == kAt ? 16000 : 0;
        rendered += n;
    }
    std::vector<int16_t> captured;
    std::vector<size_t> against;
    std::vector<int> figures;
    size_t rendered = 0;
};

}  // namespace

TEST(SoundCard, TheEngineIsToldTheDelayTheStreamMeasures)
{
    // A microphone right by the speaker: each click the engine hands out is captured as
    // many samples after the one its block stands against as the card's buffers (30 ms in,
    // 45 ms out) and our converters hold. The engine is told that much, from the card's
    // time stamps or, on a host without them, from the latencies it reported; a constant
    // figure left the echo control looking for the echo where it was not.
    const struct {
        fake_cards::card card;
        bool stamps;
    } rows[] = {
        {{"headset", 16000, true}, true},
        {{"speakers", 48000, false}, true},
        {{"old card", 44100, false}, true},
        {{"speakers", 48000, false}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.card.name + (row.stamps ? ", time stamps" : ", latencies"));
        auto cards = std::make_shared<fake_cards>(std::vector<fake_cards::card>{row.card});
        portaudio_audio_device dev(std::make_shared<local_audio_session>(), std::make_shared<portaudio_host>(cards));
        click_transport t;
        cards->speaker_by_microphone(0.030, 0.045, row.stamps);
        start_both_ways(dev, t);
        for (int i = 0; i < 150; ++i)  // 3 s
            ASSERT_TRUE(cards->tick_heard());
        dev.StopRecording();
        dev.StopPlayout();
        // Each click after the first second: where it was heard, against where it went out.
        size_t clicks = 0;
        for (size_t at = click_transport::kEvery * 4 + click_transport::kAt; at + click_transport::kEvery < t.rendered;
             at += click_transport::kEvery) {
            size_t loudest = 0;
            for (size_t c = 0; c < t.captured.size(); ++c)
                if (t.against[c] >= at && t.against[c] < at + 1600 && std::abs(t.captured[c]) > std::abs(t.captured[loudest]))
                    loudest = c;
            ASSERT_GT(std::abs(t.captured[loudest]), 4000) << "the click at " << at << " was not heard";
            const double heard_ms = double(t.against[loudest] - at) / 8.0;
            const int told = t.figures[loudest / 80];
            EXPECT_NEAR(told, heard_ms, 1.5) << "the click at " << at;
            EXPECT_GE(told, 75);
            ++clicks;
        }
        EXPECT_GE(clicks, 6u);
    }
}

TEST(SoundCard, ACardPulledOutMidCallIsReplacedByTheDefaultOneAtItsOwnRate)
{
    call_on_cards call({{"usb headset", 16000, true}, {"built-in", 48000, false}});
    call.start();
    ASSERT_EQ(call.dev.stream_rate(), 8000);
    std::vector<int16_t> heard, played;
    call.talk(&heard, &played);
    ASSERT_FALSE(heard.empty());

    call.cards->unplug("usb headset");
    ASSERT_TRUE(wait_until([&] { return call.dev.restarts() == 1; })) << "the stream did not come back";
    const auto opens = call.cards->opens();
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].card, "built-in");
    EXPECT_EQ(opens[1].rate, 48000);
    EXPECT_TRUE(call.dev.unit_running());
    EXPECT_FALSE(call.dev.interrupted());
    EXPECT_TRUE(call.dev.Recording() && call.dev.Playing()) << "the call goes on with nothing asked of the engine";
    played.clear();
    call.talk(&heard, &played);
    EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
    EXPECT_NEAR(steady_tone(played, 500, 48000), 8000 / std::sqrt(2.0), 400);
}

TEST(SoundCard, ACardWhoseCallbacksStopIsStartedAgainAfterASecond)
{
    call_on_cards call({{"headset", 8000, true}});
    call.start();
    std::vector<int16_t> heard, played;
    call.talk(&heard, &played);
    call.cards->stall(true);
    const auto stalled_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return call.cards->opens().size() == 2; }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - stalled_at, portaudio_audio_device::kSilentStreamLimit);
    call.cards->stall(false);
    ASSERT_TRUE(wait_until([&] { return call.dev.restarts() == 1; }));
    call.talk(&heard, &played);
    EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
}

TEST(SoundCard, WithNoCardLeftTheStreamComesBackWhenOneIsPluggedInAndNotAfterTheCall)
{
    call_on_cards call({{"usb headset", 8000, true}});
    call.start();
    call.cards->unplug("usb headset");
    // Tried again and again while nothing is there.
    ASSERT_TRUE(wait_until([&] { return call.dev.interrupted(); }));
    const int reads = call.cards->reads();
    ASSERT_TRUE(wait_until([&] { return call.cards->reads() >= reads + 2; }, 5000)) << "the cards were read again";
    EXPECT_TRUE(call.dev.recovering());
    EXPECT_EQ(call.dev.restarts(), 0);
    EXPECT_FALSE(call.dev.unit_running());
    call.cards->plug("usb headset");
    ASSERT_TRUE(wait_until([&] { return call.dev.restarts() == 1; }));
    EXPECT_TRUE(call.dev.unit_running());

    // Pulled again, and the call ends before it returns: nothing starts after the call.
    call.cards->unplug("usb headset");
    ASSERT_TRUE(wait_until([&] { return !call.dev.unit_running(); }));
    call.dev.StopRecording();
    call.dev.StopPlayout();
    call.cards->plug("usb headset");
    ASSERT_TRUE(wait_until([&] { return !call.dev.recovering(); }, 5000)) << "the tries went on after the call";
    EXPECT_EQ(call.dev.restarts(), 1);
    EXPECT_FALSE(call.dev.unit_running());
    EXPECT_EQ(call.cards->opens().size(), 2u);
}

TEST(SoundCard, AHeadsetPluggedInOrPulledOutBetweenCallsDecidesTheNextCallsCard)
{
    const struct {
        const char* what;
        bool plugged_at_start;
        const char* first_call;
        const char* next_call;
    } rows[] = {
        {"plugged in", false, "built-in", "usb headset"},
        {"pulled out", true, "usb headset", "built-in"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        call_on_cards call({{"usb headset", 16000, true, row.plugged_at_start}, {"built-in", 48000, false}});
        // Another user (the ring player) holds PortAudio's start all along.
        ASSERT_TRUE(call.host->acquire());
        call.start();
        ASSERT_EQ(call.cards->opens().back().card, row.first_call);
        if (row.plugged_at_start)
            call.cards->unplug("usb headset");
        else
            call.cards->plug("usb headset");
        ASSERT_TRUE(wait_until([&] { return call.dev.restarts() == (row.plugged_at_start ? 1 : 0); }));
        call.next_call();
        EXPECT_EQ(call.cards->opens().back().card, row.next_call);
        std::vector<int16_t> heard, played;
        call.talk(&heard, &played);
        EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
        EXPECT_EQ(call.cards->cut(), 0);
        call.host->release();
    }
}

TEST(SoundCard, AMachineWithNoCardAtTheFirstCallHasTheHeadsetPluggedInSinceForTheNext)
{
    call_on_cards call({{"usb headset", 16000, true, false}});
    // The first call: nothing to speak or listen through, and the engine runs on without.
    ASSERT_EQ(call.dev.Init(), 2) << "a missing microphone is reported";
    call.dev.RegisterAudioCallback(&call.transport);
    EXPECT_NE(call.dev.InitRecording(), 0);
    EXPECT_NE(call.dev.InitPlayout(), 0);
    EXPECT_TRUE(call.cards->opens().empty());

    // Plugged in between the calls: the next call speaks and listens through it.
    call.cards->plug("usb headset");
    ASSERT_EQ(call.dev.InitRecording(), 0) << "the microphone plugged in is not seen";
    ASSERT_EQ(call.dev.InitPlayout(), 0) << "the speaker plugged in is not seen";
    ASSERT_EQ(call.dev.StartRecording(), 0);
    ASSERT_EQ(call.dev.StartPlayout(), 0);
    ASSERT_FALSE(call.cards->opens().empty());
    EXPECT_EQ(call.cards->opens().back().card, "usb headset");
    std::vector<int16_t> heard, played;
    call.talk(&heard, &played);
    EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
    EXPECT_NEAR(steady_tone(played, 500, 8000), 8000 / std::sqrt(2.0), 400);
    EXPECT_NE(call.dev.description().find("usb headset"), std::string::npos) << call.dev.description();
}

TEST(SoundCard, ARingPlayingWhileACallStartsIsNotCutAndTheCardsAreReadOnceItIsIdle)
{
    call_on_cards call({{"usb headset", 16000, true, false}, {"built-in", 48000, false}});
    // The ring player: PortAudio's other user, its stream open on the built-in card; asked
    // to, it closes the stream once the ring is over.
    ASSERT_TRUE(call.host->acquire());
    PaStream* ring = nullptr;
    std::atomic<bool> ringing{true};
    const auto open_ring = [&] {
        auto hold = call.host->hold();
        PaStreamParameters out{};
        out.device = call.cards->default_output();
        out.channelCount = 1;
        out.sampleFormat = paInt16;
        ASSERT_EQ(call.host->open_stream(&ring, nullptr, &out, 48000, 960, nullptr, nullptr), paNoError);
        ASSERT_EQ(call.cards->start_stream(ring), paNoError);
    };
    open_ring();
    call.host->on_idle(&ring, [&] {
        if (!ringing && ring) {
            call.host->close_stream(ring);
            ring = nullptr;
        }
    });

    call.cards->plug("usb headset");
    PaStream* const ringing_stream = ring;
    call.start();
    EXPECT_TRUE(call.cards->is_open(ringing_stream)) << "the ring was cut";
    EXPECT_EQ(call.cards->cut(), 0);
    EXPECT_EQ(call.cards->opens().back().card, "built-in") << "the cards as read before the ring";
    std::vector<int16_t> heard, played;
    call.talk(&heard, &played);
    EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);

    // The ring is over, its stream idle: the next call has it closed and the cards read anew.
    ringing = false;
    call.next_call();
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(call.cards->cut(), 0);
    EXPECT_EQ(call.cards->opens().back().card, "usb headset");
    call.talk(&heard, &played);
    EXPECT_NEAR(dominant_frequency(heard.data(), heard.size()), 1000, 5);
    call.host->on_idle(&ring, {});
    call.host->release();
}

TEST(SoundCard, AnInterruptionThatEndsAfterTheCallStartsNothing)
{
    auto session = std::make_shared<local_audio_session>();
    null_audio_device dev(null_audio_device::options{}, session);
    ASSERT_EQ(dev.Init(), 0);
    ASSERT_EQ(dev.InitPlayout(), 0);
    ASSERT_EQ(dev.StartPlayout(), 0);
    session->begin_interruption();
    EXPECT_TRUE(dev.interrupted());
    dev.StopPlayout(); // the call ends while the unit is stopped
    session->end_interruption();
    EXPECT_FALSE(dev.unit_running()) << "a unit started for no call";
    EXPECT_FALSE(dev.interrupted());
    EXPECT_FALSE(session->active());
}

TEST(RateConverter, TonesKeepTheirPitchAndLevelAndWhatLiesAboveTheBandIsRemoved)
{
    const struct {
        int from, to;
        double freq;
        double level; // of the input's amplitude
    } rows[] = {
        {8000, 48000, 1000, 1.0},  {8000, 44100, 3300, 1.0},  {48000, 8000, 1000, 1.0},
        {44100, 8000, 3300, 1.0},  {16000, 8000, 300, 1.0},   {48000, 8000, 6000, 0.001},
        {44100, 8000, 5000, 0.001}, {48000, 8000, 12000, 0.001},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to) + " at " + std::to_string(int(r.freq)));
        rate_converter c(r.from, r.to);
        const auto in = make_tone(r.freq, 10000, size_t(r.from), r.from); // one second
        std::vector<int16_t> out;
        // In uneven pieces, as callbacks of different sizes bring them.
        size_t at = 0;
        for (size_t piece : {1u, 79u, 160u, 441u, 960u, 17u})
            for (; at + piece <= in.size() && at < in.size() / 2; at += piece)
                c.process(in.data() + at, piece, out);
        c.process(in.data() + at, in.size() - at, out);
        // A second in, a second out, less the filter's half at the start.
        EXPECT_LE(out.size(), size_t(r.to));
        EXPECT_GE(out.size(), size_t(r.to * 0.97));
        const size_t skip = out.size() / 10;
        const double expected = 10000 / std::sqrt(2.0) * r.level;
        const double got = r.freq < r.to / 2.0 ? tone_rms(out.data() + skip, out.size() - skip, r.freq, r.to)
                                                 : rms(out.data() + skip, out.size() - skip);
        if (r.level >= 1.0)
            EXPECT_NEAR(got, expected, expected * 0.06);
        else
            EXPECT_LT(got, 10000 / std::sqrt(2.0) * r.level) << "folds back at " << got;
    }
}
