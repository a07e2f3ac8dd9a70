/*
 * Puts one of the ready-made echo settings on a voice_engine: the processing rate first, then the
 * switch and one mode's own parameters. A failing early step returns -1 and leaves what was
 * already set; the last call's result is passed on. The setting's noise_suppression is not applied
 * here.
 */
#include "engine/media/echo_control.h"

#include "engine/media/voice_engine.h"

const echo_control kEarpieceEchoControl = {"mobile, earpiece", true, kEcAecm, kAecmEarpiece, true, {}};
const echo_control kSpeakerEchoControl = {
    "ours: linear stage and suppressor",
    true,
    kEcAec,
    kAecmSpeakerphone,
    false,
    {kAecSuppressionLow, false, false, true, false, false, {}, kCancellerOurs},
    kNsLowSuppression,
    8000};
const echo_control kNoEchoControl = {"off", false, kEcAecm, kAecmEarpiece, true, {}, kNsHighSuppression, 8000};

agc_config call_gain_control()
{
    agc_config agc;
    agc.targetLeveldBOv = 6;
    agc.digitalCompressionGaindB = 9;
    agc.limiterEnable = true;
    return agc;
}

int apply_echo_control(voice_engine& engine, const echo_control& setting)
{
    if (engine.SetProcessingRate(setting.processing_hz) != 0)
        return -1;
    if (!setting.on)
        return engine.SetEcStatus(false);
    if (setting.mode == kEcAecm) {
        if (engine.SetEcStatus(true, kEcAecm) != 0)
            return -1;
        return engine.SetAecmMode(setting.routing, setting.comfort_noise);
    }
    // Configured before it is switched on, the reverse of the mobile mode above, whose routing
    // follows the switch.
    if (engine.SetAecConfig(setting.aec) != 0)
        return -1;
    return engine.SetEcStatus(true, setting.mode);
}
