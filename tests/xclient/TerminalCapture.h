#pragma once

#include <QString>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace xclient {

// The process's standard output and error (the file descriptors, so that what C libraries
// write is caught too) sent to a file while it runs.
class TerminalCapture {
public:
    explicit TerminalCapture(std::string path) : path_(std::move(path))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        FILE* f = std::fopen(path_.c_str(), "w");
        if (!f)
            return;
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(fileno(f), 1);
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~TerminalCapture() { stop(); }
    // Back to the terminal; what was written meanwhile.
    QString stop()
    {
        if (savedOut_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(savedOut_, 1);
            dup2(savedErr_, 2);
            close(savedOut_);
            close(savedErr_);
            savedOut_ = savedErr_ = -1;
        }
        std::ifstream in(path_);
        return QString::fromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
    }

private:
    std::string path_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

} // namespace xclient
