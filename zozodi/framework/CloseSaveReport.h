#pragma once
// The outcome of the settings' save that closing the application makes,
// for a remote client that asked for the close and waits to learn whether
// its settings reached the disk. The program's shell says at start-up that
// its closes report their save; in programs that never say so (tests,
// tools) there is nothing to wait for.
#include <cstdint>
#include <optional>
#include <string>

namespace zozodi {

struct CloseSaveOutcome {
    bool saved = false;
    // Why the save failed; empty when it worked.
    std::string reason;
};

// The shell's word that a close of this process reports its save (true at
// start-up, false once it no longer can).
void expect_close_save_reports(bool expect);
bool close_save_reports_expected();

// Called once the closing save has run; wakes every waiter.
void report_close_save(const CloseSaveOutcome& outcome);

// Counts the reports made so far: taken before the close is asked for, so
// that a close that saves at once is not missed.
uint64_t close_save_reports_made();
// Waits up to timeoutMs for a report beyond the first `made` ones; nothing
// when none came in time.
std::optional<CloseSaveOutcome> wait_close_save(uint64_t made, uint32_t timeoutMs);

}  // namespace zozodi
