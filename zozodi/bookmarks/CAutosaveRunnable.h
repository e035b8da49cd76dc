#pragma once
// The body of an autosave thread ("AutosaveBookmarks", "AutosaveTracks"):
// it waits on its stop event for one period, saves, and waits again, until
// it is stopped. The save itself decides whether the data can be written
// now; an owner that is busy lets a period pass rather than block the thread
// that wants to stop it.
#include <atomic>
#include <cstdint>
#include <functional>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {

class CAutosaveRunnable : public CRunnable {
public:
    using Save = std::function<void()>;

    CAutosaveRunnable(uint32_t periodMs, Save save);

    int run() override;
    // Sets the stop event: the thread ends at its current wait, or right
    // after the save that runs.
    void requestStop() override;

    uint32_t period() const { return m_Period.load(std::memory_order_relaxed); }
    // Applies from the next wait.
    void setPeriod(uint32_t ms) { m_Period.store(ms, std::memory_order_relaxed); }
    // Saves run so far, for tests and logs.
    uint32_t saves() const { return m_Saves.load(std::memory_order_relaxed); }

    // Seconds as whole milliseconds, kept below the "wait forever" value so
    // that any period still saves.
    static uint32_t periodFromSeconds(float seconds);

private:
    std::atomic<uint32_t> m_Period;
    std::atomic<uint32_t> m_Saves{0};
    CRefPtr<CWinHandle> m_StopEvent;
    Save m_Save;
};

// Stores a counted object into a counted slot: the slot's previous object
// loses a count, the new one gains one (a null object empties the slot).
template <class T, class U>
void assign_object_ref(CRefPtr<T>& slot, U* object) {
    slot.reset(object);
}

}  // namespace zozodi
