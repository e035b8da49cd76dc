#pragma once
// Crash reports: the crash log "debug\crash_YYYY-MM-DD_HHMM.log" under the
// program folder (reports within one minute append to one file), the log
// flush, a console notice and, for fatal reports, a "Fatal error" box.
//
// On Linux a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or an abort (SIGABRT)
// cannot be survived safely: the handlers write the crash log with async-signal-safe calls only
// (precomputed folder, write(2), no allocation, no locks) and the process
// then dies of the signal. An exception that escapes everything goes through
// std::terminate: crash log, box, fatal clean-up, abort().
#include <functional>

#include "zozodi/base/CString.h"

namespace navcore {
class E_store_db_error;
}

namespace zozodi {

// Writes the crash-log entry, flushes the log sinks, prints the notice and,
// unless silent, shows the box through the installed presenter. Returns.
void report_error(const CString& reason, bool silent);

// Installs the fault handlers and the terminate handler, and an alternate
// signal stack for the calling thread (so a stack overflow is reported).
// Call again after the program folder changes: the crash folder is computed
// here, not in the handler.
void install_crash_handlers();

// Shows the "Fatal error" box. None is installed by default (headless): the
// report then goes to the log and the console only, and nothing waits for a
// user. A display layer installs one.
using FatalMessageBox = void (*)(const char* title, const char* text);
void set_fatal_message_box(FatalMessageBox presenter);

// Runs on the fatal paths after the report (the power manager restores its
// defaults); not on the signal path, where only async-signal-safe work runs.
using FatalCleanup = void (*)();
void set_fatal_cleanup(FatalCleanup cleanup);

// A map database found damaged while the program runs (a page that fails
// its checksum, a page cut off). The engine host installs a handler that
// refuses the map: it is closed, the map-opening screen shows why, and it is
// no longer the map every start opens. The threads that read maps catch the
// error in their loops, report it here and go on.
using DamagedMapHandler = void (*)(const navcore::E_store_db_error& error);
void set_damaged_map_handler(DamagedMapHandler handler);
// True when an installed handler took the report.
bool report_damaged_map(const navcore::E_store_db_error& error);

// Runs a thread body. An engine store error goes to the damaged-map handler
// and gives -1 (the thread ends, the process goes on); without a handler it
// is reported as a corrupt map database (box) and ends the process with -1.
// Any other standard exception is reported (box) and gives -1; other
// exceptions pass through. Also gives the thread an alternate signal stack
// for the body's duration.
int run_thread_guarded(const std::function<int()>& body);

// The address printed after "please re-download from ".
extern const char* const map_download_url;

}  // namespace zozodi
