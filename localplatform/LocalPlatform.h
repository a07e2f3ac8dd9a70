#pragma once
// Where the local platform's parts are: its configuration templates, sipp scenarios and
// API fixtures in this source tree, and its programs in the build tree; and a scratch
// folder for one run of it.

#include <string>

namespace localplatform {

// The kamailio configuration template (registrar and proxy behind the relay).
std::string kamailio_config_template();
// A sipp scenario of localplatform/sip/scenarios ("uas_echo.xml", "uas_fail.xml.in"...).
std::string sip_scenario(const std::string& name);
// The API server's fixtures folder (one "<type path>.json" per reply).
std::string api_fixtures();
// The unwrapping relay program.
std::string relay_program();

// A new folder for one run's files, owner-only, under $TMPDIR (else /tmp), named
// "<prefix>-XXXXXX"; empty when it cannot be made.
std::string make_run_dir(const std::string& prefix);

// The whole text of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Replaces a file with `text` at once (a temporary file beside it, flushed to the disk and
// renamed over it) with the permissions `mode`: a kill leaves the old text or the new one.
// False (and why) when it cannot.
bool write_file_atomically(const std::string& path, const std::string& text, int mode, std::string* why);
// `text` with every `from` replaced by `to` (placeholders of the templates, "@KPORT@"...).
std::string replace_all(std::string text, const std::string& from, const std::string& to);
// `text` for an HTML page of the platform's: <, >, &, " and ' as entities.
std::string html_escaped(const std::string& text);

} // namespace localplatform
