/*
 * Runs the navigation units' extra configuration steps: closing a shell program and stopping
 * listed programs at start, starting the shell again at exit, and passing the online and audio
 * keys to the device services. initMiscSettings runs every step in a fixed order once apply() has
 * built the data, and each step reads its keys through value(). The shell is closed on one
 * background thread, which records the executable path under m_PathMutex and clears
 * m_bShellRunning; restoreShell joins that thread before it reads either. Every process action
 * goes through the DeviceProcessControl, and with process control off, closing and ending are only
 * logged.
 */
#include "zozodi/device/CCEDeviceConfig.h"

#include <cinttypes>

#include "platform/log.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {

namespace {

// Accepts signed and unsigned JSON integers alike, so message words above INT32_MAX still pass the
// checks in applyAudioSettings.
bool isInt(const Json::Value& value) { return value.isInt() || value.isUInt(); }

}  // namespace

// When no control is given, the Linux process control is used.
CCEDeviceConfig::CCEDeviceConfig(std::unique_ptr<DeviceProcessControl> control)
    : m_Control(control ? std::move(control) : std::make_unique<LinuxProcessControl>()) {}

// The control is cancelled before the join, and the join keeps the unload thread, which uses this
// object and m_Control, from outliving either.
CCEDeviceConfig::~CCEDeviceConfig() {
    m_Control->cancel();
    joinUnloadThread();
}

void CCEDeviceConfig::setScreenSize(int width, int height) {
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

CString CCEDeviceConfig::shellPath() const {
    std::lock_guard<std::mutex> lock(m_PathMutex);
    return m_ShellPath;
}

void CCEDeviceConfig::joinUnloadThread() {
    if (m_UnloadThread.joinable()) m_UnloadThread.join();
}

// Overrides the base steps: the shell and the listed programs come first, then the common settings
// and this profile's own. The screen size is the one from setScreenSize, or 480 by 272 when it was
// never called.
void CCEDeviceConfig::initMiscSettings() {
    unloadShell();
    unloadApps();
    applyLocationProvider();
    applyScreenSize(m_ScreenWidth, m_ScreenHeight);
    applyDayNightClock();
    applyOnlineSettings();
    applyAudioSettings();
    applyJamProtocolVersion();
}

// A missing or non-boolean key counts as false.
bool CCEDeviceConfig::isAlwaysOnTop() const {
    const Json::Value& top = value("Always on top");
    return top.isBool() && top.asBool();
}

// ---------------------------------------------------------------- the shell

void CCEDeviceConfig::unloadShell() {
    // Without the key, the flag and names from an earlier apply() stay. The class and title are
    // taken only when unloading is on and both keys are present, and each only when it is a
    // string.
    const Json::Value& unload = value("Unload Shell");
    if (!unload.isNull()) {
        m_bUnloadShell = unload.isBool() && unload.asBool();
        const Json::Value& cls = value("Shell cls");
        const Json::Value& wnd = value("Shell wnd");
        if (m_bUnloadShell && !cls.isNull() && !wnd.isNull()) {
            if (cls.isString()) m_ShellClass = CString(cls.asCString());
            if (wnd.isString()) m_ShellTitle = CString(wnd.asCString());
        }
    }
    // Nothing happens unless unloading is wanted, both names are known and this run has not
    // already closed the shell.
    if (!m_bUnloadShell || m_ShellClass.empty() || m_ShellTitle.empty() || !m_bShellRunning.load()) return;
    if (!m_bProcessControl) {
        platform::log_printf("CCEDeviceConfig::unloadShell(): would close the shell %s/%s (process control is off)",
                             m_ShellTitle.c_str(), m_ShellClass.c_str());
        return;
    }
    // One unload at a time: a second apply() while it runs starts none.
    if (m_UnloadThread.joinable()) return;
    // The thread stays joinable after it ends until joinUnloadThread runs, so later unload calls
    // start nothing before that join.
    m_UnloadThread = std::thread([this] {
        run_thread_guarded([this] {
            UnloadShellThreadProc();
            return 0;
        });
    });
}

// Finds the process that owns the shell's window, records its executable for restoreShell and asks
// the window to close. After waiting shellCloseWaitMs, it ends the process if it still exists. A
// process with no known executable is left alone.
void CCEDeviceConfig::UnloadShellThreadProc() {
    platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): shell window title/class: %s/%s",
                         m_ShellTitle.c_str(), m_ShellClass.c_str());
    const pid_t pid = m_Control->findWindowProcess(m_ShellClass, m_ShellTitle);
    if (pid > 0) {
        platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): process id %x", unsigned(pid));
        const CString exe = m_Control->processExecutable(pid);
        if (!exe.empty()) {
            {
                std::lock_guard<std::mutex> lock(m_PathMutex);
                m_ShellPath = exe;
            }
            m_Control->closeWindow(m_ShellClass, m_ShellTitle);
            platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): process exe %s, sent WM_CLOSE",
                                 exe.c_str());
            // The shell is marked closed as soon as the close is sent, whether or not the process
            // ends later; restoreShell depends on this flag.
            m_bShellRunning.store(false);
            // The process is checked and ended only when pause reports true.
            if (m_Control->pause(shellCloseWaitMs) && m_Control->processExists(pid)) {
                platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): trying to terminate process exe %s",
                                     exe.c_str());
                if (m_Control->terminate(pid))
                    platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): success");
            }
        }
    }
    platform::log_printf("CCEDeviceConfig::UnloadShellThreadProc(): exiting");
}

