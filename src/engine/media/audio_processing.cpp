#include "engine/media/audio_processing.h"

#include "engine/media/media_trace.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cstring>

namespace {
constexpr int kRate = 8000;  // the audio's, in and out
constexpr size_t kBlock = kRate / 100;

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
    gate_.reset();
    return 0;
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
    if ((mobile ? aecm->Enable(enable) : aec->Enable(enable)) != 0)
        return -1;
    ec_ = enable;
    if (!enable) {
        gate_.reset();  // the next call's echo path is learnt afresh
        gate_mix_ = 0;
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
    aec_ = config;
    if (!aec_.double_talk_gate) {
        gate_.reset();
        gate_mix_ = 0;
    }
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
    bool near_talks = false;
    const bool gate = ec_ && ec_mode_ != kEcAecm && aec_.double_talk_gate;
    if (gate)
        near_talks = gate_.capture(block, delay_ms);
    load_frame_locked(block, capture_rate_);
    if (ec_ && ec_mode_ == kEcAecm) {
        apm_->set_stream_delay_ms(delay_ms);
    } else if (ec_) {
        const size_t samples = frame_->samples_per_channel_;
        int16_t linear[2 * kBlock];
        std::memcpy(linear, frame_->data_, samples * sizeof(int16_t));
        echo_apm_->set_stream_delay_ms(delay_ms);
        if (echo_apm_->ProcessStream(frame_.get()) != 0)
            return -1;
        if (gate)
            take_linear_locked(linear, near_talks);
    }
    if (agc_ && agc_mode_ == kAgcAdaptiveAnalog)
        apm_->gain_control()->set_stream_analog_level(128);
    if ((agc_ || ns_ || vad_ || (ec_ && ec_mode_ == kEcAecm)) && apm_->ProcessStream(frame_.get()) != 0)
        return -1;
    if (rate_ == kRate)
        std::memcpy(block, frame_->data_, n * sizeof(int16_t));
    else
        capture_rate_.down(frame_->data_, frame_->samples_per_channel_, block);
    if (vad_ && has_voice)
        *has_voice = apm_->voice_detection()->stream_has_voice();
    return 0;
}

void audio_processing::take_linear_locked(const int16_t* linear, bool near_talks)
{
    // From the suppressor's output to the linear one and back over a block, no step.
    const size_t samples = frame_->samples_per_channel_;
    const float target = near_talks ? 1.0f : 0.0f;
    const float step = (target - gate_mix_) / float(samples);
    for (size_t i = 0; i < samples; ++i) {
        gate_mix_ += step;
        frame_->data_[i] = int16_t(std::lround(gate_mix_ * linear[i] + (1 - gate_mix_) * frame_->data_[i]));
    }
    gate_mix_ = target;
}

int audio_processing::analyze_render(const int16_t* block, size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!apm_ || n != kBlock)
        return -1;
    if (!ec_)
        return 0;
    if (ec_mode_ != kEcAecm && aec_.double_talk_gate)
        gate_.render(block);
    load_frame_locked(block, render_rate_);
    // The gain control also hears the far end: it holds its gain while the far end talks.
    return echo_apm_->AnalyzeReverseStream(frame_.get()) == 0 && apm_->AnalyzeReverseStream(frame_.get()) == 0 ? 0
                                                                                                               : -1;
}
