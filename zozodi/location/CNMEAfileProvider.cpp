/*
 * Holds the replay file path and speed factor, which come from device data or the settings screen,
 * and builds a CNMEAFileReader from them on each createReader call. Its settings page and drawer
 * are built by class key on the first request and kept.
 */
#include "zozodi/location/CNMEAfileProvider.h"

#include <json/value.h>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/CNMEAFileReader.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNMEAfileProvider, CNMEAProvider, "zozodi.locationprovider.NMEAfile")

namespace {

// Any number the device data may write, booleans included.
bool isNumber(const Json::Value& value) {
    // Booleans count, so true gives asFloat 1.0 and false 0.0; strings, null, arrays and objects
    // leave the factor unchanged.
    switch (value.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue: return true;
        default: return false;
    }
}

}  // namespace

CNMEAfileProvider::CNMEAfileProvider() : m_File("demo.nm") {
    setDisplayTextId("T_ID_LOCATION_PROVIDER_NMEA_FILE");
    // The default is resolved here, so file() returns an absolute path before any device data
    // arrives.
    m_File.makeAbsolute();
}

bool CNMEAfileProvider::loadDeviceSettings(const Json::Value& deviceData) {
    if (!deviceData.isObject()) return false;
    const Json::Value& file = deviceData["NMEA file"];
    if (file.isNull()) return false;
    if (file.isString()) {
        m_File = CPath(file.asString().c_str());
        m_File.makeAbsolute();
    }
    const Json::Value& speed = deviceData["NMEA speed"];
    // When "NMEA file" is present but not a string, the speed is still taken while the call
    // returns false.
    if (isNumber(speed)) m_SpeedFactor = speed.asFloat();
    return file.isString();
}

CRefPtr<INMEAReader> CNMEAfileProvider::createReader() {
    CRefPtr<CNMEAFileReader> reader(new CNMEAFileReader(m_File));
    // A factor out of range leaves the reader's 1000 ms.
    reader->setSpeedFactor(m_SpeedFactor);
    return reader;
}

void CNMEAfileProvider::setFileAndSpeed(const CPath& file, float speedFactor) {
    // Unlike loadDeviceSettings, this does not make the path absolute.
    m_File = file;
    m_SpeedFactor = speedFactor;
}

CRefPtr<CFrameFSM> CNMEAfileProvider::getSettingsFSM() {
    if (!m_SettingsFSM) assignCast(m_SettingsFSM, createFSM(findClass("zozodi.fsm.frame.NMEAfileSettingsFSM")));
    return m_SettingsFSM;
}

CRefPtr<CDrawer> CNMEAfileProvider::getSettingsDrawer() {
    if (!m_SettingsDrawer) {
        CObject* object = BuildByName("zozodi.framedrawer.NMEAfileSettingsDrawer");
        assignCast(m_SettingsDrawer, object);
        if (object && !m_SettingsDrawer) destroyInstance(object->getClass(), object);
    }
    return m_SettingsDrawer;
}

}  // namespace zozodi
