#include "zozodi/device/CDeviceConfig.h"

#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>

#include "platform/log.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/CFileWinCE.h"
#include "zozodi/base/NSAssertion.h"

namespace zozodi {
namespace {

CDeviceConfig* s_Instance = nullptr;

// Parses JSON text (comments allowed, collected nowhere); the reader's
// messages in `errors` on failure.
bool parseJson(const char* begin, const char* end, Json::Value& value, std::string& errors) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(begin, end, &value, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
        return false;
    }
}

}  // namespace

CDeviceConfig::CDeviceConfig() { s_Instance = this; }

CDeviceConfig::~CDeviceConfig() {
    if (s_Instance == this) s_Instance = nullptr;
}

CDeviceConfig& CDeviceConfig::getInstance() {
    if (!s_Instance) nsAssertionFailed("s_Instance", "", __FILE__, __LINE__, nullptr);
    return *s_Instance;
}

void CDeviceConfig::merge(Json::Value& target, const Json::Value& incoming) {
    if (incoming.isNull()) return;
    if (!incoming.isObject()) {
        target = incoming;
        return;
    }
    if (!target.isObject()) target = Json::Value(Json::objectValue);
    for (auto it = incoming.begin(); it != incoming.end(); ++it) {
        const std::string name = it.name();
        merge(target[name], *it);
    }
}

void CDeviceConfig::load(const CPath& folder) {
    m_DevicePath = folder;
    m_DeviceFile = Json::Value();
    m_DeviceData = Json::Value();
    CDirIterator it(folder, "device", true, 0);
    if (!it.valid() || it.entrySize() == 0) return;
    m_DevicePath = it.entryPath();
    std::unique_ptr<CFileWinCE> file = CFileWinCE::create(m_DevicePath, 1);
    if (!file->isOpen()) return;
    const int64_t size = file->size();
    if (size <= 0) return;
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    const int64_t got = file->read(text.data(), static_cast<size_t>(size));
    if (got < 0) return;
    const char* begin = text.data();
    const char* end = text.data() + got;
    if (got >= 3 && static_cast<unsigned char>(begin[0]) == 0xEF && static_cast<unsigned char>(begin[1]) == 0xBB &&
        static_cast<unsigned char>(begin[2]) == 0xBF)
        begin += 3;
    std::string errors;
    if (!parseJson(begin, end, m_DeviceFile, errors)) {
        m_DeviceFile = Json::Value();
        platform::log_printf("CDeviceConfig::load(): error parsing %s: %s", m_DevicePath.c_str(), errors.c_str());
    }
    m_DeviceData = m_DeviceFile;
}

void CDeviceConfig::init(const CPath& folder, const CString& commandLine) {
    load(folder);
    if (commandLine.empty()) return;
    // Only its size: the command line may carry the server's token.
    platform::log_printf("CDeviceConfig::init(): parsing command line (%zu bytes)", commandLine.view().size());
    Json::Value parsed;
    std::string errors;
    if (!parseJson(commandLine.c_str(), commandLine.endPtr(), parsed, errors) || !parsed.isObject()) {
        platform::log_printf("CDeviceConfig::init(): command line is not a JSON object, ignored");
        return;
    }
    platform::log_printf("CDeviceConfig::init(): success");
    merge(m_DeviceData, parsed);
}

}  // namespace zozodi
