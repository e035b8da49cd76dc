#pragma once
// Quiet reports of exceptions that guarded engine code catches and survives
// (a failed check inside a route search, a store error while a page is
// pinned): the program installs its crash reporter here once at start-up;
// without one the report goes to the log.
#include <string>

namespace navcore {

using Exception_reporter = void (*)(const std::string& reason);

// Installs the reporter (null: back to the log). Call once, before the
// engine's threads start.
void set_exception_reporter(Exception_reporter reporter);

// Reports quietly: no box, the caller goes on.
void report_exception(const std::string& reason);

}  // namespace navcore
