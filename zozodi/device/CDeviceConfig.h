#pragma once
// CDeviceConfig: what is particular to the device the program runs on, as
// one JSON object, the device data: the device file (the first "*.device"
// file in the program folder) with the JSON text of the command line merged
// over it. Consumers read the device data directly; a key that is absent or
// of another JSON type leaves its consumer at its default.
//
// So far it holds what start-up reads before the application exists (the
// remote-control server's "server" setting among it).
#include <json/value.h>

#include "zozodi/base/CPath.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CDeviceConfig {
public:
    // Records itself as the single instance.
    CDeviceConfig();
    ~CDeviceConfig();
    CDeviceConfig(const CDeviceConfig&) = delete;
    CDeviceConfig& operator=(const CDeviceConfig&) = delete;

    // The single instance; an assertion failure when there is none.
    static CDeviceConfig& getInstance();

    // Loads the device file from the folder, then merges the command line
    // when it is given and is a JSON object (other text is logged and ignored).
    void init(const CPath& folder, const CString& commandLine);
    // Reads the device file into the device data; a missing or empty file
    // leaves it null, a damaged one empty (logged).
    void load(const CPath& folder);

    const Json::Value& deviceData() const { return m_DeviceData; }
    const CPath& devicePath() const { return m_DevicePath; }

    // Merges `incoming` into `target`: objects member by member at every
    // depth; any other value but null replaces the target whole.
    static void merge(Json::Value& target, const Json::Value& incoming);

private:
    CPath m_DevicePath;
    Json::Value m_DeviceData;
    Json::Value m_DeviceFile;
};

}  // namespace zozodi
