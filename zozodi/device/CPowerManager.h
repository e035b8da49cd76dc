#pragma once
// The device's power services: backlight, wake lock, mains power. A desktop
// has none of them: the interface and its state stay (callers, logs and the
// fatal path rely on them) and the operations only log.
#include <memory>

namespace zozodi {

class CPowerManager {
public:
    static constexpr int default_wake_lock_level = 3;

    virtual ~CPowerManager() = default;

    // Logs and puts the wake-lock level back to its default.
    virtual void RestoreDefaults();
    virtual void SetWakeLockLevel(int level);
    int wakeLockLevel() const { return m_wakeLockLevel; }
    virtual bool isOnACPower() const { return false; }
    virtual void setKeepAwake(bool keepAwake) { m_keepAwake = keepAwake; }
    bool keepAwake() const { return m_keepAwake; }

protected:
    int m_wakeLockLevel = default_wake_lock_level;
    bool m_keepAwake = false;
};

class CPowerManagerWinCE : public CPowerManager {
public:
    static std::unique_ptr<CPowerManagerWinCE> create();
    CPowerManagerWinCE();

    // No backlight driver here: always -1.
    int backlightHandle() const { return m_hBacklight; }

private:
    int m_hBacklight = -1;
};

// The program's one power manager, made on first use.
CPowerManager& power_manager();

// Makes the fatal paths of the crash reports restore the power defaults.
void restore_power_defaults_on_fatal();

}  // namespace zozodi
