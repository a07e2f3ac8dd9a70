/*
 * Answers codec questions from one constant table, whose row numbers are the indexes callers hold.
 * CodecId turns a name, rate and channel count into an index, and CodecNumber builds on it to vet
 * a whole send configuration. The lookups by index go through Entry, which does the bounds check
 * for them. CreateCodecInstance doesn't consult the table: it picks a wrapper by name, so a
 * configuration CodecNumber would refuse can still get one.
 */
#include "engine/media/codec_db.h"

#include "engine/media/acm_amr.h"
#include "engine/media/acm_cng.h"
#include "engine/media/acm_g729.h"
#include "engine/media/acm_pcm.h"
#include "engine/media/acm_silk.h"
#include "engine/media/amr_codec_interface.h"
#include "engine/media/media_trace.h"

#include <cstdio>
#include <strings.h>

namespace {
using entry = ACMCodecDB::entry;

// Row order is part of the interface, since moving a row changes the index it is known by. Packet
// sizes are in samples per channel, so 160 at 8000 Hz is 20 ms. Unused size slots are zero, and
// the count after the braces keeps them out of searches.
const entry kDatabase[ACMCodecDB::kNumCodecs] = {
    {make_codec_inst(0, "PCMU", 8000, 160, 1, 64000), {80, 160, 240, 320, 400, 480}, 6, 0, 1, 2},
    {make_codec_inst(8, "PCMA", 8000, 160, 1, 64000), {80, 160, 240, 320, 400, 480}, 6, 0, 2, 2},
    {make_codec_inst(110, "PCMU", 8000, 160, 2, 64000), {80, 160, 240, 320, 400, 480}, 6, 0, 3, 2},
    {make_codec_inst(118, "PCMA", 8000, 160, 2, 64000), {80, 160, 240, 320, 400, 480}, 6, 0, 4, 2},
    {make_codec_inst(106, "SILK", 8000, 160, 1, 16000), {160, 320, 480, 640}, 4, 0, 40, 1},
    {make_codec_inst(107, "AMR", 8000, 160, 1, 12200), {160, 320, 480}, 3, 0, 38, 1},
    {make_codec_inst(18, "G729", 8000, 160, 1, 8000), {80, 160, 240, 320, 400, 480}, 6, 0, 21, 1},
    {make_codec_inst(13, "CN", 8000, 240, 1, 0), {240}, 1, 240, 19, 1},
    {make_codec_inst(98, "CN", 16000, 480, 1, 0), {480}, 1, 480, 19, 1},
    {make_codec_inst(99, "CN", 32000, 960, 1, 0), {960}, 1, 960, 19, 1},
    {make_codec_inst(101, "telephone-event", 8000, 240, 1, 0), {240}, 1, 240, 18, 1},
};

void set_message(char* msg, size_t msg_len, const char* text)
{
    // Callers may pass no buffer, as CodecNumber's defaults do; a longer text is cut and still
    // terminated.
    if (msg && msg_len > 0)
        std::snprintf(msg, msg_len, "%s", text);
}

bool same_name(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}
}  // namespace

int ACMCodecDB::Codec(int index, codec_inst* out)
{
    const entry* e = Entry(index);
    if (!e || !out)
        return -1;
    *out = e->inst;
    return 0;
}

const ACMCodecDB::entry* ACMCodecDB::Entry(int index)
{
    if (index < 0 || index >= kNumCodecs)
        return nullptr;
    return &kDatabase[index];
}

// The first matching row wins: "cn" with rate -1 and one channel gives 7, the 8000 Hz row, though
// rows 8 and 9 match too.
int ACMCodecDB::CodecId(const char* name, int rate, int channels)
{
    if (!name)
        return -1;
    for (int i = 0; i < kNumCodecs; ++i) {
        const codec_inst& c = kDatabase[i].inst;
        if (same_name(c.plname, name) && (rate == -1 || c.plfreq == rate) && c.channels == channels)
            return i;
    }
    return -1;
}

