/*
 * Tests the developer properties file. parseDeveloperProps parses raw text, readDeveloperProps
 * reads a file from the program folder into the shared developerOptions, and the apply functions
 * push those options to the platform log and the font engine. The table test starts each case from
 * default DeveloperOptions, lets the case's lambda set only the fields it expects to change, and
 * compares every field at once through a std::tie tuple. The file tests point the program folder
 * at a temporary directory with AppDirectoryGuard, then capture stderr or log lines to check what
 * is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fifo.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/framework/DeveloperProps.h"

namespace {

using zozodi::DeveloperOptions;
using zozodi::parseDeveloperProps;

// Ties references to each option so two DeveloperOptions compare field by field with tuple ==; a
// field not listed here goes unchecked.
auto fields(const DeveloperOptions& o) {
    return std::tie(o.m_bGuidanceDebugMode, o.m_bMapRenderStats, o.m_bNmeaLogging, o.m_bGpxLogging, o.m_bLogging,
                    o.m_bSystemLog, o.m_bDebuggerLog, o.m_bFileLog, o.m_bConsoleLog, o.m_bLogMemoryStats,
                    o.m_bProcessControl, o.m_nLogFlushPeriod, o.m_nLogMemoryStatsUpdatePeriod, o.m_FontFile,
                    o.m_SettingsAutosavePeriod, o.m_TrackUploadPeriod, o.m_bStartupWizard);
}

TEST(DeveloperProps, FilesAndSwitches) {
    // Each case: the file's text, whether it is accepted, and the switches
    // expected afterwards (starting from the defaults).
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        // nullptr for rejected text: the parsed options must then equal untouched defaults.
        void (*expect)(DeveloperOptions&);
    } cases[] = {
        {"one switch", R"({"Usage": "Developer props", "Enable NMEA logging": true})", true,
         [](DeveloperOptions& o) { o.m_bNmeaLogging = true; }},
        {"process control", R"({"Usage": "Developer props", "Enable process control": true})", true,
         [](DeveloperOptions& o) { o.m_bProcessControl = true; }},
        {"no start-up wizard", R"({"Usage": "Developer props", "Enable start-up wizard": false})", true,
         [](DeveloperOptions& o) { o.m_bStartupWizard = false; }},
        {"usage compared exactly", R"({"Usage": "developer props", "Enable NMEA logging": true})", false, nullptr},
        {"no usage", R"({"Enable NMEA logging": true})", false, nullptr},
        {"usage not a string", R"({"Usage": 1, "Enable NMEA logging": true})", false, nullptr},
        {"not an object", R"(["Developer props"])", false, nullptr},
        {"not JSON", "Usage = Developer props", false, nullptr},
        {"empty", "", false, nullptr},
        {"number for a boolean, boolean for a number",
         R"({"Usage": "Developer props", "Enable logging": 1, "Log flush period": true, "Enable GPX logging": true})",
         true,
         [](DeveloperOptions& o) {
             // The number 1 is not taken for "Enable logging", but true is taken as the integer 1
             // for the flush period.
             o.m_nLogFlushPeriod = 1;
             o.m_bGpxLogging = true;
         }},
        {"wrong types skipped, others taken",
         R"({"Usage": "Developer props", "Enable file log": "no", "Log flush period": 2.5,
             "Log memory stats update period": "10", "Enable console log": false, "Unknown key": [1, 2]})",
         true, [](DeveloperOptions& o) { o.m_bConsoleLog = false; }},
        {"integers keep their low 32 bits",
         R"({"Usage": "Developer props", "Log flush period": 4294967297, "Log memory stats update period": -20})",
         true,
         [](DeveloperOptions& o) {
             // 4294967297 is 2^32 + 1, whose low 32 bits give 1; -20 fits unchanged.
             o.m_nLogFlushPeriod = 1;
             o.m_nLogMemoryStatsUpdatePeriod = -20;
         }},
        {"byte-order mark and comments",
         "\xEF\xBB\xBF// developer device\n{\n  \"Usage\": \"Developer props\", /* on */ \"Enable logging\": true,\n"
         "  \"Enable guidance debug mode\": true, \"Display map render stats\": true\n}\n",
         true,
         [](DeveloperOptions& o) {
             // The byte-order mark and both comment styles are skipped before the object is read.
             o.m_bLogging = true;
             o.m_bGuidanceDebugMode = true;
             o.m_bMapRenderStats = true;
         }},
        {"font file, autosave and track upload periods",
         R"({"Usage": "Developer props", "Font file": "/opt/fonts/Road.ttf", "Settings autosave period": 0.25,
             "Track upload period": 0.5})",
         true,
         [](DeveloperOptions& o) {
             // Both periods are fractional; the next two cases show 0 and 1e9 rejected and left at
             // defaults.
             o.m_FontFile = "/opt/fonts/Road.ttf";
             o.m_SettingsAutosavePeriod = 0.25;
             o.m_TrackUploadPeriod = 0.5;
         }},
        {"font file not a string, periods out of range",
         R"({"Usage": "Developer props", "Font file": 1, "Settings autosave period": 0, "Track upload period": 0})",
         true, [](DeveloperOptions&) {}},
        {"periods beyond a day or not numbers",
         R"({"Usage": "Developer props", "Settings autosave period": 1e9, "Track upload period": "1"})", true,
         [](DeveloperOptions&) {}},
        {"text ends at a zero byte", std::string(R"({"Usage": "Developer props"})") + '\0' + "garbage", true,
         [](DeveloperOptions&) {}},
        {"text after the object", R"({"Usage": "Developer props", "Enable logging": true} x)", false,
         [](DeveloperOptions&) {}},
        {"nested 64 deep", R"({"Usage": "Developer props", "Enable logging": true, "x": )" + std::string(63, '[') +
                               std::string(63, ']') + "}",
         true, [](DeveloperOptions& o) { o.m_bLogging = true; }},
        {"nested 65 deep", R"({"Usage": "Developer props", "Enable logging": true, "x": )" + std::string(64, '[') +
                               std::string(64, ']') + "}",
         false, [](DeveloperOptions&) {}},
        {"nested 100000 deep", R"({"Usage": "Developer props", "x": )" + std::string(100000, '['), false,
         [](DeveloperOptions&) {}},
    };
    // Rejected cases are compared too, so a rejected file must leave every field at its default.
    for (const Case& c : cases) {
        DeveloperOptions got, want;
        // The zero-byte case is accepted because the text ends there, unlike "x" after the object.
        // The 64-deep case is the outer object plus 63 arrays; one more array exceeds the limit.
        EXPECT_EQ(parseDeveloperProps(c.text, got), c.accepted) << c.name;
        if (c.expect) c.expect(want);
        EXPECT_TRUE(fields(got) == fields(want)) << c.name;
    }
}

