#pragma once
// The program's one logging call. Every component, engine and application
// alike, reports through log_printf(); messages start with the class and
// method name, e.g. log_printf("CMapDataset::open( %s )", name).
//
// Formatting is always bounded: a line longer than max_log_line is cut.
// The writers behind the call (stderr, a file) are switched by the developer
// options at start-up; tests may observe lines through a log observer. With
// every writer off and no observer a call returns before formatting: it
// costs one relaxed atomic load.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

constexpr size_t max_log_line = 2048;

void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

struct Log_options {
    bool enabled = true;           // master switch
    bool console = true;           // write to stderr
    std::string file_path;         // write to this file too when not empty
    unsigned flush_period_ms = 1000;  // file writer flushes at most this often
};

void configure_log(const Log_options& options);
Log_options log_options();

// Writes out whatever the file writer holds.
void flush_log();

// Sees every line (without time stamp) as it is logged; pass an empty
// function to remove it. Meant for tests.
using Log_observer = std::function<void(std::string_view line)>;
void set_log_observer(Log_observer observer);

}  // namespace platform
