#include "engine/media/audio_processing.h"

#include "engine/media/media_trace.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kRate = 8000;  // the audio's, in and out
constexpr size_t kBlock = kRate / 100;
constexpr size_t kCancellerLatency = 112;  // the library's canceller's, in samples at its rate
// The library's noise suppressor analyses 128 samples for each block of 80 it hands on
// (256 for 160 at 16000 Hz): its output comes 48 samples at 8000 Hz after its input.
constexpr size_t kNoiseSuppressionLatency = 48;
// SpeexDSP's residual-echo suppressor hands its blocks on one block late.
constexpr size_t kSpeexLatency = kBlock;
// What the suppressor hands on well below the far end (30 dB under its loudest block within
// the room's reach) is what it left of the echo, not our voice: the gain control may not
// raise it.
constexpr double kLeftoverBelowFar = 1e-3;
// Between that and 20 dB under it a block may be either: a burst of the leftover (a large
// room's) or our quiet voice. It is let through as it comes, but the gain control's gain on
// it says nothing of our voice's: that gain has grown on the quiet leftover.
constexpr double kVoiceAboveFar = 1e-2;
constexpr double kFarSilent = 100.0 * kBlock;  // a far end below 10 a sample holds no echo worth holding back
constexpr size_t kFarSpan = 32;                // blocks after the device's delay: the longest room and its tail
constexpr double kAudible = 1.0 * kBlock;      // below 1 a sample: nothing to hold back
// The gain our voice last had, remembered over about ten blocks, and let go of slowly
// (2 dB a second) while only the echo's leftover comes: a word starting within the far
// end's first seconds still has most of a quiet talker's gain for its first syllable.
constexpr double kVoiceMemory = 0.9;
constexpr double kHeldDecay = 0.995405;

double energy_of(const int16_t* v, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(v[i]) * v[i];
    return e;
}

webrtc::NoiseSuppression::Level ns_level(ns_modes mode)
{
    switch (mode) {
    case kNsLowSuppression:
        return webrtc::NoiseSuppression::kLow;
    case kNsHighSuppression:
        return webrtc::NoiseSuppression::kHigh;
    case kNsVeryHighSuppression:
        return webrtc::NoiseSuppression::kVeryHigh;
    default:
        return webrtc::NoiseSuppression::kModerate;
    }
}

webrtc::GainControl::Mode agc_mode_of(agc_modes mode)
{
    switch (mode) {
    case kAgcAdaptiveAnalog:
        return webrtc::GainControl::kAdaptiveAnalog;
    case kAgcFixedDigital:
        return webrtc::GainControl::kFixedDigital;
    default:
        return webrtc::GainControl::kAdaptiveDigital;
    }
}
}  // namespace

audio_processing::audio_processing() : frame_(std::make_unique<webrtc::AudioFrame>())
{
    // The library's experimental gain control is on by default and ignores the mode,
    // target level and compression gain set below: take the configurable one.
    webrtc::Config config;
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    apm_ = webrtc::AudioProcessing::Create(config);
    echo_apm_ = webrtc::AudioProcessing::Create(config);
    // The library starts at 16 kHz and refuses 8 kHz audio until told otherwise.
    if (!apm_ || !echo_apm_ || initialize_locked(kRate) != 0) {
        delete apm_;
        delete echo_apm_;
        apm_ = echo_apm_ = nullptr;
    }
    if (!apm_)
        media_trace(kTraceError, "audio processing could not be created");
}

audio_processing::~audio_processing()
{
    speex_free_locked();
    delete apm_;
    delete echo_apm_;
}

int audio_processing::initialize_locked(int hz)
{
    for (auto* apm : {apm_, echo_apm_})
        if (apm->Initialize(hz, hz, hz, webrtc::AudioProcessing::kMono, webrtc::AudioProcessing::kMono,
                            webrtc::AudioProcessing::kMono)
            != 0)
            return -1;
    rate_ = hz;
    capture_rate_.reset();
    render_rate_.reset();
    mic_rate_.reset();
    restart_echo_locked();
    return 0;
}