TEST(DeveloperProps, ReadFromTheProgramFolderAndDriveTheLog) {
    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir(dir.str());
    // With no file in the fresh folder, reading fails and file logging stays on by default.
    EXPECT_FALSE(zozodi::readDeveloperProps("developer.props"));
    EXPECT_TRUE(zozodi::developerOptions().m_bFileLog);

    dir.write("developer.props", "\xEF\xBB\xBF{\"Usage\": \"Developer props\", \"Enable logging\": true,"
                                 " \"Enable console log\": false, \"Log flush period\": 100}");
    ASSERT_TRUE(zozodi::readDeveloperProps("developer.props"));
    const DeveloperOptions& options = zozodi::developerOptions();
    EXPECT_TRUE(options.m_bLogging);
    EXPECT_FALSE(options.m_bConsoleLog);

    // A rejected file later changes nothing.
    dir.write("other.props", R"({"Usage": "Developer props!", "Enable logging": false})");
    // "Developer props!" differs from the required usage string, so the file is rejected and
    // m_bLogging keeps the value read before.
    EXPECT_FALSE(zozodi::readDeveloperProps("other.props"));
    EXPECT_TRUE(options.m_bLogging);
    // One that is not readable JSON is named on stderr, and changes nothing either.
    dir.write("deep.props", R"({"Usage": "Developer props", "Enable logging": false, "x": )" + std::string(100000, '['));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zozodi::readDeveloperProps("deep.props"));
    const std::string said = testing::internal::GetCapturedStderr();
    // The message names the full path inside the program folder and the parser's reason, here the
    // depth limit.
    EXPECT_NE(said.find("zozodi: " + (dir.path() / "deep.props").string() +
                        " is not readable JSON, ignored: nested deeper than 64 levels"),
              std::string::npos)
        << said;
    EXPECT_TRUE(options.m_bLogging);

    // The previous log options are restored after reading the new ones, so this test leaves the
    // process log as it found it.
    platform::Log_options before = platform::log_options();
    zozodi::applyDeveloperLogOptions(options);
    platform::log_printf("DeveloperProps test line");
    platform::flush_log();
    platform::Log_options now = platform::log_options();
    platform::configure_log(before);
    EXPECT_TRUE(now.enabled);
    EXPECT_FALSE(now.console);
    EXPECT_EQ(now.flush_period_ms, 100u);
    // The log file is placed in the program folder under developer_log_file and exists after the
    // flush.
    EXPECT_EQ(now.file_path, (dir.path() / zozodi::developer_log_file).string());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / zozodi::developer_log_file));
}

