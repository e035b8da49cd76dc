/*
 * Sends the reasons of caught and survived exceptions to one installable reporter, or to the
 * platform log when none is set. The reporter pointer is atomic, so installing and reporting may
 * run on different threads.
 */
#include "navcore/exception_reporter.h"

#include <atomic>

#include "platform/log.h"

namespace navcore {
namespace {

std::atomic<Exception_reporter> installed{nullptr};

}  // namespace

void set_exception_reporter(Exception_reporter reporter) { installed.store(reporter, std::memory_order_release); }

void report_exception(const std::string& reason) {
    Exception_reporter reporter = installed.load(std::memory_order_acquire);
    if (reporter) {
        reporter(reason);
        return;
    }
    platform::log_printf("exception caught and survived: %s", reason.c_str());
}

}  // namespace navcore
