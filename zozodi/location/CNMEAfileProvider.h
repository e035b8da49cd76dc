#pragma once
// CNMEAfileProvider ("zozodi.locationprovider.NMEAfile"): replays a
// recorded NMEA file ("demo.nm" in the program folder unless the device
// data or the user names another) at an adjustable pace.
#include "zozodi/base/CPath.h"
#include "zozodi/location/CNMEAProvider.h"

namespace zozodi {

class CNMEAfileProvider : public CNMEAProvider {
    ZOZODI_CLASS(CNMEAfileProvider)
public:
    CNMEAfileProvider();

    bool isAvailable() override { return true; }
    bool isConfigured() override { return false; }
    // "NMEA file" (a path; '/' or '\', relative to the program folder) and
    // "NMEA speed" (any number or boolean). False without a file.
    bool loadDeviceSettings(const Json::Value& deviceData) override;
    int getKind() override { return kFileReplay; }

    CRefPtr<INMEAReader> createReader() override;

    // From the settings screen: taken as given, used at the next start.
    void setFileAndSpeed(const CPath& file, float speedFactor);

    const CPath& file() const { return m_File; }
    float speedFactor() const { return m_SpeedFactor; }

    // The replay page, built by its class key on the first request and kept.
    CRefPtr<CFrameFSM> getSettingsFSM() override;
    CRefPtr<CDrawer> getSettingsDrawer() override;

private:
    CRefPtr<CFrameFSM> m_SettingsFSM;
    CRefPtr<CDrawer> m_SettingsDrawer;
    CPath m_File;
    float m_SpeedFactor = 1.0f;
};

}  // namespace zozodi