// "Font file" reaches the font engine; a file that is no usable font is
// said once and DejaVu Sans draws instead of nothing. A FIFO never holds
// the start.
TEST(DeveloperProps, FontFileFallsBackToDejaVuSans) {
    // Each case checks whether applyDeveloperFontOption accepts the option, which font file the
    // engine ends up with, and how many log lines it wrote.
    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir(dir.str());
    dir.write("fonts/not-a-font.ttf", "plain text, no font");
    const std::filesystem::path fifo = dir.path() / "fifo.ttf";
    ASSERT_TRUE(navtest::make_fifo(fifo));
    const std::string dejavu = zozodi::CFontEngine::kDefaultFontFile;
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    struct Case {
        std::string option;
        bool taken;
        std::string used;
    } cases[] = {
        {"", true, dejavu},
        {mono, true, mono},
        {(dir.path() / "missing.ttf").string(), false, dejavu},
        {(dir.path() / "fonts" / "not-a-font.ttf").string(), false, dejavu},
        {"fonts\\not-a-font.ttf", false, dejavu},  // a device path, in the program folder
        {dir.str(), false, dejavu},                   // a folder
        {fifo.string(), false, dejavu},               // never waited on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Preset to another path before each case, so the check below shows what the apply call
        // itself set.
        zozodi::CFontEngine::setFontFile(zozodi::CString("/elsewhere.ttf"));
        DeveloperOptions options;
        options.m_FontFile = c.option;
        navtest::LogCapture log;
        // Starts at the opposite of the expected answer, so the check fails if the call never
        // assigns it.
        bool taken = !c.taken;
        // Opening a FIFO for reading blocks until a writer appears; this checks the call returns
        // without doing so.
        EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] { taken = zozodi::applyDeveloperFontOption(options); }));
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(zozodi::CFontEngine::getFontFile().str(), c.used);
        const std::vector<std::string> lines = log.lines();
        // An accepted font writes nothing; each rejected one writes exactly one line naming the
        // option and the DejaVu fallback.
        if (c.taken) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("Font file "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("texts are drawn with " + dejavu), std::string::npos) << lines[0];
        }
    }
    // Resets the engine's font file after the loop so later tests do not inherit the last case's
    // setting.
    zozodi::CFontEngine::setFontFile(zozodi::CString());
}

}  // namespace
