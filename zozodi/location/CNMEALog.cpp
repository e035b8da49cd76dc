/*
 * Writes raw receiver bytes to a new file in the tracks folder through stdio, flushing on the
 * first write and then again once flush_period_ms has passed.
 */
#include "zozodi/location/CNMEALog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/location/TracksFolder.h"

namespace zozodi {

CNMEALog::CNMEALog(Clock clock) : m_Clock(clock) {
    const TrackTimes times = TrackTimes::now();
    m_Path = prepareTracksFolder();
    // With no folder path, m_File stays null, so write does nothing.
    if (m_Path.empty()) return;
    m_Path.append(trackFileName(times.local, "nmea"));
    // The receiver's sentences are the user's location history: readable
    // by the owner only. Opened without waiting: a FIFO of that name is
    // refused.
    int error = 0;
    const int fd =
        platform::open_regular_file(native_path(m_Path), O_WRONLY | O_CREAT | O_TRUNC, 0600, &error);
    // If fdopen fails, errno is saved before close can change it, and fd is closed.
    if (fd >= 0 && !(m_File = ::fdopen(fd, "wb"))) {
        error = errno;
        ::close(fd);
    }
    if (!m_File)
        platform::log_printf("CNMEALog: cannot create %s: %s", m_Path.c_str(), platform::file_error_text(error).c_str());
}

CNMEALog::~CNMEALog() {
    if (m_File) std::fclose(m_File);
}

void CNMEALog::write(const void* bytes, size_t count) {
    if (!m_File || count == 0) return;
    std::fwrite(bytes, 1, count, m_File);
    const int64_t now = m_Clock();
    // The first write flushes at once; with 5000 ms, writes at ticks 0, 3000 and 5200 flush at 0
    // and 5200.
    if (!m_Flushed || now - m_LastFlushTick >= flush_period_ms) {
        std::fflush(m_File);
        m_LastFlushTick = now;
        m_Flushed = true;
    }
}

}  // namespace zozodi
