#include "localplatform/process/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace localplatform {

namespace {

// The pipe whose write end only this process holds (close-on-exec, never closed): its read
// end sees end-of-file once this process is gone, however it went.
int owner_pipe_read_end()
{
    static const int read_end = [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        return fds[0];
    }();
    return read_end;
}

// In a freshly forked child, every descriptor from 3 on but `keep_a` and `keep_b`.
void close_all_but(int keep_a, int keep_b)
{
    if (keep_a > keep_b)
        std::swap(keep_a, keep_b);
    unsigned from = 3;
    for (int keep : {keep_a, keep_b}) {
        if (keep < int(from))
            continue;
        if (unsigned(keep) > from && close_range(from, unsigned(keep) - 1, 0) != 0)
            for (unsigned fd = from; fd < unsigned(keep); ++fd)
                close(int(fd));
        from = unsigned(keep) + 1;
    }
    if (close_range(from, ~0U, 0) != 0)
        for (long fd = from, max = std::min(sysconf(_SC_OPEN_MAX), 65536L); fd < max; ++fd)
            close(int(fd));
}

void default_signals()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Ends the keeper as its program ended: the same exit code, or the same signal.
[[noreturn]] void end_as(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        signal(sig, SIG_DFL);
        kill(getpid(), sig);
        _exit(128 + sig);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The keeper: forks the program, then waits for it to end (and ends the same way) or for
// its starter to be gone (and stops the whole group, itself with it). Only calls that are
// safe after a fork of a threaded process.
[[noreturn]] void keep(char* const* args, int owner, int report)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        signal(sig, SIG_IGN);  // the group's stop signal is for the program; SIGKILL ends the keeper
    signal(SIGCHLD, SIG_DFL);
    const pid_t program = fork();
    if (program == 0) {
        default_signals();
        execvp(args[0], args);
        _exit(127);
    }
    (void)!write(report, &program, sizeof program);
    close(report);
    if (program < 0)
        _exit(126);
    const int pidfd = int(syscall(SYS_pidfd_open, program, 0));
    for (;;) {
        pollfd fds[2] = {{owner, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int n = poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 100);
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program)
            end_as(status);
        if (n > 0 && fds[0].revents != 0) {
            // The starter is gone: the group stops, given 2 s to do it in order.
            kill(-getpid(), SIGTERM);
            for (int i = 0; i < 40 && waitpid(program, &status, WNOHANG) == 0; ++i) {
                const timespec pause{0, 50 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            kill(-getpid(), SIGKILL);
            _exit(137);
        }
    }
}

} // namespace

bool PeerProcess::start(const std::vector<std::string>& argv, const std::string& log_path,
                        const std::string& workdir)
{
    if (reaped_)
        stop(); // what the last run left of its group
    if (group_ > 0 || argv.empty())
        return false;
    const int owner = owner_pipe_read_end();
    int report[2];
    if (owner < 0 || pipe2(report, O_CLOEXEC) != 0)
        return false;
    log_ = log_path;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The log is emptied before start returns: a caller that reads it at once (a line the
    // peer prints when ready) never reads what an earlier run left there.
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    const pid_t keeper = fork();
    if (keeper < 0) {
        close(out);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (keeper == 0) {
        // A process group of its own, so that the peer's workers stop with it.
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0)
            _exit(126);
        close_all_but(owner, report[1]);
        keep(args.data(), owner, report[1]);
    }
    close(out);
    setpgid(keeper, keeper); // also here, so that stop() never races the child
    close(report[1]);
    group_ = keeper;
    reaped_ = false;
    pid_t program = -1;
    ssize_t got;
    do
        got = read(report[0], &program, sizeof program);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != ssize_t(sizeof program) || program <= 0) {
        stop();
        return false;
    }
    pid_ = program;
    return true;
}

int PeerProcess::wait_exit(int timeout_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (group_ > 0 && !reaped_) {
        int status = 0;
        const pid_t r = waitpid(group_, &status, WNOHANG);
        if (r == group_) {
            reaped_ = true;
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool PeerProcess::running()
{
    if (group_ <= 0 || reaped_)
        return false;
    int status = 0;
    if (waitpid(group_, &status, WNOHANG) == group_) {
        reaped_ = true;
        pid_ = -1;
        return false;
    }
    return true;
}

void PeerProcess::stop()
{
    if (group_ <= 0)
        return;
    const pid_t group = group_;
    if (!reaped_) {
        kill(-group, SIGTERM);
        if (wait_exit(3000) == -1 && !reaped_) {
            kill(-group, SIGKILL);
            waitpid(group, nullptr, 0);
        }
    }
    kill(-group, SIGKILL); // workers that outlived their parent
    group_ = -1;
    pid_ = -1;
    reaped_ = false;
}

std::string PeerProcess::log() const
{
    std::ifstream in(log_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string PeerProcess::wait_log_line(const std::string& prefix, int timeout_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Read before checking that the process runs: a line written just before it ended counts.
        const bool alive = running();
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        if (!alive || std::chrono::steady_clock::now() >= until)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace localplatform
