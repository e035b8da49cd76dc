#include "zozodi/framework/CAutosaveSettingsProc.h"

#include <cstdio>

#include "platform/event.h"
#include "platform/wait.h"
#include "zozodi/framework/CProfile.h"

namespace zozodi {

CAutosaveSettingsProc::CAutosaveSettingsProc(CProfile* profile, uint32_t periodMs)
    : m_Period(periodMs), m_StopEvent(CWinHandle::createEvent(false, false)), m_pProfile(profile) {}

void CAutosaveSettingsProc::stop() {
    platform::event_set(m_StopEvent->handle());
    std::lock_guard<std::mutex> guard(m_ProfileGuard);
    m_pProfile = nullptr;
}

int CAutosaveSettingsProc::run() {
    for (;;) {
        platform::Handle stop = m_StopEvent->handle();
        if (platform::wait_any(&stop, 1, period()) != platform::wait_timeout) return 0;
        std::lock_guard<std::mutex> guard(m_ProfileGuard);
        if (!m_pProfile) return 0;
        // Never wait for the profile: a thread that holds it may be stopping
        // this one.
        navcore::Unique_lock lock(m_pProfile->lock(), std::try_to_lock);
        if (!lock) continue;
        const bool saved = m_pProfile->saveAll();
        // Said on the console once when saving starts to fail (a full disk)
        // and once when it works again, not at every period.
        if (!saved && !m_Failing) {
            std::fprintf(stderr, "zozodi: the settings could not be saved: %s; trying again at the next autosave\n",
                         m_pProfile->lastSaveError().c_str());
        } else if (saved && m_Failing) {
            std::fprintf(stderr, "zozodi: the settings are saved again\n");
        }
        m_Failing = !saved;
        m_Saves.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace zozodi
