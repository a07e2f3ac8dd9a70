#pragma once
// What /proc tells of other processes, for benches and tests that watch the processes they
// started (their memory, the workers left in their group).

#include <sys/types.h>

#include <string>
#include <vector>

namespace localplatform {

// The resident memory of process `pid` in kB (VmRSS); -1 when it is gone or has none.
long resident_kb(pid_t pid);

struct GroupProcess {
    pid_t pid;
    std::string name;  // the command name (at most 15 characters)
    char state;        // 'R', 'S', ...; 'Z' or 'X' for one that ended and was not yet reaped
    bool ended() const { return state == 'Z' || state == 'X'; }
};

// The processes of process group `pgid`, those that ended but were not reaped included.
std::vector<GroupProcess> group_processes(pid_t pgid);

} // namespace localplatform