// Runs on the caller's thread. The shell is marked running right after the start request, with no
// check that the process came up.
void CCEDeviceConfig::LoadShellThreadProc() {
    const CString path = shellPath();
    platform::log_printf("CCEDeviceConfig::LoadShellThreadProc(): running %s", path.c_str());
    m_Control->startProcess(path);
    m_bShellRunning.store(true);
    m_Control->bringWindowToFront(m_ShellClass, m_ShellTitle);
    platform::log_printf("CCEDeviceConfig::LoadShellThreadProc(): exiting");
}

void CCEDeviceConfig::restoreShell() {
    // The path is learnt by the unload procedure; wait for it to be done
    // with the shell before starting it again.
    m_Control->cancel();
    joinUnloadThread();
    // Starts the shell only when this run wanted it unloaded, learnt its path and still sees it
    // closed; a second call then finds it running and does nothing.
    if (m_bUnloadShell && !shellPath().empty() && !m_bShellRunning.load()) LoadShellThreadProc();
}

// ---------------------------------------------------------------- other programs

void CCEDeviceConfig::unloadApps() {
    const Json::Value& apps = value("Unload Apps");
    // Only an array is read. Entries that are not strings are skipped, and each name looks up a
    // single process id.
    if (!apps.isArray()) return;
    for (const Json::Value& app : apps)
        if (app.isString()) UnloadApp(CString(app.asCString()));
}

void CCEDeviceConfig::UnloadApp(const CString& name) {
    platform::log_printf("CCEDeviceConfig::UnloadApp(%s)", name.c_str());
    // The lookup runs even with process control off, so the log names the process that would have
    // been ended.
    const pid_t pid = m_Control->findProcessByName(name);
    if (pid > 0) {
        platform::log_printf("CCEDeviceConfig::UnloadApp(): process id is %x", unsigned(pid));
        if (m_bProcessControl) {
            const bool ok = m_Control->terminate(pid);
            platform::log_printf("CCEDeviceConfig::UnloadApp(): TerminateProcess() resulted in status %d", ok ? 1 : 0);
        } else {
            platform::log_printf("CCEDeviceConfig::UnloadApp(): would terminate process %d (process control is off)",
                                 int(pid));
        }
    }
    platform::log_printf("CCEDeviceConfig::UnloadApp(): done");
}

// ---------------------------------------------------------------- settings

