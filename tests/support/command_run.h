#pragma once
// Runs a shell command and keeps what it printed, for tests of the tools.
#include <string>

namespace navtest {

struct Command_run {
    int status;       // the exit status; -1 when the command did not exit normally
    std::string out;  // stdout and stderr
};

// `command` runs under /bin/sh with its stderr sent to stdout.
Command_run run_command(const std::string& command);

}  // namespace navtest
