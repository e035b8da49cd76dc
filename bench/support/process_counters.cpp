#include "support/process_counters.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace navbench {

Process_counters process_counters(pid_t pid) {
    Process_counters c;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        std::ifstream status(task.path() / "status");
        std::string key;
        long long value;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" && status >> value) c.voluntary += value;
            else if (key == "nonvoluntary_ctxt_switches:" && status >> value) c.involuntary += value;
        }
    }
    std::ifstream stat(process / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields count from its ")".
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return c;
    std::vector<std::string> fields;
    for (size_t at = close + 2; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // utime and stime, fields 14 and 15 of the line (the first after ")" is 3).
    if (fields.size() > 12) {
        const double tick_us = 1e6 / double(sysconf(_SC_CLK_TCK));
        c.user_us = double(std::stoll(fields[11])) * tick_us;
        c.system_us = double(std::stoll(fields[12])) * tick_us;
    }
    return c;
}

}  // namespace navbench