void audio_processing::restart_echo_locked()
{
    gate_.retune(aec_.gate);
    suppressor_.retune(aec_.suppressor);
    output_ = output::canceller;
    mic_late_.clear();
    std::fill(far_energy_.begin(), far_energy_.end(), 0.0);
    far_at_ = 0;
    kept_last_ = voice_in_ = voice_out_ = 0;
    held_gain_ = 0;  // not known yet
    lift_gain_ = 1;
    speex_free_locked();
}

int audio_processing::SetProcessingRate(int hz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_ || (hz != kRate && hz != 2 * kRate))
        return -1;
    if (hz == rate_)
        return 0;
    if (initialize_locked(hz) != 0) {
        initialize_locked(rate_);
        return -1;
    }
    return 0;
}

int audio_processing::RestartProcessing()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return apm_ ? initialize_locked(rate_) : -1;
}

int audio_processing::SetEcStatus(bool enable, ec_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    if (mode != kEcUnchanged)
        ec_mode_ = mode;
    // The two may not run together: the one not chosen goes off first.
    const bool mobile = ec_mode_ == kEcAecm;
    auto* aec = echo_apm_->echo_cancellation();
    auto* aecm = apm_->echo_control_mobile();
    if ((mobile ? aec->Enable(false) : aecm->Enable(false)) != 0)
        return -1;
    if (!mobile && enable && apply_aec_locked() != 0)
        return -1;
    // With SpeexDSP's canceller the library's stays off.
    const bool library = mobile || aec_.canceller == kCancellerWebrtc;
    if ((mobile ? aecm->Enable(enable) : aec->Enable(enable && library)) != 0)
        return -1;
    ec_ = enable;
    if (!enable) {
        restart_echo_locked();  // the next call's echo path is learnt afresh
    }
    return 0;
}

int audio_processing::GetEcStatus(bool* enabled, ec_modes* mode) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled)
        *enabled = ec_;
    if (mode)
        *mode = ec_mode_;
    return apm_ ? 0 : -1;
}

int audio_processing::SetAecmMode(aecm_modes mode, bool comfort_noise)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    auto* aecm = apm_->echo_control_mobile();
    if (aecm->set_routing_mode(static_cast<webrtc::EchoControlMobile::RoutingMode>(mode)) != 0)
        return -1;
    return aecm->enable_comfort_noise(comfort_noise) == 0 ? 0 : -1;
}

int audio_processing::SetAecConfig(const aec_config& config)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    const bool same_stage = config.double_talk_gate == aec_.double_talk_gate
                            && config.bypass_without_echo == aec_.bypass_without_echo
                            && config.canceller_beside_gate == aec_.canceller_beside_gate
                            && config.gate == aec_.gate && config.canceller == aec_.canceller
                            && config.suppressor == aec_.suppressor;
    aec_ = config;
    if (!same_stage)
        restart_echo_locked();
    return apply_aec_locked();
}

int audio_processing::apply_aec_locked()
{
    webrtc::Config extra;
    extra.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(aec_.extended_filter));
    extra.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(aec_.delay_agnostic));
    echo_apm_->SetExtraOptions(extra);
    static constexpr webrtc::EchoCancellation::SuppressionLevel kLevel[] = {
        webrtc::EchoCancellation::kLowSuppression, webrtc::EchoCancellation::kModerateSuppression,
        webrtc::EchoCancellation::kHighSuppression};
    const int level = aec_.suppression < kAecSuppressionLow || aec_.suppression > kAecSuppressionHigh
                          ? kAecSuppressionModerate
                          : aec_.suppression;
    auto* aec = echo_apm_->echo_cancellation();
    return aec->enable_drift_compensation(false) == 0 && aec->set_suppression_level(kLevel[level]) == 0 ? 0 : -1;
}

int audio_processing::SetAgcStatus(bool enable, agc_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    if (mode != kAgcUnchanged)
        agc_mode_ = mode;
    auto* agc = apm_->gain_control();
    if (agc->set_mode(agc_mode_of(agc_mode_)) != 0 || agc->Enable(enable) != 0)
        return -1;
    agc_ = enable;
    return 0;
}

