#pragma once
// An X server of our own: Xvfb on a display number it picks itself among the free ones
// (-displayfd), only for local clients, stopped with this object. Nothing is started when
// Xvfb is not installed.

#include "localplatform/process/PeerProcess.h"

#include <string>

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Where Debian's Xvfb is; empty when it is not installed.
    static std::string program();

    // Starts the server with one screen of `width` x `height` (24-bit), its log in
    // `folder`; empty on success, else why not.
    std::string start(const std::string& folder, int width = 1280, int height = 1024);
    void stop();

    // ":N" once started.
    const std::string& display() const { return display_; }
    // The server's process id (a test that kills the server under its clients); -1 when none.
    pid_t pid() const { return process_.pid(); }

private:
    localplatform::PeerProcess process_;
    std::string display_;
};
