/*
 * Received text is copied line by line into a new string, and one bad line rejects the whole body.
 * Only a non-empty result goes on to oSIP2, whose parser therefore works on the rewritten copy and
 * not on the received bytes.
 */
#include "engine/sip/sdp_text.h"

#include <cstdlib>

std::string sdp_text_canonical(const char* data, size_t length)
{
    if (data == nullptr || length == 0 || length > 65535)
        return {};
    std::string out;
    out.reserve(length + 16);
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && data[end] != '\n')
            ++end;
        // A lone LF ends a line just as CRLF does, and the last line may have neither: "v=0\ns=-"
        // becomes "v=0\r\ns=-\r\n". Blank lines drop out.
        size_t line_end = end;
        if (line_end > pos && data[line_end - 1] == '\r')
            --line_end;
        if (line_end > pos) {
            if (line_end - pos < 2 || data[pos] < 'a' || data[pos] > 'z' || data[pos + 1] != '=')
                return {};
            for (size_t i = pos; i < line_end; ++i) {
                const unsigned char c = static_cast<unsigned char>(data[i]);
                if ((c < 0x20 && c != '\t') || c == 0x7F)
                    return {};
            }
            out.append(data + pos, line_end - pos);
            out += "\r\n";
        }
        pos = end + 1;
    }
    // This also turns away input made of blank lines alone, for which nothing was kept.
    if (out.rfind("v=", 0) != 0)
        return {};
    return out;
}

sdp_message_t* sdp_text_parse(const char* data, size_t length)
{
    const std::string text = sdp_text_canonical(data, length);
    if (text.empty())
        return nullptr;
    sdp_message_t* sdp = nullptr;
    if (sdp_message_init(&sdp) != 0)
        return nullptr;
    if (sdp_message_parse(sdp, text.c_str()) != 0) {
        sdp_message_free(sdp);
        return nullptr;
    }
    return sdp;
}
