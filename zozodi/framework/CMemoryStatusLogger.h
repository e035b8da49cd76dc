#pragma once
// A developer probe: one log line of the machine's memory figures per call,
// with the change since the probe's previous line, so that a start-up step
// that takes much memory shows in the log. Writes only while "Enable log
// memory stats" is on (or what its owner decides).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/memory_status.h"

namespace zozodi {

class CMemoryStatusLogger {
public:
    // The label names the probe in every line (up to 127 characters).
    explicit CMemoryStatusLogger(const char* label);
    CMemoryStatusLogger(const char* label, bool enabled);

    // "{label ; n} : Load ~L%, Avail Phys = MiB(mb dMiB, kb dKiB, dBytes),
    // Avail Virt = ..." with n counting from 0.
    void log();
    int sampleCount() const { return m_nSample; }
    bool enabled() const { return m_bEnabled; }

    // Logs a last line and deletes the probe; nothing for a missing one.
    static void finish(std::unique_ptr<CMemoryStatusLogger>& probe);

private:
    std::string m_Label;
    bool m_bEnabled;
    int m_nSample = 0;
    platform::Memory_status m_Previous{};
};

}  // namespace zozodi
