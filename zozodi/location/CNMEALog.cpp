#include "zozodi/location/CNMEALog.h"

#include "platform/log.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/location/TracksFolder.h"

namespace zozodi {

CNMEALog::CNMEALog(Clock clock) : m_Clock(clock) {
    const TrackTimes times = TrackTimes::now();
    m_Path = prepareTracksFolder();
    m_Path.append(trackFileName(times.local, "nmea"));
    m_File = std::fopen(native_path(m_Path).c_str(), "wb");
    if (!m_File) platform::log_printf("CNMEALog: cannot create %s", m_Path.c_str());
}

CNMEALog::~CNMEALog() {
    if (m_File) std::fclose(m_File);
}

void CNMEALog::write(const void* bytes, size_t count) {
    if (!m_File || count == 0) return;
    std::fwrite(bytes, 1, count, m_File);
    const int64_t now = m_Clock();
    if (!m_Flushed || now - m_LastFlushTick >= flush_period_ms) {
        std::fflush(m_File);
        m_LastFlushTick = now;
        m_Flushed = true;
    }
}

}  // namespace zozodi
