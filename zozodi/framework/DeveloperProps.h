#pragma once
// The developer options: "developer.props" in the program folder switches
// on diagnostics (guidance debugging, render statistics, NMEA and GPX logs)
// and sets up the logging facility. Read once at start-up, before any other
// thread exists; read without a lock afterwards. Without the file, or with
// a file that is not accepted, every switch keeps its default.
#include <cstdint>
#include <string>
#include <string_view>

namespace zozodi {

struct DeveloperOptions {
    bool m_bGuidanceDebugMode = false;   // "Enable guidance debug mode"
    bool m_bMapRenderStats = false;      // "Display map render stats"
    bool m_bNmeaLogging = false;         // "Enable NMEA logging"
    bool m_bGpxLogging = false;          // "Enable GPX logging"
    bool m_bLogging = false;             // "Enable logging": master switch
    bool m_bSystemLog = false;           // "Enable system log"
    bool m_bDebuggerLog = false;         // "Enable debugger log"
    bool m_bFileLog = true;              // "Enable file log"
    bool m_bConsoleLog = true;           // "Enable console log"
    bool m_bLogMemoryStats = true;       // "Enable log memory stats"
    // "Enable process control": lets the device profile close the device's
    // shell and other programs (SIGTERM, same user only); off, it only logs.
    bool m_bProcessControl = false;
    int32_t m_nLogFlushPeriod = 2500;    // "Log flush period", ms
    int32_t m_nLogMemoryStatsUpdatePeriod = 1000;  // "Log memory stats update period", ms
    // "Font file": the one font every text is drawn with; empty: DejaVu Sans.
    // A path starting with '/' is a Linux path, any other a device path.
    std::string m_FontFile;
    // "Settings autosave period", seconds: how often changed settings are
    // saved while the program runs (tests shorten it).
    double m_SettingsAutosavePeriod = 120.0;
    // "Track upload period", seconds: how often the track upload posts its
    // packet (a minute; tests shorten it).
    double m_TrackUploadPeriod = 60.0;
    // "Enable start-up wizard": off, a start in a window shows no wizard
    // page either (a headless start never does: nobody could answer it).
    bool m_bStartupWizard = true;
};

// The process-wide switches.
const DeveloperOptions& developerOptions();

// Reads `name` in the program folder into the process-wide switches; true
// when the file was read and accepted. A missing or unreadable file is
// silent; a file that is not readable JSON is named on stderr and in the log.
bool readDeveloperProps(const char* name);

// The same for a file's bytes (an optional byte-order mark, JSON with
// comments). Keys of the wrong type are skipped; the others still count.
// When the bytes are not readable JSON, the reader's message goes to *error.
bool parseDeveloperProps(std::string_view bytes, DeveloperOptions& options, std::string* error = nullptr);

// The log file written when "Enable file log" is on, in the program folder.
constexpr const char* developer_log_file = "zozodi.log";

// Hands the logging switches to the logging call: the master switch, the
// console (stderr), the file and its flush period. The system and debugger
// logs have no writer here.
void applyDeveloperLogOptions(const DeveloperOptions& options);

// Hands "Font file" to the font engine. A file that cannot be opened as a
// scalable font is logged in one line and DejaVu Sans is used instead;
// false then.
bool applyDeveloperFontOption(const DeveloperOptions& options);

}  // namespace zozodi