int audio_processing::GetAgcStatus(bool* enabled, agc_modes* mode) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled)
        *enabled = agc_;
    if (mode)
        *mode = agc_mode_;
    return apm_ ? 0 : -1;
}

int audio_processing::SetAgcConfig(const agc_config& config)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    auto* agc = apm_->gain_control();
    if (agc->set_target_level_dbfs(config.targetLeveldBOv) != 0
        || agc->set_compression_gain_db(config.digitalCompressionGaindB) != 0
        || agc->enable_limiter(config.limiterEnable) != 0)
        return -1;
    return 0;
}

int audio_processing::GetAgcConfig(agc_config* config) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_ || !config)
        return -1;
    auto* agc = apm_->gain_control();
    config->targetLeveldBOv = static_cast<unsigned short>(agc->target_level_dbfs());
    config->digitalCompressionGaindB = static_cast<unsigned short>(agc->compression_gain_db());
    config->limiterEnable = agc->is_limiter_enabled();
    return 0;
}

int audio_processing::SetNsStatus(bool enable, ns_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    if (mode != kNsUnchanged)
        ns_mode_ = mode;
    auto* ns = apm_->noise_suppression();
    if (ns->set_level(ns_level(ns_mode_)) != 0 || ns->Enable(enable) != 0)
        return -1;
    ns_ = enable;
    return 0;
}

int audio_processing::GetNsStatus(bool* enabled, ns_modes* mode) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled)
        *enabled = ns_;
    if (mode)
        *mode = ns_mode_;
    return apm_ ? 0 : -1;
}

int audio_processing::SetVadStatus(bool enable, vad_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_)
        return -1;
    static constexpr webrtc::VoiceDetection::Likelihood kLikelihood[] = {
        webrtc::VoiceDetection::kHighLikelihood, webrtc::VoiceDetection::kModerateLikelihood,
        webrtc::VoiceDetection::kLowLikelihood, webrtc::VoiceDetection::kVeryLowLikelihood};
    auto* vad = apm_->voice_detection();
    const int m = mode < kVadConventional || mode > kVadAggressiveHigh ? 0 : mode;
    if (vad->set_likelihood(kLikelihood[m]) != 0 || vad->set_frame_size_ms(10) != 0 || vad->Enable(enable) != 0)
        return -1;
    vad_ = enable;
    return 0;
}

bool audio_processing::capture_needed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return apm_ && (ec_ || agc_ || ns_ || vad_);
}

bool audio_processing::echo_control_on() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return apm_ && ec_;
}

void audio_processing::load_frame_locked(const int16_t* block, rate_doubling& doubling)
{
    if (rate_ == kRate) {
        frame_->UpdateFrame(0, 0, block, kBlock, kRate, webrtc::AudioFrame::kNormalSpeech,
                            webrtc::AudioFrame::kVadUnknown, 1);
        return;
    }
    int16_t doubled[2 * kBlock];
    doubling.up(block, kBlock, doubled);
    frame_->UpdateFrame(0, 0, doubled, 2 * kBlock, 2 * kRate, webrtc::AudioFrame::kNormalSpeech,
                        webrtc::AudioFrame::kVadUnknown, 1);
}

