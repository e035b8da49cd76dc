#pragma once
// The application side's failed check.
#include <exception>

#include "zozodi/base/CString.h"

namespace zozodi {

class NSAssertionFailedException : public std::exception {
public:
    explicit NSAssertionFailedException(const CString& message) : m_message(message) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const CString& message() const { return m_message; }

private:
    CString m_message;
};

// Logs "Assertion "<expression>" "<message>" failed in <file> at line <line>"
// (with " (<extra>)" when extra is given), flushes the log sinks and throws
// NSAssertionFailedException with that text.
[[noreturn]] void nsAssertionFailed(const char* expression, const char* message, const char* file, int line,
                                    const char* extra);

}  // namespace zozodi
