/*
 * Opens one perf counter per current thread of a process, each watching the raw_syscalls sys_enter
 * tracepoint. If the tracepoint id cannot be found, or any single open fails, no counter is kept,
 * so counting() is false and total() returns -1. The destructor closes every counter.
 */
#include "support/syscall_counter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace navbench {
namespace {

// The two usual tracefs mount points are tried in order; -1 means neither was readable.
long long tracepoint_id() {
    for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
        std::ifstream in(path);
        long long id = -1;
        if (in >> id) return id;
    }
    return -1;
}

}  // namespace

Syscall_counter::Syscall_counter(pid_t pid) {
    const long long id = tracepoint_id();
    if (id < 0) return;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        perf_event_attr attr;
        // With everything zeroed, the counter starts enabled when opened and does not extend to
        // threads created later.
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.config = static_cast<unsigned long long>(id);
        attr.sample_period = 0;
        const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        // pid = tid with cpu = -1 counts this thread on any CPU, with no group and no flags.
        const int fd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
        if (fd < 0) {
            // All threads or none: a partial count would mislead.
            for (int open : fds_) ::close(open);
            fds_.clear();
            return;
        }
        fds_.push_back(fd);
    }
}

Syscall_counter::~Syscall_counter() {
    for (int fd : fds_) ::close(fd);
}

// Each counter is read as one 64-bit count; a short read adds nothing to the sum.
long long Syscall_counter::total() const {
    if (fds_.empty()) return -1;
    long long sum = 0;
    for (int fd : fds_) {
        unsigned long long value = 0;
        if (::read(fd, &value, sizeof value) == sizeof value) sum += static_cast<long long>(value);
    }
    return sum;
}

}  // namespace navbench
