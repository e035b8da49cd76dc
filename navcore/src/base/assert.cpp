/*
 * Turns a failed assertion or failed system call into one log line, flushes the log sinks so that
 * the line is written out, and then throws an engine exception that carries the same text (plus
 * the error code for a system call).
 */
#include "navcore/assert.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/log.h"
#include "platform/log_sinks.h"

namespace {

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes `args`, so a copy is kept for the second pass.
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // For "%d" with 42, n is 2: the string is resized to 2, and the second pass writes 3 bytes,
    // with the NUL going into the string's own terminator slot. A zero or negative n leaves the
    // text empty.
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

const char* or_unknown(const char* s) { return s ? s : "(unknown)"; }

}  // namespace

void navcore_assertion_failed(const char* expression, const char* file, int line) {
    std::string text = format_text("Assertion \"%s\" failed in %s at line %d", or_unknown(expression),
                                   or_unknown(file), line);
    platform::log_printf("%s", text.c_str());
    platform::flush_log_sinks();
    throw navcore::E_assertion_failed(text);
}

void navcore_winapi_failed(const char* call, const char* file, int line) {
    int code = errno;  // first thing: logging below may change it
    navcore_winapi_failed(call, file, line, code);
}

void navcore_winapi_failed(const char* call, const char* file, int line, int error_code) {
    std::string text = format_text("\"%s\" failed in %s at line %d", or_unknown(call), or_unknown(file), line);
    platform::log_printf("%s", text.c_str());
    platform::flush_log_sinks();
    throw navcore::E_failed_winapi_call(text, error_code);
}
