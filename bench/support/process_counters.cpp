/*
 * Reads a process's costs from /proc. For each thread under task/, its stat line gives user plus
 * system ticks, which are summed by thread name and also recorded for the lowest thread id of each
 * name; its status file gives context switch counts summed over all threads. The process's own
 * stat gives whole-process user and system time. A process that cannot be read yields all zeros.
 */
#include "support/process_counters.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace navbench {
namespace {

// The fields of a stat line after the command name, which may hold blanks
// (the first field after its ")" is field 3); empty when there is none.
std::vector<std::string> stat_fields(const std::string& text, std::string* name = nullptr) {
    // The name is taken between the first '(' and the last ')', so a name containing ')' still
    // parses. Fields start two characters past ')', skipping ") ". For "12 (a b) S 1 …" the name
    // is "a b" and fields[0] is "S", which is field 3.
    std::vector<std::string> fields;
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    // If either parenthesis is missing, the result is empty and callers skip the line.
    if (close == std::string::npos || open == std::string::npos) return fields;
    if (name) *name = text.substr(open + 1, close - open - 1);
    for (size_t at = close + 2; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// Reads the whole file; a file that cannot be opened gives an empty string.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Process_counters process_counters(pid_t pid) {
    Process_counters c;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    // At 100 ticks per second one tick is 10000 µs.
    const double tick_us = 1e6 / double(sysconf(_SC_CLK_TCK));
    std::map<std::string, long long> first_tid;
    // The error-code overload turns a missing process into an empty loop instead of a throw.
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        std::string name;
        const std::vector<std::string> fields = stat_fields(file_text(task.path() / "stat"), &name);
        // utime and stime, fields 14 and 15 of the line.
        if (fields.size() > 12) {
            // fields[11] and fields[12] are utime and stime. For example, 30 + 5 ticks at 100 Hz
            // gives 350000 µs.
            const double us = double(std::stoll(fields[11]) + std::stoll(fields[12])) * tick_us;
            c.thread_cpu_us[name] += us;
            const long long tid = std::stoll(task.path().filename().string());
            // emplace inserts on the first thread of a name. A later thread with a lower id
            // replaces the stored id and its time, so the kept entry always belongs to the lowest
            // id seen.
            auto [first, added] = first_tid.emplace(name, tid);
            if (added || tid < first->second) {
                first->second = tid;
                c.first_thread_cpu_us[name] = us;
            }
        }
        // The status file is read as whitespace-separated tokens, and a value is read only right
        // after its key.
        std::ifstream status(task.path() / "status");
        std::string key;
        long long value;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" && status >> value) c.voluntary += value;
            else if (key == "nonvoluntary_ctxt_switches:" && status >> value) c.involuntary += value;
        }
    }
    // Whole-process times come from the process's own stat line, not from summing its threads.
    const std::vector<std::string> fields = stat_fields(file_text(process / "stat"));
    if (fields.size() > 12) {
        c.user_us = double(std::stoll(fields[11])) * tick_us;
        c.system_us = double(std::stoll(fields[12])) * tick_us;
    }
    return c;
}

}  // namespace navbench
