/*
 * Gives every process-control implementation a shared, cancellable pause. It also holds the Linux
 * implementation, whose calls pass straight to the platform layer, with paths converted between
 * device and native forms.
 */
#include "zozodi/device/DeviceProcessControl.h"

#include <chrono>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process_list.h"

namespace zozodi {

bool DeviceProcessControl::pause(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate guards against spurious wakeups and returns at once when cancel() already ran.
    // wait_for yields the predicate's value, so a cancel gives false and a full wait gives true.
    return !m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bCancelled; });
}

void DeviceProcessControl::cancel() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bCancelled = true;
    }
    // The notify comes after the lock is released, so woken waiters can take the mutex at once.
    m_Wake.notify_all();
}

pid_t LinuxProcessControl::findWindowProcess(const CString& windowClass, const CString& title) {
    platform::log_printf("LinuxProcessControl: no top-level window %s/%s on this system", title.c_str(),
                         windowClass.c_str());
    return 0;
}

CString LinuxProcessControl::processExecutable(pid_t pid) {
    const std::string path = platform::process_executable(pid);
    return CString(platform::to_device_path(path).c_str());
}

pid_t LinuxProcessControl::findProcessByName(const CString& executableName) {
    return platform::find_process_by_name(executableName.str());
}

bool LinuxProcessControl::processExists(pid_t pid) { return platform::process_exists(pid); }

bool LinuxProcessControl::terminate(pid_t pid) { return platform::terminate_process(pid); }

bool LinuxProcessControl::startProcess(const CString& executable) {
    // A start that returns 0 counts as a failure.
    return platform::start_process(platform::to_native_path(executable.str())) != 0;
}

}  // namespace zozodi
