#pragma once
// Child processes of the interop tests (kamailio, sipp, the relay): started with their
// output in a log file, stopped only by their own process id.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace interop {

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::string& log_path,
               const std::string& workdir)
    {
        log_ = log_path;
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ > 0)
            setpgid(pid_, pid_); // also here, so that stop() never races the child
        if (pid_ == 0) {
            // A process group of its own, so that the peer's workers stop with it.
            setpgid(0, 0);
            int in = open("/dev/null", O_RDONLY);
            int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            if (!workdir.empty() && chdir(workdir.c_str()) != 0)
                _exit(126);
            execvp(args[0], args.data());
            _exit(127);
        }
        return true;
    }

    // Waits for the process to end by itself; its exit status, or -1 on time-out.
    int wait_exit(int timeout_ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    bool running()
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

    void stop()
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

    std::string log() const
    {
        std::ifstream in(log_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    pid_t pid_ = -1;
    std::string log_;
};

} // namespace interop
