#pragma once
// CNMEAcommProvider ("zozodi.locationprovider.NMEAcomm"): NMEA from a
// serial GPS receiver. Its port and speed come from the device data ("GPS
// port", "GPS speed") or the settings screen and are kept in "GPSsettings".
#include "zozodi/base/CString.h"
#include "zozodi/location/CNMEAProvider.h"

namespace zozodi {

class GPSsettings;

class CNMEAcommProvider : public CNMEAProvider {
    ZOZODI_CLASS(CNMEAcommProvider)
public:
    static constexpr const char* default_port = "GPD1:";
    static constexpr int default_baud = 57600;

    // The program's settings and "Enable NMEA logging", or a test's: with
    // `nmeaLog` each reader the provider creates logs the bytes it reads.
    CNMEAcommProvider();
    explicit CNMEAcommProvider(GPSsettings& settings, bool nmeaLog = false);

    bool isAvailable() override { return true; }
    // Takes the stored port and speed; true when a port is stored.
    bool isConfigured() override;
    // "GPS port" (a name, stored with one trailing ':') and "GPS speed"
    // (only a JSON integer). False without a port.
    bool loadDeviceSettings(const Json::Value& deviceData) override;
    int getKind() override { return kLiveReceiver; }
    // Clears the stored port and speed; the provider keeps its own.
    void resetSettings() override;

    CRefPtr<INMEAReader> createReader() override;

    // From the settings screen: stored, used at the next start.
    void setPortAndSpeed(const CString& port, int baudRate);

    const CString& port() const { return m_Port; }
    int baudRate() const { return m_Baud; }

    // The port and rate page, built by its class key on the first request
    // and kept; it paints with the drawers of its own states.
    CRefPtr<CFrameFSM> getSettingsFSM() override;

private:
    CRefPtr<CFrameFSM> m_SettingsFSM;
    GPSsettings& m_Settings;
    CString m_Port{default_port};
    int m_Baud = default_baud;
    bool m_NmeaLog;
};

}  // namespace zozodi
