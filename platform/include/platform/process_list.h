#pragma once
// Other programs on the machine, as far as this program may touch them: a
// lookup of a running process by the file name of its executable, and a
// request to end one. On the device these closed programs that stood in
// the navigator's way; on a desktop they are only ever used when the user
// enables it, and then only on processes of the same user, with SIGTERM.
#include <string>
#include <sys/types.h>

namespace platform {

// The first process (lowest id) of this user, other than this process,
// whose executable's file name equals `name` ignoring case; 0 when none.
pid_t find_process_by_name(const std::string& name);

// The executable of a process of this user; empty when unknown.
std::string process_executable(pid_t pid);

// Whether a process with that id exists.
bool process_exists(pid_t pid);

// Sends SIGTERM to a process of this user. False for another user's process,
// for this process, for a process that does not exist, and when kill fails.
bool terminate_process(pid_t pid);

// Starts a program (native path) without arguments, detached from us; 0 on
// failure.
pid_t start_process(const std::string& native_path);

}  // namespace platform