// The checks run in a fixed order and the first failure sets the code, so mono PCMU at 8000 Hz
// with 200 samples and a wrong bitrate returns -40, not -50. The payload type need only lie within
// 0 to 127; it isn't compared with the table's.
int ACMCodecDB::CodecNumber(const codec_inst& codec, char* msg, size_t msg_len)
{
    char text[200];
    const int index = CodecId(codec.plname, codec.plfreq, codec.channels);
    if (index < 0) {
        set_message(msg, msg_len, "Call to ACMCodecDB::CodecNumber failed, Codec not found");
        return -10;
    }
    if (codec.pltype < 0 || codec.pltype > 127) {
        std::snprintf(text, sizeof(text),
                      "Call to ACMCodecDB::CodecNumber failed, payload number %d is out of range for %s", codec.pltype,
                      codec.plname);
        set_message(msg, msg_len, text);
        return -30;
    }
    // Comfort noise is accepted here, before packet size and bitrate are looked at.
    if (same_name(codec.plname, "CN") || same_name(codec.plname, "red"))
        return index;
    const entry& e = kDatabase[index];
    bool size_ok = false;
    for (int i = 0; i < e.num_packet_sizes; ++i)
        size_ok = size_ok || e.packet_sizes[i] == codec.pacsize;
    if (!size_ok) {
        std::snprintf(text, sizeof(text), "Call to ACMCodecDB::CodecNumber failed, Packet size is out of range for %s",
                      codec.plname);
        set_message(msg, msg_len, text);
        return -40;
    }
    const bool amr = same_name(codec.plname, "AMR");
    // AMR has several bitrates, so its mode lookup decides; other codecs must give exactly the
    // table's rate.
    const bool rate_ok = amr ? AmrCodecInterface::mode_of_bitrate(codec.rate) >= 0 : codec.rate == e.inst.rate;
    if (!rate_ok) {
        std::snprintf(text, sizeof(text), "Call to ACMCodecDB::CodecNumber failed, rate=%d is not a valid rate for %s",
                      codec.rate, codec.plname);
        set_message(msg, msg_len, text);
        return -50;
    }
    if (!Available(index)) {
        std::snprintf(text, sizeof(text), "Call to ACMCodecDB::CodecNumber failed, %s is not available", codec.plname);
        set_message(msg, msg_len, text);
        return -60;
    }
    return index;
}

bool ACMCodecDB::Available(int index)
{
    const entry* e = Entry(index);
    if (!e)
        return false;
    if (same_name(e->inst.plname, "SILK"))
        return silk_backend_current() != nullptr;
    return true;
}

int ACMCodecDB::CodecFreq(int index)
{
    const entry* e = Entry(index);
    return e ? e->inst.plfreq : -1;
}

int ACMCodecDB::BasicCodingBlock(int index)
{
    const entry* e = Entry(index);
    return e ? e->basic_block : -1;
}

std::vector<int> ACMCodecDB::NetEQDecoders()
{
    std::vector<int> types;
    for (const entry& e : kDatabase)
        types.push_back(e.neteq_decoder);
    return types;
}

// Payload types in the table are distinct, so scanning to the end finds the same row as stopping
// early: 101 gives 10.
int ACMCodecDB::IndexOfPayloadType(int pltype)
{
    int found = -1;
    for (int i = 0; i < kNumCodecs; ++i)
        if (kDatabase[i].inst.pltype == pltype)
            found = i;
    return found;
}

std::unique_ptr<acm_codec> ACMCodecDB::CreateCodecInstance(const codec_inst& codec)
{
    const char* name = codec.plname;
    if (same_name(name, "PCMU"))
        return std::make_unique<acm_pcm>(codec, false);
    if (same_name(name, "PCMA"))
        return std::make_unique<acm_pcm>(codec, true);
    if (same_name(name, "SILK")) {
        // The backend is fetched once, so the one tested for null is the one the wrapper receives.
        auto backend = silk_backend_current();
        if (!backend) {
            media_trace(kTraceError, "SILK codec is not available in this build");
            return nullptr;
        }
        return std::make_unique<AcmSilk>(codec, std::move(backend));
    }
    if (same_name(name, "AMR"))
        return std::make_unique<AcmAmr>(codec);
    if (same_name(name, "G729"))
        return std::make_unique<AcmG729>(codec);
    if (same_name(name, "CN")) {
        // The wrapper is made only for the three rates the table lists for comfort noise; another
        // rate gives null.
        if (codec.plfreq == 8000 || codec.plfreq == 16000 || codec.plfreq == 32000)
            return std::make_unique<acm_cng>(codec);
        return nullptr;
    }
    if (same_name(name, "telephone-event"))
        return std::make_unique<acm_dtmf_playout>(codec);
    return nullptr;
}
