#pragma once
// CDeviceConfig: what is particular to the device the program runs on, read
// from JSON outside the program and merged into one object, the device data,
// which the services that depend on the device read.
//
// Sources, all in the program folder or on the command line:
//   - the device file: the first file listed with the extension "device";
//   - the device database: the first file with the extension "devicedb",
//     {"Devices": {device: {variant: {keys like the device file's}}}};
//   - the command line: one JSON object.
// The device data is the device file, then the chosen database entry (from
// apply() on), then the command line, each merged over the one before: what
// the command line gives reaches every consumer, before and after apply().
// Secret settings are then filled from their files or the environment
// (SecretSettings.h).
//
// One instance per process (the device profile, a static object of the
// program; tests make their own). Used on the UI thread.
#include <string>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CDoubleField;

class CDeviceConfig {
public:
    CDeviceConfig();
    virtual ~CDeviceConfig();
    CDeviceConfig(const CDeviceConfig&) = delete;
    CDeviceConfig& operator=(const CDeviceConfig&) = delete;

    // The one instance; fails the application assertion "s_Instance" without one.
    static CDeviceConfig& getInstance();
    static bool hasInstance();

    // Reads the device database and the device file from the folder, then
    // merges the command line (when not empty) into the device data. A
    // command line that is not JSON is logged and ignored.
    void init(const CPath& folder, const CString& commandLine);
    void load(const CPath& folder);
    void loadDeviceDb(const CPath& folder);

    // Device data = device file + the database entry [device][variant] (when
    // both names are given) + the command line, then applied to the system.
    void apply(const CString& device, const CString& variant);
    virtual void initMiscSettings();

    // The database's device names, sorted; and a device's variant names.
    CDynArray<CString> getDeviceNames() const;
    CDynArray<CString> getVariantNames(const CString& device) const;

    // "Screen Size" (inches) turns the screen's pixel size into the density
    // settings, unless both were set already.
    void applyScreenSize(int width, int height);
    void applyScreenSize(int width, int height, CDoubleField& dpiX, CDoubleField& dpiY);
    void applyLocationProvider();
    void applyJamProtocolVersion();
    void applyDayNightClock();

    const Json::Value& deviceData() const { return m_DeviceData; }
    // A member of the device data; null when absent or when the data is no object.
    const Json::Value& value(const char* key) const;
    const Json::Value& deviceFileValue() const { return m_DeviceFileValue; }
    const Json::Value& deviceDb() const { return m_DeviceDb; }
    const CPath& devicePath() const { return m_DevicePath; }
    const CString& deviceFileText() const { return m_DeviceFileText; }
    const CString& commandLine() const { return m_CommandLine; }
    // The command line's object (null when there was none or it was not one).
    const Json::Value& commandLineValue() const { return m_CommandLineValue; }

    // Objects merge member by member at every depth; any other incoming value
    // but null replaces the target whole; null changes nothing.
    static void merge(Json::Value& target, const Json::Value& incoming);
    // JSON as the configuration files are read (readJsonText): comments
    // allowed, one leading UTF-8 byte-order mark skipped, nesting limited,
    // nothing after the value. False with the reader's messages.
    static bool parse(const char* begin, const char* end, Json::Value& out, std::string& errors);
    // The data as indented text (for the log); secret settings show as
    // "(set)" at any depth.
    static std::string styled(const Json::Value& value);
    // Whether a setting's value is a secret that no log or screen shows.
    static bool isSecretSetting(const std::string& key);
    // A copy with every secret setting's value replaced by "(set)".
    static Json::Value withoutSecrets(const Json::Value& value);

    // What was said on stderr (and in the log) about the configuration:
    // secrets on the command line, secret files others can read, secret
    // files that cannot be read. Each once per run.
    const std::vector<std::string>& warnings() const { return m_Warnings; }

protected:
    Json::Value m_DeviceData;

private:
    // Finds the first file with the extension in the folder and parses it
    // into `value`. Returns the file's path (empty when there is none).
    CPath readConfigFile(const CPath& folder, const char* extension, Json::Value& value, CString* text,
                         const char* who);

    // Secret settings from their files and the environment (SecretSettings.h).
    void resolveSecrets();
    void warn(const std::string& text);

    CPath m_DevicePath;
    // The folder of the device file, as the system names it.
    std::string m_Folder;
    std::vector<std::string> m_Warnings;
    CString m_DeviceFileText;
    CString m_CommandLine;
    Json::Value m_CommandLineValue;
    Json::Value m_DeviceFileValue;
    Json::Value m_DeviceDb;
};

}  // namespace zozodi
