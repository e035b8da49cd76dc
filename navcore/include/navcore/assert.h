#pragma once
// Engine checks. They stay active in every build: a violated check throws
// E_assertion_failed after the failure is logged and the log sinks flushed,
// so the line is on disk before the stack unwinds.
#include "navcore/errors.h"

// Logs "Assertion "<expression>" failed in <file> at line <line>", flushes
// the log sinks and throws E_assertion_failed with that text.
[[noreturn]] void navcore_assertion_failed(const char* expression, const char* file, int line);

// Same for a failed system call, with "\"<call>\" failed in <file> at line
// <line>" and E_failed_winapi_call. The first form takes errno as it is on
// entry, so call it straight after the failing call; the second takes the
// error number that calls such as pthread_* return.
[[noreturn]] void navcore_winapi_failed(const char* call, const char* file, int line);
[[noreturn]] void navcore_winapi_failed(const char* call, const char* file, int line, int error_code);

// NAVCORE_ASSERT(false) marks a branch that must not be reached.
#define NAVCORE_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : navcore_assertion_failed(#condition, __FILE__, __LINE__))

// For calls that report failure by a false/zero result and errno.
#define NAVCORE_CHECK_CALL(call) \
    ((call) ? static_cast<void>(0) : navcore_winapi_failed(#call, __FILE__, __LINE__))

// For calls that return 0 on success and an error number otherwise.
#define NAVCORE_CHECK_ERRNO_CALL(call)                                                 \
    do {                                                                                \
        if (int navcore_call_error_ = (call); navcore_call_error_ != 0)                \
            navcore_winapi_failed(#call, __FILE__, __LINE__, navcore_call_error_);      \
    } while (0)
