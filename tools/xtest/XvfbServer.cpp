/*
 * Runs an Xvfb process and learns its display name from the process's log. start() launches it and
 * polls the log until the number appears; display() is filled only then, and stop() empties it
 * again.
 */
#include "XvfbServer.h"

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

// The first executable path wins; start() takes an empty result as not installed.
std::string XvfbServer::program()
{
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

std::string XvfbServer::start(const std::string& folder, int width, int height)
{
    const std::string xvfb = program();
    if (xvfb.empty())
        return "Xvfb is not installed (Debian's package xvfb)";
    // -displayfd 1: the server picks a free display, and names it on its standard output
    // (the log) once it accepts clients.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!process_.start({xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                        folder + "/xvfb.log", folder))
        return "Xvfb could not be started";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && process_.running()) {
        std::istringstream lines(process_.log());
        for (std::string line; std::getline(lines, line);) {
            // Only a line made up entirely of digits is the display number: "99" becomes ":99",
            // while other log lines are skipped.
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                display_ = ":" + line;
                return {};
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached at the deadline, or sooner if the process ends by itself; the log goes into the
    // message to show why.
    const std::string log = process_.log();
    process_.stop();
    return "Xvfb named no display within 20 s: " + log;
}

void XvfbServer::stop()
{
    process_.stop();
    display_.clear();
}
