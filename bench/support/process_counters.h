#pragma once
// What a running process has cost so far, read from /proc: its voluntary
// and involuntary context switches over all its threads and its user and
// system CPU time. Benchmarks that drive the program as a client take the
// difference over their load.
#include <sys/types.h>

namespace navbench {

struct Process_counters {
    long long voluntary = 0;
    long long involuntary = 0;
    double user_us = 0;
    double system_us = 0;
};

Process_counters process_counters(pid_t pid);

}  // namespace navbench
