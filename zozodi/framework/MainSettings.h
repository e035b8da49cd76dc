#pragma once
// The user's general choices, one row of "MainSettings". The field order is
// the column order of the stored table: never reorder, only append.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/ProductTitle.h"

namespace zozodi {

// Told when the 3D view or the day/night mode is written (also when the
// value did not change).
class MainSettingsListener {
public:
    virtual ~MainSettingsListener() = default;
    virtual void view3DChanged(int /*view3D*/) {}
    virtual void dayNightModeChanged(int /*mode*/) {}

private:
    friend class MainSettings;
    MainSettingsListener* m_pNextListener = nullptr;
};

class MainSettings : public CSettingsStruct {
public:
    // The voice set installed with the program.
    static constexpr const char* kDefaultVoiceSet = "Russian";
    enum DayNightMode { kDay = 0, kNight = 1, kAutomatic = 2 };

    MainSettings();
    explicit MainSettings(CProfile& profile);
    const char* getName() const override { return "MainSettings"; }

    static MainSettings& instance();

    // Puts the listener at the front of the chain; remove it before it goes.
    // Null is ignored.
    void addListener(MainSettingsListener* listener);
    // Nothing when the listener was not added. Safe during a notification,
    // also from inside a listener (which may then be deleted): the others
    // are told, a removed listener is not called again.
    void removeListener(MainSettingsListener* listener);

    int getVolume() { return m_Volume.get(); }
    void setVolume(int v) { m_Volume.set(v); }
    int getTransparency() { return m_Transparency.get(); }
    void setTransparency(int v) { m_Transparency.set(v); }
    int getLanguage() { return m_Language.get(); }
    void setLanguage(int v) { m_Language.set(v); }
    int getSoundOff() { return m_SoundOff.get(); }
    void setSoundOff(int v) { m_SoundOff.set(v); }
    int getDayNightMode() { return m_DayNightMode.get(); }
    void setDayNightMode(int v);
    int getBackground() { return m_Background.get(); }
    void setBackground(int v) { m_Background.set(v); }
    int getView3D() { return m_View3D.get(); }
    void setView3D(int v);
    int getPerspectiveAngle() { return m_PerspectiveAngle.get(); }
    void setPerspectiveAngle(int v) { m_PerspectiveAngle.set(v); }
    int getBrightness() { return m_Brightness.get(); }
    void setBrightness(int v) { m_Brightness.set(v); }
    int getScaleControlMask() { return m_ScaleControlMask.get(); }
    void setScaleControlMask(int v) { m_ScaleControlMask.set(v); }
    // The same field as the map screen reads it: auto-zoom in 3D (bit value
    // 1) and in 2D (bit value 2).
    int getAutoZoomMask() { return m_ScaleControlMask.get(); }
    void setAutoZoomMask(int v) { m_ScaleControlMask.set(v); }
    CString getInetConnectionType() { return m_InetConnectionType.get(); }
    void setInetConnectionType(const CString& v) { m_InetConnectionType.set(v); }
    CString getInetConnectionName() { return m_InetConnectionName.get(); }
    void setInetConnectionName(const CString& v) { m_InetConnectionName.set(v); }
    CString getMapIconSet() { return m_MapIconSet.get(); }
    void setMapIconSet(const CString& v) { m_MapIconSet.set(v); }
    CString getVoiceSet() { return m_VoiceSet.get(); }
    void setVoiceSet(const CString& v) { m_VoiceSet.set(v); }
    CString getDeviceName() { return m_DeviceName.get(); }
    void setDeviceName(const CString& v) { m_DeviceName.set(v); }
    CString getDeviceVariant() { return m_DeviceVariant.get(); }
    void setDeviceVariant(const CString& v) { m_DeviceVariant.set(v); }
    int getTimeZoneOffset() { return m_TimeZoneOffset.get(); }
    void setTimeZoneOffset(int v) { m_TimeZoneOffset.set(v); }
    int getTimeSyncEnabled() { return m_TimeSyncEnabled.get(); }
    void setTimeSyncEnabled(int v) { m_TimeSyncEnabled.set(v); }
    CString getTimeZoneName() { return m_TimeZoneName.get(); }
    void setTimeZoneName(const CString& v) { m_TimeZoneName.set(v); }
    // GPS time synchronisation: the clock follows GPS time when enabled.
    bool isGpsTimeSyncEnabled() { return m_TimeSyncEnabled.get() != 0; }
    // Any non-zero value stores 1.
    void setGpsTimeSyncEnabled(int v) { m_TimeSyncEnabled.set(v != 0 ? 1 : 0); }
    // Whether a time-zone name was chosen (the first-run wizard asks otherwise).
    bool hasTimeZoneName() { return !m_TimeZoneName.get().empty(); }

    // Not stored: comes from the device configuration at start-up.
    bool m_UseLocalTimeForDayNightSwitch = true;

    CIntField m_Volume{this, 255};
    CIntField m_Transparency{this, 51};
    CIntField m_Language{this, 0};
    CIntField m_SoundOff{this, 0};
    CIntField m_DayNightMode{this, kAutomatic};
    CIntField m_Background{this, 0};
    CIntField m_View3D{this, 1};
    CIntField m_PerspectiveAngle{this, 198};
    CIntField m_Brightness{this, 150};
    CIntField m_ScaleControlMask{this, 3};
    CStringField m_InetConnectionType{this, CString()};
    CStringField m_InetConnectionName{this, CString()};
    CStringField m_MapIconSet{this, default_product_title()};
    CStringField m_VoiceSet{this, CString(kDefaultVoiceSet)};
    CStringField m_DeviceName{this, CString()};
    CStringField m_DeviceVariant{this, CString()};
    CIntField m_TimeZoneOffset{this, 14400};
    CIntField m_TimeSyncEnabled{this, 0};
    CStringField m_TimeZoneName{this, CString()};

private:
    template <class Call>
    void notify(Call&& call);

    MainSettingsListener* m_pListeners = nullptr;
    // The notifications in progress, each with the listener it calls next;
    // a removal moves a walk that points at the removed listener past it.
    struct NotifyWalk {
        MainSettingsListener* next = nullptr;
        NotifyWalk* outer = nullptr;
    };
    NotifyWalk* m_pWalks = nullptr;
};

}  // namespace zozodi
