#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// RFC 4733 telephone events: event code, end bit, volume (-dBm0) and duration in
// timestamp units, four bytes per event.
struct telephone_event {
    uint8_t event = 0;
    bool end = false;
    uint8_t volume = 0;
    uint16_t duration = 0;
};

constexpr size_t kTelephoneEventBytes = 4;
constexpr int kMaxTelephoneEvent = 16;

void telephone_event_write(const telephone_event& ev, uint8_t out[kTelephoneEventBytes]);
std::optional<telephone_event> telephone_event_read(const uint8_t* payload, size_t len);

// The key of a dial-pad character: '0'-'9' 0-9, '*' 10, '#' 11, 'A'-'D' (either case)
// 12-15, '!' (flash) 16; -1 for any other character.
int telephone_event_of_key(char key);

// Plays received events as their dual tones (the flash as silence).
class dtmf_tone_generator {
public:
    void start(int event, int volume_dbm0);
    void stop() { active_ = false; }
    bool active() const { return active_; }
    int event() const { return event_; }
    void generate(int16_t* out, size_t n);

private:
    bool active_ = false;
    int event_ = -1;
    double amplitude_ = 0.0;
    double low_ = 0.0, high_ = 0.0;
    double phase_low_ = 0.0, phase_high_ = 0.0;
};
