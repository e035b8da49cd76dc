/*
 * Installs a log observer for the capture's lifetime and stores every line under a mutex, so
 * lines() and contains() may run while other threads are still logging.
 */
#include "support/log_capture.h"

#include "platform/log.h"

namespace navtest {

LogCapture::LogCapture() {
    platform::set_log_observer([this](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(line);
    });
}

// Replaces the observer with an empty one so that the lambda holding this is no longer installed.
LogCapture::~LogCapture() { platform::set_log_observer({}); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace navtest