int audio_processing::process_capture(int16_t* block, size_t n, int delay_ms, bool* has_voice)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (has_voice)
        *has_voice = true;
    if (!apm_ || n != kBlock)
        return -1;
    if (!(ec_ || agc_ || ns_ || vad_))
        return 0;
    const bool full = ec_ && ec_mode_ != kEcAecm;
    const bool stage = full && (aec_.double_talk_gate || aec_.bypass_without_echo);
    int16_t mic[kBlock];
    std::memcpy(mic, block, sizeof mic);
    if (stage)
        gate_.capture(block, delay_ms);  // the block is now the linear output
    int16_t linear[kBlock];
    std::memcpy(linear, block, sizeof linear);
    // What the canceller hears: the linear stage's output, or the microphone beside it.
    const int16_t* heard = stage && !aec_.canceller_beside_gate ? linear : mic;
    const bool ours = full && aec_.canceller == kCancellerOurs;
    double kept = 0;
    if (ours) {
        // Our stage alone: what the linear stage left of the echo, taken out per band.
        if (stage) {
            suppressor_.process(block, gate_.residual_echo());
            kept = energy_of(block, kBlock);
        }
        load_frame_locked(block, capture_rate_);
    } else if (full && aec_.canceller == kCancellerSpeex) {
        if (speex_process_locked(heard, delay_ms) != 0)
            return -1;
    } else {
        load_frame_locked(heard, capture_rate_);
        if (ec_ && ec_mode_ == kEcAecm) {
            apm_->set_stream_delay_ms(delay_ms);
        } else if (ec_) {
            echo_apm_->set_stream_delay_ms(delay_ms);
            if (echo_apm_->ProcessStream(frame_.get()) != 0)
                return -1;
        }
    }
    if (stage && !ours)
        choose_output_locked(mic);
    if (agc_ && agc_mode_ == kAgcAdaptiveAnalog)
        apm_->gain_control()->set_stream_analog_level(128);
    if ((agc_ || ns_ || vad_ || (ec_ && ec_mode_ == kEcAecm)) && apm_->ProcessStream(frame_.get()) != 0)
        return -1;
    if (rate_ == kRate)
        std::memcpy(block, frame_->data_, n * sizeof(int16_t));
    else
        capture_rate_.down(frame_->data_, frame_->samples_per_channel_, block);
    // (Only once the linear stage has heard the echo: a headset's microphone, which holds
    // none, is left alone from the first block.)
    if (ours && stage && agc_)
        hold_lift_locked(block, kept, loudest_far_locked(delay_ms), gate_.path() == double_talk_gate::coupling::heard);
    if (vad_ && has_voice)
        *has_voice = apm_->voice_detection()->stream_has_voice();
    return 0;
}

size_t audio_processing::capture_latency() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_ || !(ec_ || agc_ || ns_ || vad_))
        return 0;  // process_capture leaves the block as it is
    const bool full = ec_ && ec_mode_ != kEcAecm;
    const bool stage = full && (aec_.double_talk_gate || aec_.bypass_without_echo);
    size_t late = 0;
    if (full && aec_.canceller == kCancellerOurs)
        late += stage ? echo_suppressor::kLatency : 0;
    else if (full && aec_.canceller == kCancellerSpeex)
        late += kSpeexLatency;
    else if (ec_)
        late += kCancellerLatency * size_t(kRate) / size_t(rate_);
    if (ns_)
        late += kNoiseSuppressionLatency;
    // Up to 16000 Hz and back down: half the filter each way at 16000 Hz.
    if (rate_ != kRate)
        late += (rate_doubling::kTaps - 1) / 2;
    return late;
}

double audio_processing::loudest_far_locked(int delay_ms) const
{
    const size_t span = std::min(far_energy_.size(), size_t(std::max(delay_ms, 0) / 10) + kFarSpan);
    double loudest = 0;
    for (size_t i = 1; i <= span; ++i)
        loudest = std::max(loudest, far_energy_[(far_at_ + far_energy_.size() - i) % far_energy_.size()]);
    return loudest;
}

