/*
 * Reads an optional JSON file of developer switches from the application directory into one
 * process-wide options record. parseDeveloperProps overwrites only the keys present with a usable
 * type. readDeveloperProps parses into a copy and commits it whole. The apply functions then hand
 * the options to logging and to the font engine.
 */
#include "zozodi/framework/DeveloperProps.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "zozodi/base/CFileWinCE.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/base/JsonReader.h"

namespace zozodi {
namespace {

DeveloperOptions& switches() {
    static DeveloperOptions options;
    return options;
}

// A missing key or a value of another type leaves the switch unchanged.
void takeBool(const Json::Value& root, const char* key, bool& into) {
    const Json::Value& v = root[key];
    if (v.isBool()) into = v.asBool();
}

// An integer, unsigned or boolean value; a wide one keeps its low 32 bits.
void takeInt(const Json::Value& root, const char* key, int32_t& into) {
    const Json::Value& v = root[key];
    if (v.isBool()) {
        into = v.asBool() ? 1 : 0;
    } else if (v.type() == Json::intValue) {
        // The value goes through unsigned 64 bits, so a value that does not fit keeps its low 32
        // bits: 4294967297 becomes 1, and −1 stays −1. Real numbers such as 5.0 are ignored.
        into = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.asInt64())));
    } else if (v.type() == Json::uintValue) {
        into = static_cast<int32_t>(static_cast<uint32_t>(v.asUInt64()));
    }
}

}  // namespace

const DeveloperOptions& developerOptions() { return switches(); }

bool parseDeveloperProps(std::string_view bytes, DeveloperOptions& options, std::string* error) {
    // Drops the UTF-8 byte order mark if one is present.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // The text ends at the first zero byte, as it did in the zero-filled
    // read buffer.
    if (size_t nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);

    Json::Value root;
    std::string errors;
    if (!readJsonText(bytes, root, &errors)) {
        if (error) *error = errors;
        return false;
    }
    // Shape failures leave the error text untouched, so the caller logs nothing for them.
    if (!root.isObject()) return false;
    const Json::Value& usage = root["Usage"];
    if (!usage.isString() || usage.asString() != "Developer props") return false;

    takeBool(root, "Enable guidance debug mode", options.m_bGuidanceDebugMode);
    takeBool(root, "Display map render stats", options.m_bMapRenderStats);
    takeBool(root, "Enable NMEA logging", options.m_bNmeaLogging);
    takeBool(root, "Enable process control", options.m_bProcessControl);
    takeBool(root, "Enable GPX logging", options.m_bGpxLogging);
    takeBool(root, "Enable logging", options.m_bLogging);
    takeBool(root, "Enable file log", options.m_bFileLog);
    takeBool(root, "Enable system log", options.m_bSystemLog);
    takeBool(root, "Enable debugger log", options.m_bDebuggerLog);
    takeBool(root, "Enable console log", options.m_bConsoleLog);
    takeBool(root, "Enable log memory stats", options.m_bLogMemoryStats);
    takeBool(root, "Enable start-up wizard", options.m_bStartupWizard);
    takeInt(root, "Log flush period", options.m_nLogFlushPeriod);
    takeInt(root, "Log memory stats update period", options.m_nLogMemoryStatsUpdatePeriod);
    if (const Json::Value& font = root["Font file"]; font.isString()) options.m_FontFile = font.asString();
    // Only a period a timer can keep: from a millisecond to a day.
    if (const Json::Value& period = root["Settings autosave period"];
        period.isNumeric() && period.asDouble() >= 0.001 && period.asDouble() <= 86400.0)
        options.m_SettingsAutosavePeriod = period.asDouble();
    if (const Json::Value& period = root["Track upload period"];
        period.isNumeric() && period.asDouble() >= 0.001 && period.asDouble() <= 86400.0)
        options.m_TrackUploadPeriod = period.asDouble();
    return true;
}

bool readDeveloperProps(const char* name) {
    CPath path = getAppDirectory();
    path.append(CString(name));
    // Most programs run without one: nothing to say about it.
    if (!file_exists(path)) return false;
    std::unique_ptr<CFileWinCE> file = CFileWinCE::create(path, file_read);
    if (!file || !file->isOpen()) return false;
    int64_t size = file->size();
    // The size is capped at 64 MiB. A short read rejects the file.
    if (size < 0 || size > (64 << 20)) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0 && file->read(bytes.data(), bytes.size()) != size) return false;
    file->close();

    // All or nothing: a rejected file leaves every switch as it was.
    DeveloperOptions options = switches();
    std::string error;
    if (!parseDeveloperProps(std::string_view(bytes.data(), bytes.size()), options, &error)) {
        // The program goes on with the switches it has; the user must learn why.
        if (!error.empty()) {
            platform::log_printf("readDeveloperProps(): %s is not readable JSON, ignored: %s", path.c_str(),
                                 error.c_str());
            std::fprintf(stderr, "zozodi: %s is not readable JSON, ignored: %s\n", native_path(path).c_str(),
                         error.c_str());
        }
        return false;
    }
    switches() = options;
    return true;
}

// A log file path is given only when file logging is on. A flush period of zero or less is passed
// as 0, so −5 becomes 0.
void applyDeveloperLogOptions(const DeveloperOptions& options) {
    platform::Log_options log;
    log.enabled = options.m_bLogging;
    log.console = options.m_bConsoleLog;
    if (options.m_bFileLog) {
        CPath file = getAppDirectory();
        file.append(CString(developer_log_file));
        log.file_path = native_path(file);
    }
    log.flush_period_ms = options.m_nLogFlushPeriod > 0 ? static_cast<unsigned>(options.m_nLogFlushPeriod) : 0;
    platform::configure_log(log);
}

// Forwards the configured font file's bytes and returns whatever the font engine reports.
bool applyDeveloperFontOption(const DeveloperOptions& options) {
    return CFontEngine::useFontFile(CString::fromBytes(options.m_FontFile));
}

}  // namespace zozodi
