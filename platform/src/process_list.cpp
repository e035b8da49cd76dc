/*
 * Finds, inspects, starts and stops processes through /proc, signals and posix_spawn. A process
 * counts as ours when its /proc directory belongs to our real user id; only such processes are
 * matched by name or sent SIGTERM. Failures come back as 0 or false, and signal and spawn errors
 * are logged.
 */
#include "platform/process_list.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

extern char** environ;

namespace platform {

namespace {

bool owned_by_us(pid_t pid) {
    struct stat st {};
    const std::string dir = "/proc/" + std::to_string(pid);
    return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

// E.g. "/opt/a/tool (deleted)" gives "tool"; a name that is only the suffix is kept as it is.
std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A replaced executable reads as "name (deleted)".
    static const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    return name;
}

}  // namespace

std::string process_executable(pid_t pid) {
    if (pid <= 0) return {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[4096];
    // readlink writes no terminating NUL, so the count n bounds the string; a failed read gives an
    // empty path.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

// Returns the lowest pid, other than our own, whose executable's file name equals name ignoring
// ASCII case, or 0 when none does.
pid_t find_process_by_name(const std::string& name) {
    if (name.empty()) return 0;
    DIR* dir = ::opendir("/proc");
    if (!dir) return 0;
    pid_t found = 0;
    const pid_t self = ::getpid();
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self) continue;
        // Pids not below the current match are skipped before the costlier ownership and readlink
        // checks.
        if (found != 0 && pid >= found) continue;
        if (!owned_by_us(pid_t(pid))) continue;
        const std::string exe = process_executable(pid_t(pid));
        if (!exe.empty() && ::strcasecmp(file_name_of(exe).c_str(), name.c_str()) == 0) found = pid_t(pid);
    }
    ::closedir(dir);
    return found;
}

bool process_exists(pid_t pid) {
    // Signal 0 only probes; EPERM means the process exists but belongs to another user.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool terminate_process(pid_t pid) {
    // Never the first process (init, or a container's only ancestor).
    if (pid <= 1 || pid == ::getpid() || !owned_by_us(pid)) return false;
    // Success only means SIGTERM was sent; the process may still be running when this returns.
    if (::kill(pid, SIGTERM) != 0) {
        log_printf("terminate_process(%d): %s", int(pid), std::strerror(errno));
        return false;
    }
    return true;
}

pid_t start_process(const std::string& native_path) {
    if (native_path.empty()) return 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: our terminal's signals are not its business.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(native_path.c_str()), nullptr};
    pid_t pid = 0;
    // The path is used as given, with no PATH search. The child gets the path as its only
    // argument, our environment, and a new process group whose id is its own pid.
    const int error = ::posix_spawn(&pid, native_path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        log_printf("start_process(%s): %s", native_path.c_str(), std::strerror(error));
        return 0;
    }
    return pid;
}

}  // namespace platform
