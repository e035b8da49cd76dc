#pragma once
// What a running process has cost so far, read from /proc: its voluntary
// and involuntary context switches over all its threads and its user and
// system CPU time. Benchmarks that drive the program as a client take the
// difference over their load.
#include <sys/types.h>

#include <map>
#include <string>

namespace navbench {

struct Process_counters {
    long long voluntary = 0;
    long long involuntary = 0;
    double user_us = 0;
    double system_us = 0;
    // User and system CPU time by thread name, summed over the threads of
    // one name (the kernel counts it in clock ticks).
    std::map<std::string, double> thread_cpu_us;
    // The same for the first thread of each name alone (the lowest thread
    // id): a thread started by another without a name of its own bears
    // its starter's.
    std::map<std::string, double> first_thread_cpu_us;
};

Process_counters process_counters(pid_t pid);

}  // namespace navbench
