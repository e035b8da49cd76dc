#pragma once
// What the device profile does to other programs: find the device's own
// shell by its window, close it and start it again, and end programs by the
// name of their executable. The profile reaches all of it through this
// interface, so that tests can stand in for the machine.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "zozodi/base/CString.h"

namespace zozodi {

class DeviceProcessControl {
public:
    virtual ~DeviceProcessControl() = default;

    // The process that owns the top-level window with that class and title; 0 when none.
    virtual pid_t findWindowProcess(const CString& windowClass, const CString& title) = 0;
    // Asks the window to close.
    virtual void closeWindow(const CString& windowClass, const CString& title) = 0;
    virtual void bringWindowToFront(const CString& windowClass, const CString& title) = 0;

    virtual CString processExecutable(pid_t pid) = 0;
    virtual pid_t findProcessByName(const CString& executableName) = 0;
    virtual bool processExists(pid_t pid) = 0;
    virtual bool terminate(pid_t pid) = 0;
    virtual bool startProcess(const CString& executable) = 0;

    // Waits `ms`, or less once cancel() was called; false when cancelled.
    virtual bool pause(uint32_t ms);
    // Ends every pause, now and later.
    void cancel();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bCancelled = false;
};

// This machine's: processes of this user through /proc and SIGTERM. A
// desktop has no top-level windows of other programs that we could find by
// class and title, so no shell window is ever found.
class LinuxProcessControl : public DeviceProcessControl {
public:
    pid_t findWindowProcess(const CString& windowClass, const CString& title) override;
    void closeWindow(const CString&, const CString&) override {}
    void bringWindowToFront(const CString&, const CString&) override {}
    CString processExecutable(pid_t pid) override;
    pid_t findProcessByName(const CString& executableName) override;
    bool processExists(pid_t pid) override;
    bool terminate(pid_t pid) override;
    bool startProcess(const CString& executable) override;
};

}  // namespace zozodi
