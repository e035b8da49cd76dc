/*
 * Runs a command through popen with stderr merged into stdout, reads the output to its end, and
 * maps abnormal termination to -1.
 */
#include "support/command_run.h"

#include <cstdio>
#include <sys/wait.h>

namespace navtest {

Command_run run_command(const std::string& command) {
    Command_run r{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // If popen fails, the result has status -1 and no output.
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace navtest
