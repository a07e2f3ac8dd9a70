/*
 * Reads other processes' facts from the text files the kernel keeps under /proc: one function
 * picks a single line of a status file, the other walks the numeric folders and keeps those whose
 * stat line names the wanted group.
 */
#include "localplatform/process/ProcessTable.h"

#include "localplatform/LocalPlatform.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace localplatform {

long resident_kb(pid_t pid)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::vector<GroupProcess> group_processes(pid_t pgid)
{
    std::vector<GroupProcess> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
        const std::string stat = read_file("/proc/" + pid + "/stat");
        // For "12 (a) b) S 1 12" open is 3 and close is 8, so the name is "a) b" and the state is
        // read from index 10.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
            continue;
        char state = 0;
        long parent = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 2, "%c %ld %ld", &state, &parent, &pgrp) != 3)
            continue;
        if (pgrp == pgid)
            found.push_back({pid_t(std::atol(pid.c_str())), stat.substr(open + 1, close - open - 1), state});
    }
    closedir(proc);
    return found;
}

} // namespace localplatform
