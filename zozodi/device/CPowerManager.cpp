/*
 * Keeps the wake-lock level in memory and logs each change. power_manager() makes the single
 * CPowerManagerWinCE on first use, and restore_power_defaults_on_fatal registers a cleanup that
 * puts the level back to its default of 3 on fatal paths.
 */
#include "zozodi/device/CPowerManager.h"

#include "platform/log.h"
#include "zozodi/base/CrashReport.h"

namespace zozodi {

void CPowerManager::RestoreDefaults() {
    platform::log_printf("CPowerManager::RestoreDefaults()");
    SetWakeLockLevel(default_wake_lock_level);
}

void CPowerManager::SetWakeLockLevel(int level) {
    platform::log_printf("CPowerManager::SetWakeLockLevel(%d)", level);
    m_wakeLockLevel = level;
}

std::unique_ptr<CPowerManagerWinCE> CPowerManagerWinCE::create() { return std::make_unique<CPowerManagerWinCE>(); }

CPowerManagerWinCE::CPowerManagerWinCE() {
    // No backlight driver and no change event exist on this platform.
    platform::log_printf("CPowerManagerWinCE(): m_hBackLightEvent %08x", 0u);
}

CPowerManager& power_manager() {
    // A function-local static, so the fatal cleanup and the rest of the program reach the same
    // object.
    static std::unique_ptr<CPowerManagerWinCE> instance = CPowerManagerWinCE::create();
    return *instance;
}

void restore_power_defaults_on_fatal() {
    set_fatal_cleanup([] { power_manager().RestoreDefaults(); });
}

}  // namespace zozodi
