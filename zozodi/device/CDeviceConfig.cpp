/*
 * Builds the device configuration as one JSON object and keeps the process-wide instance. init
 * reads the device database and the device file from a folder and merges a JSON command line over
 * them. apply later rebuilds the data from the device file, merges the chosen database entry and
 * then the command line, resolves secret settings and runs the virtual initMiscSettings. Getters
 * read the merged data through value() without changing it, and every logged copy has its secret
 * keys masked.
 */
#include "zozodi/device/CDeviceConfig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "platform/log.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/CFileWinCE.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/JsonReader.h"
#include "zozodi/base/NSAssertion.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/device/SecretSettings.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {

namespace {

// Set by each constructor, so the last object constructed is the instance; only that object's
// destructor clears it.
CDeviceConfig* s_Instance = nullptr;

// Configuration files are a few kilobytes; anything this large is not one,
// and reading it whole would only risk the memory.
constexpr uint64_t maxConfigFileSize = 16u << 20;

// A database that is not an object, or has no "Devices" member, gives a null value.
const Json::Value& devicesOf(const Json::Value& db) {
    return db.isObject() ? db["Devices"] : Json::Value::nullSingleton();
}

}  // namespace

CDeviceConfig::CDeviceConfig() { s_Instance = this; }

CDeviceConfig::~CDeviceConfig() {
    // A stale instance pointer would let a late caller use a dead object.
    if (s_Instance == this) s_Instance = nullptr;
}

// With no instance alive, an assertion failure is reported; hasInstance checks first without one.
CDeviceConfig& CDeviceConfig::getInstance() {
    if (!s_Instance) nsAssertionFailed("s_Instance", "", "CDeviceConfig.cpp", __LINE__, nullptr);
    return *s_Instance;
}

bool CDeviceConfig::hasInstance() { return s_Instance != nullptr; }

// ---------------------------------------------------------------- JSON

bool CDeviceConfig::parse(const char* begin, const char* end, Json::Value& out, std::string& errors) {
    // Errors are cleared first, so a success leaves them empty. The text need not end in a zero
    // byte, since its length is passed.
    errors.clear();
    return readJsonText(std::string_view(begin, size_t(end - begin)), out, &errors);
}

bool CDeviceConfig::isSecretSetting(const std::string& key) {
    // Every setting that holds a password, token or key goes here.
    static const char* const secrets[] = {"server token", "Online credentials"};
    // Matching is exact and case-sensitive, and withoutSecrets applies it at every depth.
    for (const char* secret : secrets)
        if (key == secret) return true;
    return false;
}

// Copies the value with each secret member replaced by "(set)", at any depth and inside arrays.
// For example {"a":{"server token":"x"}} becomes {"a":{"server token":"(set)"}}.
Json::Value CDeviceConfig::withoutSecrets(const Json::Value& value) {
    if (value.isArray()) {
        Json::Value copy(Json::arrayValue);
        for (const Json::Value& item : value) copy.append(withoutSecrets(item));
        return copy;
    }
    if (!value.isObject()) return value;
    Json::Value copy(Json::objectValue);
    for (const std::string& name : value.getMemberNames())
        copy[name] = isSecretSetting(name) ? Json::Value("(set)") : withoutSecrets(value[name]);
    return copy;
}

// Masks secrets before writing, with three-space indentation; the data itself keeps them.
std::string CDeviceConfig::styled(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    return Json::writeString(builder, withoutSecrets(value));
}

// Objects merge member by member, recursively. Any other incoming value, arrays included, replaces
// the target, and a null leaves it as it is. For example {"a":{"x":1},"b":2} merged with
// {"a":{"y":3},"b":[4]} gives {"a":{"x":1,"y":3},"b":[4]}.
void CDeviceConfig::merge(Json::Value& target, const Json::Value& incoming) {
    if (!incoming.isObject() && !incoming.isNull()) {
        target = incoming;
        return;
    }
    if (incoming.isNull()) return;
    // Merging an object into a number or string: the target becomes an object.
    if (!target.isObject()) target = Json::Value(Json::objectValue);
    for (const std::string& name : incoming.getMemberNames()) merge(target[name], incoming[name]);
}

// ---------------------------------------------------------------- files

