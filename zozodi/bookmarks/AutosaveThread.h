#pragma once
// An owner's autosave: one named thread running a CAutosaveRunnable. A
// positive interval starts it, or only retimes the one that runs; zero or
// less stops it and waits for the thread to end, so that once
// setInterval(0) or the destructor has returned no save runs any more and
// the owner may close its files.
#include <cstdint>
#include <mutex>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/bookmarks/CAutosaveRunnable.h"

namespace zozodi {

class CThread;

class AutosaveThread {
public:
    explicit AutosaveThread(const char* threadName);
    ~AutosaveThread();
    AutosaveThread(const AutosaveThread&) = delete;
    AutosaveThread& operator=(const AutosaveThread&) = delete;

    // Must not be called from the save itself (it would wait for itself).
    void setInterval(float seconds, const CAutosaveRunnable::Save& save);
    void stop();

    // The running autosave; null when off.
    CRefPtr<CAutosaveRunnable> runnable() const;
    // Threads started so far.
    unsigned started() const;

private:
    CString m_Name;
    mutable std::mutex m_Lock;
    CRefPtr<CAutosaveRunnable> m_Runnable;
    CThread* m_Thread = nullptr;
    unsigned m_Started = 0;
};

}  // namespace zozodi
