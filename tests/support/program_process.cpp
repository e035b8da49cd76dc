/*
 * Starts the program with fork and execv, its stdout and stderr both sent to one output file, and
 * tracks the child by pid. wait() polls waitpid without blocking every 20 ms until a limit
 * stretched by patient() runs out, and records the exit code once. The destructor kills and reaps
 * a child still running. waitForPortFile polls the same way for a port number the program writes.
 */
#include "support/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/slowness.h"

namespace navtest {

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& output) {
    // argv is built before fork from pointers into program's and args' own strings, so the child
    // only opens, duplicates and execs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed; the parent then sees exit code 127.
        _exit(127);
    }
}

ProgramProcess::~ProgramProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramProcess::signal(int sig) {
    if (running()) kill(pid_, sig);
}

int ProgramProcess::wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (running()) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // Once exited_ is set, running() is false, so later calls return the stored code at
            // once.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return code_;
}

int waitForPortFile(const ProgramProcess& program, const std::filesystem::path& portFile,
                    std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (std::chrono::steady_clock::now() < until) {
        // Written under another name and renamed: whole when it is there.
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) return port;
        // Checked after the read, so a port written just before the program exits is still
        // returned.
        if (!program.running()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

}  // namespace navtest
