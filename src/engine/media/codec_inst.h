#pragma once

#include <cstring>

// One codec as the voice engine names it: payload type, name, clock rate, packet size
// in samples, channels and bit rate.
struct codec_inst {
    int pltype = -1;
    char plname[32] = {};
    int plfreq = 0;
    int pacsize = 0;
    int channels = 0;
    int rate = 0;
};

inline codec_inst make_codec_inst(int pltype, const char* name, int freq, int pacsize, int channels, int rate)
{
    codec_inst c;
    c.pltype = pltype;
    std::strncpy(c.plname, name, sizeof(c.plname) - 1);
    c.plfreq = freq;
    c.pacsize = pacsize;
    c.channels = channels;
    c.rate = rate;
    return c;
}
