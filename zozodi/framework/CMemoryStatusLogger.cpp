/*
 * Each call to log() reads the platform memory status, derives a load percentage and the signed
 * change since the previous sample, writes one line and stores the sample. The first line's
 * changes are measured against zeroed figures.
 */
#include "zozodi/framework/CMemoryStatusLogger.h"

#include <algorithm>

#include "platform/log.h"
#include "zozodi/framework/DeveloperProps.h"

namespace zozodi {

namespace {

constexpr size_t labelLimit = 127;

std::string cutLabel(const char* label) {
    std::string text = label ? label : "";
    if (text.size() > labelLimit) {
        size_t end = labelLimit;
        // Never in the middle of a character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

}  // namespace

CMemoryStatusLogger::CMemoryStatusLogger(const char* label)
    : CMemoryStatusLogger(label, developerOptions().m_bLogMemoryStats) {}

CMemoryStatusLogger::CMemoryStatusLogger(const char* label, bool enabled)
    : m_Label(cutLabel(label)), m_bEnabled(enabled) {}

void CMemoryStatusLogger::log() {
    if (!m_bEnabled) return;
    const platform::Memory_status now = platform::global_memory_status();
    const double mib = 1024.0 * 1024.0;
    // This is the used share of physical memory, with available capped at total. For example,
    // total 4096 and available 1024 give 75; a total of 0 gives 0.
    const int load = now.total_physical > 0
                         ? int((now.total_physical - std::min(now.available_physical, now.total_physical)) * 100 /
                               now.total_physical)
                         : 0;
    // Casting the difference to int64_t makes a drop print as negative: 300 MiB available before
    // and 200 MiB now gives -100.
    const double physDelta = double(int64_t(now.available_physical - m_Previous.available_physical));
    const double virtDelta = double(int64_t(now.available_virtual - m_Previous.available_virtual));
    platform::log_printf(
        "{%s ; %d} : Load ~%d%%, Avail Phys = %f(mb %f, kb %f, %f), Avail Virt = %f(mb %f, kb %f, %f)",
        m_Label.c_str(), m_nSample, load, double(now.available_physical) / mib, physDelta / mib, physDelta / 1024.0,
        physDelta, double(now.available_virtual) / mib, virtDelta / mib, virtDelta / 1024.0, virtDelta);
    ++m_nSample;
    m_Previous = now;
}

void CMemoryStatusLogger::finish(std::unique_ptr<CMemoryStatusLogger>& probe) {
    if (!probe) return;
    // The probe is deleted even when it is disabled and logs nothing.
    probe->log();
    probe.reset();
}

}  // namespace zozodi
