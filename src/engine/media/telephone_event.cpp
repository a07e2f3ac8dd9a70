/*
 * Packs and unpacks the four-byte telephone event payload, maps dial-pad characters to event
 * codes, and renders events as dual tones at 8000 samples per second. A received event goes from
 * telephone_event_read to start, after which each generate call carries the tone on from the
 * phases the last call left.
 */
#include "engine/media/telephone_event.h"

#include <cmath>
#include <numbers>

void telephone_event_write(const telephone_event& ev, uint8_t out[kTelephoneEventBytes])
{
    out[0] = ev.event;
    // Bit 7 is the end flag and the low six bits are the volume: an ended event 5 at volume 10
    // lasting 1600 units becomes 05 8A 06 40.
    out[1] = static_cast<uint8_t>((ev.end ? 0x80 : 0x00) | (ev.volume & 0x3F));
    out[2] = static_cast<uint8_t>(ev.duration >> 8);
    out[3] = static_cast<uint8_t>(ev.duration & 0xFF);
}

std::optional<telephone_event> telephone_event_read(const uint8_t* payload, size_t len)
{
    if (!payload || len < kTelephoneEventBytes)
        return std::nullopt;
    telephone_event ev;
    ev.event = payload[0];
    ev.end = (payload[1] & 0x80) != 0;
    ev.volume = payload[1] & 0x3F;
    ev.duration = static_cast<uint16_t>((payload[2] << 8) | payload[3]);
    return ev;
}

int telephone_event_of_key(char key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    switch (key) {
    case '*':
        return 10;
    case '#':
        return 11;
    case 'A':
    case 'a':
        return 12;
    case 'B':
    case 'b':
        return 13;
    case 'C':
    case 'c':
        return 14;
    case 'D':
    case 'd':
        return 15;
    case '!':
        return 16;
    default:
        return -1;
    }
}

void dtmf_tone_generator::start(int event, int volume_dbm0)
{
    static constexpr double kRows[4] = {697, 770, 852, 941};
    static constexpr double kCols[4] = {1209, 1336, 1477, 1633};
    // Keypad position of events 0-15: 1 2 3 A / 4 5 6 B / 7 8 9 C / * 0 # D.
    static constexpr int kPos[16][2] = {{3, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                        {2, 1}, {2, 2}, {3, 0}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
    // Senders repeat an event's packet while it lasts. Resetting the phases at each repeat would
    // click, so a repeat changes nothing, its volume included.
    if (active_ && event == event_)
        return;
    event_ = event;
    active_ = true;
    phase_low_ = phase_high_ = 0.0;
    if (event < 0 || event > 15) {
        amplitude_ = 0.0;
        return;
    }
    // Event 5 sits at row 1, column 1, which gives 770 Hz with 1336 Hz.
    low_ = kRows[kPos[event][0]];
    high_ = kCols[kPos[event][1]];
    // 0 dBm0 is 3.14 dB below a full-scale sine; each tone carries half the power.
    amplitude_ = 32768.0 * std::pow(10.0, (-3.14 - volume_dbm0) / 20.0) / 2.0;
}

void dtmf_tone_generator::generate(int16_t* out, size_t n)
{
    const double step_low = 2.0 * std::numbers::pi * low_ / 8000.0;
    const double step_high = 2.0 * std::numbers::pi * high_ / 8000.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = active_ ? amplitude_ * (std::sin(phase_low_) + std::sin(phase_high_)) : 0.0;
        out[i] = static_cast<int16_t>(std::lround(v));
        // Wrapped at a full turn, so a long tone keeps its precision.
        phase_low_ = std::fmod(phase_low_ + step_low, 2.0 * std::numbers::pi);
        phase_high_ = std::fmod(phase_high_ + step_high, 2.0 * std::numbers::pi);
    }
}
