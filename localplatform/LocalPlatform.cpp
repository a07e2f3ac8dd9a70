/*
 * Builds the paths of the SIP, API and relay files from compile-time macros, and offers helpers
 * for run folders, files and text. The functions share no state and can be called in any order.
 * Failures come back as an empty string or false rather than as exceptions.
 */
#include "localplatform/LocalPlatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace localplatform {

std::string kamailio_config_template()
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/sip/kamailio.cfg.in";
}

std::string sip_scenario(const std::string& name)
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/sip/scenarios/" + name;
}

std::string api_fixtures()
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/api/fixtures";
}

std::string relay_program()
{
    return PAVO_LOCALPLATFORM_RELAY;
}

std::string make_run_dir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // Trailing slashes go, so "/tmp//" becomes "/tmp", but a lone "/" stays.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        return {};
    return buf.data();
}

// A file that can't be opened gives an empty string, just like an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool write_file_atomically(const std::string& path, const std::string& text, int mode, std::string* why)
{
    // The temporary file sits beside the target, so the rename stays within one file system and
    // readers see the old or the new text, never half.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode_t(mode)) == 0;
    // A write may take only part of the text, so the loop continues from where it stopped.
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += ok ? size_t(n) : 0;
    }
    // Flushed before the rename, so the new name doesn't reach the disk ahead of its contents.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        *why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        *why = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        *why = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    // The search resumes after the inserted text, so replacing "a" with "aa" ends.
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

std::string html_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace localplatform
