#pragma once
// Counts the system calls that the threads of a running process make, with
// the kernel's tracepoint at every system call entry (a perf counter per
// thread). Needs tracefs and the right to watch the process (root, or a
// low enough perf_event_paranoid); without them it counts nothing and says
// so. Threads that start after the counter was made are not counted.
#include <sys/types.h>

#include <vector>

namespace navbench {

class Syscall_counter {
public:
    explicit Syscall_counter(pid_t pid);
    ~Syscall_counter();
    Syscall_counter(const Syscall_counter&) = delete;
    Syscall_counter& operator=(const Syscall_counter&) = delete;

    bool counting() const { return !fds_.empty(); }
    // The calls counted since the counter was made; -1 when not counting.
    long long total() const;

private:
    std::vector<int> fds_;
};

}  // namespace navbench