void audio_processing::hold_lift_locked(int16_t* block, double kept, double loudest_far, bool echo_heard)
{
    const bool leftover = loudest_far > kFarSilent && kept < kLeftoverBelowFar * loudest_far;
    const bool ambiguous = !leftover && loudest_far > kFarSilent && kept < kVoiceAboveFar * loudest_far;
    // What went in against what came out: the noise suppressor hands its blocks on a little
    // late, so the louder of this block and the last stands for what went in.
    const double in = std::max(kept, kept_last_);
    kept_last_ = kept;
    const double out = energy_of(block, kBlock);
    float target = 1.0f;
    // The gain control raises a quiet block by up to its compression gain more than a loud
    // one: our quiet syllables have had that much more than our words.
    const double compression = std::pow(10.0, apm_->gain_control()->compression_gain_db() / 10.0);
    if (held_gain_ == 0)
        held_gain_ = compression;  // a quiet talker's, before it has heard anyone
    if (!echo_heard) {
        // No echo heard (yet): nothing to hold back, and nothing learnt of our voice from
        // what may be the echo.
    } else if (ambiguous) {
        // Maybe our voice, maybe a burst of the leftover: nothing learnt, nothing held.
    } else if (!leftover) {
        // Our voice (or the room's noise): the gain control's gain on it is what the
        // echo's leftover may have at most for a while.
        voice_in_ = kVoiceMemory * voice_in_ + in;
        voice_out_ = kVoiceMemory * voice_out_ + out;
        if (voice_in_ > kAudible)
            held_gain_ = std::max(1.0, compression * voice_out_ / voice_in_);
    } else {
        // The echo's leftover: no more than the gain our voice had, let go of while only
        // the leftover comes; so the far end does not hear itself raised, and our quiet
        // syllables among the leftover (a word's first and last) keep their words' gain.
        held_gain_ = std::max(1.0, held_gain_ * kHeldDecay);
        const double limit = in * held_gain_ + kAudible;
        if (out > limit)
            target = float(std::sqrt(limit / out));
    }
    // Down at once, up again over the block: no step.
    const float from = std::min(lift_gain_, target);
    if (from < 1.0f || target < 1.0f)
        for (size_t i = 0; i < kBlock; ++i) {
            const float g = from + (target - from) * float(i + 1) / float(kBlock);
            block[i] = int16_t(std::clamp(std::lround(block[i] * g), -32768L, 32767L));
        }
    lift_gain_ = target;
}

void audio_processing::choose_output_locked(const int16_t* mic)
{
    output next = output::canceller;
    if (aec_.bypass_without_echo && gate_.path() != double_talk_gate::coupling::heard)
        next = output::microphone;  // no echo heard (yet): nothing to take out
    const size_t samples = frame_->samples_per_channel_;
    // The microphone at the processing rate (through a doubling of its own, so that its
    // filter state follows its own signal).
    int16_t wide_mic[2 * kBlock];
    const int16_t* m = mic;
    if (rate_ != kRate) {
        mic_rate_.up(mic, kBlock, wide_mic);
        m = wide_mic;
    }
    // The library's canceller hands its output back kCancellerLatency samples late (at
    // its rate): the microphone waits as long, so that a change from one to the other
    // neither repeats nor skips a moment, and their blend does not comb.
    int16_t late_mic[2 * kBlock];
    if (aec_.canceller == kCancellerWebrtc) {
        if (mic_late_.size() != kCancellerLatency) {
            mic_late_.assign(kCancellerLatency, 0);
            late_at_ = 0;
        }
        for (size_t i = 0; i < samples; ++i) {
            late_mic[i] = mic_late_[late_at_];
            mic_late_[late_at_] = m[i];
            late_at_ = (late_at_ + 1) % kCancellerLatency;
        }
        m = late_mic;
    }
    const auto signal = [&](output o, size_t i) -> float {
        return o == output::microphone ? m[i] : frame_->data_[i];
    };
    const output before = output_;
    output_ = next;
    if (before == next && next == output::canceller)
        return;
    // From the one to the other over the block, no step.
    for (size_t i = 0; i < samples; ++i) {
        const float w = before == next ? 1.0f : float(i + 1) / float(samples);
        frame_->data_[i] = int16_t(std::clamp(std::lround((1 - w) * signal(before, i) + w * signal(next, i)), -32768L, 32767L));
    }
}

int audio_processing::analyze_render(const int16_t* block, size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_ || n != kBlock)
        return -1;
    if (!ec_)
        return 0;
    const bool full = ec_mode_ != kEcAecm;
    if (full && (aec_.double_talk_gate || aec_.bypass_without_echo))
        gate_.render(block);
    far_energy_[far_at_] = energy_of(block, kBlock);
    far_at_ = (far_at_ + 1) % far_energy_.size();
    load_frame_locked(block, render_rate_);
    // The gain control also hears the far end: it holds its gain while the far end talks,
    // lest it raise the echo with our voice; where no echo is heard that would only hold
    // back our voice.
    const bool gain_hears = !(full && aec_.bypass_without_echo && gate_.path() != double_talk_gate::coupling::heard);
    if (gain_hears && apm_->AnalyzeReverseStream(frame_.get()) != 0)
        return -1;
    if (full && aec_.canceller == kCancellerSpeex) {
        speex_render_locked(block);
        return 0;
    }
    if (full && aec_.canceller == kCancellerOurs)
        return 0;
    return echo_apm_->AnalyzeReverseStream(frame_.get()) == 0 ? 0 : -1;
}

