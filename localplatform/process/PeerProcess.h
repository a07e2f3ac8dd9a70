#pragma once
// A child process of the local platform (kamailio, sipp, the relay, a client under test):
// started with its output in a log file, in a process group of its own, and stopped only
// by that group's id, never by a name. The group ends with the process that started it,
// however that one ends (a crash, SIGKILL): a small keeper at the head of the group holds
// one end of a pipe whose other end only the starter holds, and when the pipe closes it
// stops the group (SIGTERM, then SIGKILL 2 s later). The keeper ends with the program and
// with its exit status.

#include <sys/types.h>

#include <string>
#include <vector>

namespace localplatform {

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { stop(); }

    // Runs `argv` (looked up in PATH) in `workdir` with stdin from /dev/null and stdout and
    // stderr into `log_path`. False when it could not be forked or is already running.
    bool start(const std::vector<std::string>& argv, const std::string& log_path, const std::string& workdir);

    // Waits for the process to end by itself; its exit status (128 + signal when killed),
    // or -1 on time-out.
    int wait_exit(int timeout_ms);

    bool running();

    // SIGTERM to the group, SIGKILL after 3 s; also ends workers that outlived their parent.
    void stop();

    // Everything the process wrote so far.
    std::string log() const;
    // Waits until a line of the log starts with `prefix`; that line, or empty on time-out
    // or when the process ended first.
    std::string wait_log_line(const std::string& prefix, int timeout_ms);

    // The program's process id (for signals meant for it); -1 when not running.
    pid_t pid() const { return pid_; }
    // Its process group's id (the keeper's): the program and every worker it forked.
    pid_t group() const { return group_; }

private:
    pid_t pid_ = -1;    // the program
    pid_t group_ = -1;  // the keeper, parent of the program, head of the group
    bool reaped_ = false;
    std::string log_;
};

} // namespace localplatform
