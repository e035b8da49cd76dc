#pragma once
// One run of the program as a process of its own, its stdout and stderr in
// a file; killed when a test leaves it running.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace navtest {

class ProgramProcess {
public:
    // Starts `program` with `args`.
    ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& output);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool running() const { return pid_ > 0 && !exited_; }
    pid_t pid() const { return pid_; }
    void signal(int sig);
    // The exit code; -1 when it has not ended within `limit`, -2 when a
    // signal ended it.
    int wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// The port the program wrote into `portFile` once its server listened;
// 0 when the file did not appear within `limit` or the process ended.
int waitForPortFile(const ProgramProcess& program, const std::filesystem::path& portFile,
                    std::chrono::milliseconds limit);

}  // namespace navtest
