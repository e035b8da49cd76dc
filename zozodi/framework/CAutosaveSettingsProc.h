#pragma once
// The body of the "AutosaveSettings" thread: every period it saves the
// profile, unless another thread holds the profile lock, in which case the
// period is skipped rather than waited for.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {

class CProfile;

class CAutosaveSettingsProc : public CRunnable {
public:
    CAutosaveSettingsProc(CProfile* profile, uint32_t periodMs);

    int run() override;
    void requestStop() override { stop(); }

    // Ends the thread at its next wait and detaches the profile; returns
    // once no save is running, so the profile may be destroyed afterwards.
    void stop();

    uint32_t period() const { return m_Period.load(std::memory_order_relaxed); }
    void setPeriod(uint32_t ms) { m_Period.store(ms, std::memory_order_relaxed); }
    // Completed save attempts, for tests and logs.
    uint32_t saves() const { return m_Saves.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_Period;
    std::atomic<uint32_t> m_Saves{0};
    // Touched by the autosave thread only.
    bool m_Failing = false;
    CRefPtr<CWinHandle> m_StopEvent;
    // Held while the profile is used, so that stop() can wait for a save.
    std::mutex m_ProfileGuard;
    CProfile* m_pProfile;
};

}  // namespace zozodi