void CCEDeviceConfig::applyOnlineSettings() {
    // Each service hook may be missing from a build; in that case the value is only logged.
    DeviceServices& services = deviceServices();
    const Json::Value& server = value("Online Server");
    if (server.isInt()) {
        if (services.setTrackServerIndex)
            services.setTrackServerIndex(server.asInt());
        else
            platform::log_printf("CCEDeviceConfig: no track service in this build (server %d)", server.asInt());
    }
    const Json::Value& dump = value("Track dump");
    if (dump.isBool()) {
        if (services.setTrackDump)
            services.setTrackDump(dump.asBool());
        else
            platform::log_printf("CCEDeviceConfig: no track service in this build (dump %d)", int(dump.asBool()));
    }

    MainSettings& settings = MainSettings::instance();
    const Json::Value& inet = value("Inet");
    // A connection type already in the main settings wins; the device key only fills an empty one.
    if (settings.getInetConnectionType().empty() && inet.isString())
        settings.setInetConnectionType(CString(inet.asCString()));
    const CString type = settings.getInetConnectionType();
    if (type.empty()) return;
    // Maps the type to the service's kind: "GPRS" is 1, "BT" is 2 and "System" is 3, so "BT" calls
    // createConnection(2, name). Any other text creates no connection.
    int kind = 0;
    if (type.str() == "GPRS")
        kind = 1;
    else if (type.str() == "BT")
        kind = 2;
    else if (type.str() == "System")
        kind = 3;
    else
        return;
    if (services.createConnection)
        services.createConnection(kind, settings.getInetConnectionName());
    else
        platform::log_printf("CCEDeviceConfig: no connection manager in this build (kind %d)", kind);
}

void CCEDeviceConfig::applyAudioSettings() {
    const Json::Value& audio = value("Audio");
    // Without an "Audio" object no voice setting changes. Each key below is applied only when it
    // has the right type and its hook exists.
    if (!audio.isObject()) return;
    DeviceServices& services = deviceServices();
    // PausePriorPlayback is in seconds: 3 becomes 3000 ms, and counts above INT32_MAX / 1000,
    // which is 2147483, are ignored.
    const Json::Value& pause = audio["PausePriorPlayback"];
    // Seconds in, milliseconds out: a count that would not fit is no setting.
    if (pause.isInt() && pause.asInt() >= 0 && pause.asInt() <= INT32_MAX / 1000 && services.setVoicePause)
        services.setVoicePause(pause.asInt() * 1000);
    const Json::Value& restore = audio["RestoreVolumePriorPlayback"];
    if (restore.isBool() && services.setVoiceRestoreVolume) services.setVoiceRestoreVolume(restore.asBool());
    const Json::Value& reinit = audio["ReinitializeAudioOutput"];
    if (reinit.isBool() && services.setVoiceReinitOutput) services.setVoiceReinitOutput(reinit.asBool());

    const Json::Value& post = audio["PostMsg"];
    if (!post.isObject()) return;
    const Json::Value& wOn = post["wParamOn"];
    const Json::Value& wOff = post["wParamOff"];
    const Json::Value& lOn = post["lParamOn"];
    const Json::Value& lOff = post["lParamOff"];
    // All four parameters must be integers or no message is set; a missing window name is passed
    // as an empty one.
    if (!isInt(wOn) || !isInt(wOff) || !isInt(lOn) || !isInt(lOff)) return;
    const Json::Value& wnd = post["WND"];
    const CString window = wnd.isString() ? CString(wnd.asCString()) : CString();
    // The parameters are message words: negative values keep their bits.
    auto word = [](const Json::Value& v) { return v.isInt() ? uint32_t(v.asInt()) : v.asUInt(); };
    // The message is either a number or a name, each with its own hook; word() turns -1 into
    // 0xFFFFFFFF, and a message of any other type sets nothing.
    const Json::Value& msg = post["Msg"];
    if (isInt(msg)) {
        if (services.setVoicePlaybackMsg)
            services.setVoicePlaybackMsg(window, word(msg), word(wOn), word(wOff), word(lOn), word(lOff));
    } else if (msg.isString()) {
        if (services.setVoicePlaybackMsgByName)
            services.setVoicePlaybackMsgByName(window, CString(msg.asCString()), word(wOn), word(wOff), word(lOn),
                                               word(lOff));
    }
}

}  // namespace zozodi