CPath CDeviceConfig::readConfigFile(const CPath& folder, const char* extension, Json::Value& value, CString* text,
                                    const char* who) {
    // Only the first entry the iterator gives for that extension is read.
    CDirIterator it(folder, CString(extension), true, 0);
    // An empty path means no file was found. A found file always returns its path, even when it is
    // empty, too large, unreadable or not JSON; value is then left unchanged, or made null on a
    // parse error.
    if (!it.valid()) return CPath();
    CPath path(it.entryPath());
    const uint64_t listedSize = it.entrySize();
    it.close();
    if (listedSize == 0) return path;
    if (listedSize > maxConfigFileSize) {
        platform::log_printf("%s: %s is too large (%llu bytes), ignored", who, path.c_str(),
                             static_cast<unsigned long long>(listedSize));
        return path;
    }
    std::unique_ptr<CFileWinCE> file = CFileWinCE::create(path, file_read);
    if (!file || !file->isOpen()) return path;
    // The extra zero byte ends the text for CString(begin). When fewer bytes than listed arrive,
    // only those are parsed.
    std::vector<char> buffer(size_t(listedSize) + 1, '\0');
    const int64_t got = file->read(buffer.data(), size_t(listedSize));
    file->close();
    if (got < 0) return path;
    const char* begin = buffer.data();
    const char* end = begin + got;
    std::string errors;
    if (!parse(begin, end, value, errors)) {
        value = Json::Value();
        // The program goes on as without the file; the user must learn why.
        platform::log_printf("%s: error parsing %s: %s", who, path.c_str(), errors.c_str());
        std::fprintf(stderr, "zozodi: %s is not readable JSON, ignored: %s\n", native_path(path).c_str(),
                     errors.c_str());
    }
    // The raw text is returned even when parsing failed, up to its first zero byte.
    if (text) *text = CString(begin);
    return path;
}

// Reads the device file into both its parsed value and its text, checks each secret key stored in
// it, and restarts the working data from that value.
void CDeviceConfig::load(const CPath& folder) {
    // A file gone since the last load leaves nothing of it behind.
    m_DeviceFileValue = Json::Value();
    m_DeviceFileText = CString();
    CPath path = readConfigFile(folder, "device", m_DeviceFileValue, &m_DeviceFileText, "CDeviceConfig::load()");
    // The earlier path stays when no file is found.
    if (!path.empty()) m_DevicePath = path;
    m_Folder = native_path(folder);
    std::vector<std::string> warnings;
    if (!path.empty() && m_DeviceFileValue.isObject()) {
        for (const SecretSetting& secret : secret_settings())
            if (m_DeviceFileValue.isMember(secret.key)) warn_readable_secret_file(native_path(path), secret.key, warnings);
    }
    for (const std::string& text : warnings) warn(text);
    m_DeviceData = m_DeviceFileValue;
    resolveSecrets();
}

void CDeviceConfig::resolveSecrets() {
    std::vector<std::string> warnings;
    resolve_secret_settings(m_DeviceData, m_Folder, warnings);
    for (const std::string& text : warnings) warn(text);
}

void CDeviceConfig::warn(const std::string& text) {
    // Once per run: the data is built again by every apply().
    for (const std::string& given : m_Warnings)
        if (given == text) return;
    // Each distinct text goes once to both the log and standard error.
    m_Warnings.push_back(text);
    platform::log_printf("CDeviceConfig: warning: %s", text.c_str());
    std::fprintf(stderr, "zozodi: warning: %s\n", text.c_str());
}

void CDeviceConfig::loadDeviceDb(const CPath& folder) {
    m_DeviceDb = Json::Value();
    readConfigFile(folder, "devicedb", m_DeviceDb, nullptr, "CDeviceConfig::loadDeviceDb()");
}

// The database is read before the device file. A command line that is empty, not JSON or not an
// object leaves the data as the file gave it.
void CDeviceConfig::init(const CPath& folder, const CString& commandLine) {
    // Falls back to the folder only until a device file path is known.
    if (m_DevicePath.empty()) m_DevicePath = folder;
    loadDeviceDb(folder);
    load(folder);
    m_CommandLineValue = Json::Value();
    if (commandLine.empty()) return;
    m_CommandLine = commandLine;
    // Its length only: the command line may carry the remote control's token.
    platform::log_printf("CDeviceConfig::init(): parsing command line (%zu bytes)", commandLine.view().size());
    Json::Value parsed;
    std::string errors;
    const char* text = commandLine.c_str();
    if (!parse(text, text + std::strlen(text), parsed, errors)) {
        platform::log_printf("CDeviceConfig::init(): the command line is not JSON, ignored: %s", errors.c_str());
        return;
    }
    // Only an object names keys; anything else would replace the whole data.
    if (!parsed.isObject()) {
        platform::log_printf("CDeviceConfig::init(): the command line is not a JSON object, ignored");
        return;
    }
    platform::log_printf("CDeviceConfig::init(): success");
    std::vector<std::string> warnings;
    warn_command_line_secrets(parsed, warnings);
    for (const std::string& text : warnings) warn(text);
    m_CommandLineValue = parsed;
    // Merged at once so callers before apply() already see it; apply() merges it again over the
    // rebuilt data.
    merge(m_DeviceData, m_CommandLineValue);
    resolveSecrets();
}

// ---------------------------------------------------------------- apply

