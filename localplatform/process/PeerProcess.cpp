#include "localplatform/process/PeerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace localplatform {

bool PeerProcess::start(const std::vector<std::string>& argv, const std::string& log_path,
                        const std::string& workdir)
{
    if (pid_ > 0 || argv.empty())
        return false;
    log_ = log_path;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The log is emptied before start returns: a caller that reads it at once (a line the
    // peer prints when ready) never reads what an earlier run left there.
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    pid_ = fork();
    if (pid_ < 0) {
        close(out);
        return false;
    }
    if (pid_ > 0) {
        close(out);
        setpgid(pid_, pid_); // also here, so that stop() never races the child
        return true;
    }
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
    execvp(args[0], args.data());
    _exit(127);
}

int PeerProcess::wait_exit(int timeout_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (pid_ > 0) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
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
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void PeerProcess::stop()
{
    if (pid_ <= 0)
        return;
    const pid_t group = pid_;
    kill(-group, SIGTERM);
    if (wait_exit(3000) == -1 && pid_ > 0) {
        kill(-group, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    kill(-group, SIGKILL); // workers that outlived their parent
    pid_ = -1;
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
