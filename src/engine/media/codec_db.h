#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/codec_inst.h"

#include <cstddef>
#include <memory>
#include <vector>

// The voice engine's codec set, in its fixed order: PCMU, PCMA (mono and two-channel),
// SILK, AMR, G.729, comfort noise at three rates, telephone events.
class ACMCodecDB {
public:
    static constexpr int kNumCodecs = 11;
    static constexpr int kMaxPacketSizes = 6;

    struct entry {
        codec_inst inst;
        int packet_sizes[kMaxPacketSizes];
        int num_packet_sizes;
        int basic_block;
        int neteq_decoder;
        int max_channels;
    };

    // Codec entry by index; -1 for an index outside the table.
    static int Codec(int index, codec_inst* out);
    static const entry* Entry(int index);
    // Index of the entry with that name (any case), rate (-1 matches any) and channels.
    static int CodecId(const char* name, int rate, int channels);
    // Whether the entry can run here: SILK only with a SILK backend installed (none is in
    // this build), every other entry always. False for an index outside the table.
    static bool Available(int index);
    // Index of a send codec, or -10/-30/-40/-50 (-60: a codec not available here) with a
    // message cut to `msg_len`.
    static int CodecNumber(const codec_inst& codec, char* msg = nullptr, size_t msg_len = 0);
    static int CodecFreq(int index);
    static int BasicCodingBlock(int index);
    // The jitter-buffer decoder types, in table order.
    static std::vector<int> NetEQDecoders();
    // The wrapper of an entry; null for a codec this engine cannot run.
    static std::unique_ptr<acm_codec> CreateCodecInstance(const codec_inst& codec);
    // The index of the last entry with this payload type, or -1.
    static int IndexOfPayloadType(int pltype);
};