void CDeviceConfig::apply(const CString& device, const CString& variant) {
    // Starts again from the device file's value, dropping the previous merges and resolved
    // secrets, so repeated apply() calls do not pile up.
    m_DeviceData = m_DeviceFileValue;
    platform::log_printf("CDeviceConfig::apply(%s, %s): device data:\n%s", device.c_str(), variant.c_str(),
                         styled(m_DeviceData).c_str());
    // The entry is Devices[device][variant]. When either name is empty or there is no such object,
    // the file's data is used alone.
    if (!device.empty() && !variant.empty()) {
        const Json::Value* entry = nullptr;
        const Json::Value& devices = devicesOf(m_DeviceDb);
        if (devices.isObject()) {
            const Json::Value& group = devices[device.str()];
            if (group.isObject()) entry = &group[variant.str()];
        }
        if (!entry || !entry->isObject()) {
            platform::log_printf("CDeviceConfig::apply(%s, %s): invalid devicedb entry", device.c_str(),
                                 variant.c_str());
        } else {
            platform::log_printf("CDeviceConfig::apply(%s, %s): merging with:\n%s", device.c_str(), variant.c_str(),
                                 styled(*entry).c_str());
            merge(m_DeviceData, *entry);
            platform::log_printf("CDeviceConfig::apply(%s, %s): result:\n%s", device.c_str(), variant.c_str(),
                                 styled(m_DeviceData).c_str());
        }
    }
    // The command line is this run's own choice: it goes over the device
    // file and the chosen device, for every consumer.
    if (m_CommandLineValue.isObject()) {
        merge(m_DeviceData, m_CommandLineValue);
        platform::log_printf("CDeviceConfig::apply(%s, %s): with the command line:\n%s", device.c_str(),
                             variant.c_str(), styled(m_DeviceData).c_str());
    }
    // Secrets are resolved after every merge, so values from the database or command line are
    // resolved too. initMiscSettings is virtual and runs the subclass's steps.
    resolveSecrets();
    initMiscSettings();
}

void CDeviceConfig::initMiscSettings() {
    applyLocationProvider();
    applyJamProtocolVersion();
    applyDayNightClock();
    platform::log_printf("CDeviceConfig::initMiscSettings() - Ok");
}

namespace {

// A value that is not an object, such as an unknown device, gives an empty list.
CDynArray<CString> memberNames(const Json::Value& object) {
    CDynArray<CString> names;
    if (!object.isObject()) return names;
    // jsoncpp keeps members in a map: the names come sorted.
    for (const std::string& name : object.getMemberNames()) names.pushBack(CString(name.c_str()));
    return names;
}

}  // namespace

const Json::Value& CDeviceConfig::value(const char* key) const {
    // Reading through the const operator never adds the member.
    const Json::Value& data = m_DeviceData;
    // When the data is not an object, for example before any load, every key reads as null.
    return data.isObject() ? data[key] : Json::Value::nullSingleton();
}

CDynArray<CString> CDeviceConfig::getDeviceNames() const { return memberNames(devicesOf(m_DeviceDb)); }

CDynArray<CString> CDeviceConfig::getVariantNames(const CString& device) const {
    const Json::Value& devices = devicesOf(m_DeviceDb);
    return memberNames(devices.isObject() ? devices[device.str()] : Json::Value::nullSingleton());
}

void CDeviceConfig::applyScreenSize(int width, int height) {
    CDeviceInfo& info = CDeviceInfo::instance();
    applyScreenSize(width, height, info.m_DpiX, info.m_DpiY);
}

// For 480 by 272 pixels and 4.3 inches: the squares sum to 304384, whose root is about 551.7,
// giving a density of about 128.3.
void CDeviceConfig::applyScreenSize(int width, int height, CDoubleField& dpiX, CDoubleField& dpiY) {
    const Json::Value& size = value("Screen Size");
    if (!size.isNumeric()) return;
    const double inches = size.asDouble();
    // A zero or negative diagonal has no density; the user's choice stays.
    if (!(inches > 0)) return;
    const float squares = float(width) * float(width) + float(height) * float(height);
    const float density = float(std::sqrt(double(squares)) / inches);
    // Both densities are overwritten only while either is still -1, so a value chosen by the user
    // stays.
    if (dpiX.get() != -1.0 && dpiY.get() != -1.0) return;
    dpiX.set(density);
    dpiY.set(density);
}

// The location service gets the whole merged data, not a single key.
void CDeviceConfig::applyLocationProvider() {
    DeviceServices& services = deviceServices();
    if (services.initLocation)
        services.initLocation(m_DeviceData);
    else
        platform::log_printf("CDeviceConfig::applyLocationProvider(): no location manager in this build");
}

void CDeviceConfig::applyJamProtocolVersion() {
    const Json::Value& version =
        value("Jam protocol version");
    // A value that is not a number, or lies outside the int range, is ignored.
    if (!version.isNumeric() || !version.isConvertibleTo(Json::intValue)) return;
    DeviceServices& services = deviceServices();
    if (services.setJamProtocolVersion)
        services.setJamProtocolVersion(version.asInt());
    else
        platform::log_printf("CDeviceConfig::applyJamProtocolVersion(%d): no traffic download in this build",
                             version.asInt());
}

void CDeviceConfig::applyDayNightClock() {
    const Json::Value& flag =
        value("UseLocalTimeForDayNightSwitch");
    // A missing or non-boolean key keeps the current setting.
    if (flag.isBool()) MainSettings::instance().m_UseLocalTimeForDayNightSwitch = flag.asBool();
}

}  // namespace zozodi
