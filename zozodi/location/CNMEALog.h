#pragma once
// CNMEALog: the serial reader's copy of every byte its receiver sent
// ("Enable NMEA logging"), in the "tracks" folder, named after the local
// time at which the reader was created. The bytes are kept as they came,
// noise and cut sentences included, so the NMEA file provider can replay
// the file. The stream is flushed after the first write and then at most
// once per 5 s; it is closed with the reader.
//
// Threads: only the reader thread writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "zozodi/base/CPath.h"

namespace zozodi {

class CNMEALog {
public:
    using Clock = int64_t (*)();

    static constexpr int64_t flush_period_ms = 5000;

    // Opens the file (replacing one of the same name); when that fails the
    // log stays closed. `clock` gives the flush ticks.
    explicit CNMEALog(Clock clock);
    ~CNMEALog();
    CNMEALog(const CNMEALog&) = delete;
    CNMEALog& operator=(const CNMEALog&) = delete;

    bool isOpen() const { return m_File != nullptr; }
    const CPath& path() const { return m_Path; }

    // Write and flush failures are not reported: the reader goes on.
    void write(const void* bytes, size_t count);

private:
    Clock m_Clock;
    CPath m_Path;
    std::FILE* m_File = nullptr;
    int64_t m_LastFlushTick = 0;
    bool m_Flushed = false;
};

}  // namespace zozodi