echo_state audio_processing::echo() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    echo_state e;
    e.on = apm_ && ec_ && ec_mode_ != kEcAecm && (aec_.double_talk_gate || aec_.bypass_without_echo);
    if (!e.on)
        return e;
    e.path = gate_.path();
    e.converged = gate_.converged();
    e.converged_at_s = gate_.converged_at_s();
    e.erle_db = gate_.erle_db();
    e.path_gain_db = gate_.path_gain_db();
    e.path_delay_ms = gate_.path_delay_ms();
    e.call_seconds = gate_.captured_seconds();
    e.far_seconds = gate_.far_seconds();
    return e;
}

// SpeexDSP's canceller works at 8000 Hz on the far end as played, from a little before
// the device's delay figure on (as our linear stage does), with a filter of 256 ms.
namespace {
constexpr int kSpeexTaps = 2048;
constexpr size_t kSpeexRing = 16384;
}  // namespace

void audio_processing::speex_free_locked()
{
    if (speex_pre_)
        speex_preprocess_state_destroy(speex_pre_);
    if (speex_)
        speex_echo_state_destroy(speex_);
    speex_pre_ = nullptr;
    speex_ = nullptr;
    speex_far_.clear();
    speex_rendered_ = speex_captured_ = 0;
}

void audio_processing::speex_render_locked(const int16_t* block)
{
    if (speex_far_.empty())
        speex_far_.assign(kSpeexRing, 0);
    for (size_t i = 0; i < kBlock; ++i, ++speex_rendered_)
        speex_far_[size_t(speex_rendered_) % kSpeexRing] = block[i];
}

int audio_processing::speex_process_locked(const int16_t* mic, int delay_ms)
{
    if (!speex_) {
        speex_ = speex_echo_state_init(int(kBlock), kSpeexTaps);
        speex_pre_ = speex_preprocess_state_init(int(kBlock), kRate);
        if (!speex_ || !speex_pre_) {
            speex_free_locked();
            return -1;
        }
        spx_int32_t rate = kRate, off = 0;
        speex_echo_ctl(speex_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_ECHO_STATE, speex_);
        // Only its residual-echo suppression: noise and level are the library's above.
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_AGC, &off);
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_VAD, &off);
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_DEREVERB, &off);
        spx_int32_t noise = -1;  // dB: its gain computation runs, but barely touches noise
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &noise);
        spx_int32_t suppress = aec_.suppression == kAecSuppressionHigh ? -60 : aec_.suppression == kAecSuppressionModerate ? -40 : -25;
        spx_int32_t active = aec_.suppression == kAecSuppressionHigh ? -30 : aec_.suppression == kAecSuppressionModerate ? -15 : -8;
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
        speex_preprocess_ctl(speex_pre_, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &active);
    }
    if (speex_far_.empty())
        speex_far_.assign(kSpeexRing, 0);
    const int64_t bulk = int64_t(std::clamp(delay_ms - 20, 0, 1000)) * 8;
    int16_t far[kBlock], out[kBlock];
    const int64_t next_rendered = speex_rendered_;
    for (size_t i = 0; i < kBlock; ++i, ++speex_captured_) {
        const int64_t at = next_rendered + int64_t(i) - bulk;
        far[i] = at >= 0 && at < speex_rendered_ ? speex_far_[size_t(at) % kSpeexRing] : 0;
    }
    speex_echo_cancellation(speex_, mic, far, out);
    speex_preprocess_run(speex_pre_, out);
    load_frame_locked(out, capture_rate_);
    return 0;
}
