/*
 * Keeps the serial port name and baud rate in the provider and mirrors them into GPSsettings.
 * isConfigured pulls the stored values in, while loadDeviceSettings and setPortAndSpeed push new
 * ones out. createReader hands the current pair and the logging flag to a new CNMEACommReader each
 * time the provider starts.
 */
#include "zozodi/location/CNMEAcommProvider.h"

#include <json/value.h>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/location/CNMEACommReader.h"
#include "zozodi/location/GPSsettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNMEAcommProvider, CNMEAProvider, "zozodi.locationprovider.NMEAcomm")

CNMEAcommProvider::CNMEAcommProvider()
    : CNMEAcommProvider(GPSsettings::instance(), developerOptions().m_bNmeaLogging) {}

CNMEAcommProvider::CNMEAcommProvider(GPSsettings& settings, bool nmeaLog) : m_Settings(settings), m_NmeaLog(nmeaLog) {
    setDisplayTextId("T_ID_LOCATION_PROVIDER_NMEA_COMM");
}

bool CNMEAcommProvider::isConfigured() {
    m_Port = m_Settings.port.get();
    m_Baud = m_Settings.baud.get();
    return !m_Port.empty();
}

bool CNMEAcommProvider::loadDeviceSettings(const Json::Value& deviceData) {
    if (!deviceData.isObject()) return false;
    const Json::Value& port = deviceData["GPS port"];
    if (port.isNull()) return false;
    if (port.isString()) {
        CString name(port.asString().c_str());
        while (!name.empty() && name.charAt(name.length() - 1) == ':') name.erase(name.length() - 1);
        name.appendChar(':');
        m_Port = name;
        m_Settings.port.set(m_Port);
    }
    // Only an integer as the JSON text writes it: 4800.0 is not a speed.
    const Json::Value& speed = deviceData["GPS speed"];
    // The type test excludes 4800.0, and isInt excludes integers too large for int.
    if ((speed.type() == Json::intValue || speed.type() == Json::uintValue) && speed.isInt()) {
        m_Baud = speed.asInt();
        m_Settings.baud.set(m_Baud);
    }
    // A port that is not a string makes the call return false, even though a valid speed above has
    // already been stored.
    return port.isString();
}

// The next isConfigured reads these back, leaving m_Port empty and returning false.
void CNMEAcommProvider::resetSettings() {
    m_Settings.port.set(CString());
    m_Settings.baud.set(0);
}

CRefPtr<INMEAReader> CNMEAcommProvider::createReader() {
    return CRefPtr<INMEAReader>(new CNMEACommReader(m_Port, m_Baud, m_NmeaLog));
}

void CNMEAcommProvider::setPortAndSpeed(const CString& port, int baudRate) {
    m_Port = port;
    m_Baud = baudRate;
    m_Settings.port.set(m_Port);
    m_Settings.baud.set(m_Baud);
}

CRefPtr<CFrameFSM> CNMEAcommProvider::getSettingsFSM() {
    if (!m_SettingsFSM) assignCast(m_SettingsFSM, createFSM(findClass("zozodi.fsm.frame.NMEAcommSettingsFSM")));
    return m_SettingsFSM;
}

}  // namespace zozodi
