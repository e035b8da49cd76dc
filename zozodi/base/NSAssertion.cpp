/*
 * Builds the failed-assertion text, logs it and flushes the sinks before throwing, so the line is
 * written even if the exception ends the process.
 */
#include "zozodi/base/NSAssertion.h"

#include "platform/log.h"
#include "platform/log_sinks.h"

namespace zozodi {

void nsAssertionFailed(const char* expression, const char* message, const char* file, int line, const char* extra) {
    CString text;
    if (extra)
        text.format("Assertion \"%s\" \"%s\" failed in %s at line %d (%s)", expression, message, file, line, extra);
    else
        text.format("Assertion \"%s\" \"%s\" failed in %s at line %d", expression, message, file, line);
    // The text goes through "%s", so a '%' in the expression or the message is not read as a
    // format.
    platform::log_printf("%s", text.c_str());
    platform::flush_log_sinks();
    throw NSAssertionFailedException(text);
}

}  // namespace zozodi
