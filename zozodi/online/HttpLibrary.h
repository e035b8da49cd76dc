#pragma once
// The HTTP library's process-wide state. libcurl wants its global
// initialisation once, before any other thread can make a transfer, and its
// clean-up only when no transfer can run any more.

namespace zozodi {

// Initialises the library once per process; later calls do nothing.
// Returns whether the library is ready.
bool initHttpLibrary();

// Releases what the initialisation took. Call it once the threads that may
// make transfers have ended; it does nothing before initHttpLibrary or a
// second time.
void cleanupHttpLibrary();

}  // namespace zozodi
