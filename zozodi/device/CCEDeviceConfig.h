#pragma once
// CCEDeviceConfig: the device configuration as the program runs it, and the
// one instance it creates. Besides the common keys it deals with what the
// navigation units do differently: a shell program of their own that must
// give the screen up while the navigator runs (and come back when it ends),
// other programs to stop at start-up, a window that stays on top, and the
// sound output's particulars.
//
// Closing and ending other programs happens only when process control is
// enabled (the "Enable process control" developer option); otherwise the
// profile logs what it would have done.
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <thread>

#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/device/DeviceProcessControl.h"

namespace zozodi {

class CCEDeviceConfig : public CDeviceConfig {
public:
    // How long the shell gets to close by itself before it is ended.
    static constexpr uint32_t shellCloseWaitMs = 15000;

    explicit CCEDeviceConfig(std::unique_ptr<DeviceProcessControl> control = nullptr);
    ~CCEDeviceConfig() override;

    void initMiscSettings() override;

    // "Always on top" is true.
    bool isAlwaysOnTop() const;
    // At exit: starts the shell again when this run closed it.
    void restoreShell();

    void setProcessControlEnabled(bool enabled) { m_bProcessControl = enabled; }
    bool processControlEnabled() const { return m_bProcessControl; }
    // The screen's size in pixels, for "Screen Size"; set before apply().
    void setScreenSize(int width, int height);

    void unloadShell();
    void unloadApps();
    // Ends the program whose executable has that file name (ignoring case).
    void UnloadApp(const CString& name);
    void applyOnlineSettings();
    void applyAudioSettings();

    // The unload procedure's body, on its own thread; the load procedure, on the caller's.
    void UnloadShellThreadProc();
    void LoadShellThreadProc();
    // Waits for a running unload procedure to end (tests).
    void joinUnloadThread();

    bool unloadShellFlag() const { return m_bUnloadShell; }
    bool shellRunning() const { return m_bShellRunning.load(); }
    CString shellPath() const;
    const CString& shellClass() const { return m_ShellClass; }
    const CString& shellTitle() const { return m_ShellTitle; }
    DeviceProcessControl& processControl() { return *m_Control; }

private:
    bool m_bUnloadShell = false;
    std::atomic<bool> m_bShellRunning{true};
    mutable std::mutex m_PathMutex;
    CString m_ShellPath;
    CString m_ShellClass;
    CString m_ShellTitle;
    bool m_bProcessControl = false;
    int m_ScreenWidth = 480;
    int m_ScreenHeight = 272;
    std::unique_ptr<DeviceProcessControl> m_Control;
    // Not waited for while the program starts; joined when the profile goes.
    std::thread m_UnloadThread;
};

}  // namespace zozodi
