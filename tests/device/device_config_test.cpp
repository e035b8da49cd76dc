/*
 * Exercises CDeviceConfig: its static merge rules, and how init reads the device file in a folder
 * and merges the command-line JSON over it. It also covers how damaged or too deeply nested files
 * are skipped with a stderr message. Secret settings are filled from token files or the
 * environment, masked as "(set)" in logs, and warned about when other users can read them. Each
 * test builds a TempDir and a local CDeviceConfig, which is what getInstance returns while it
 * lives. Cases where reading could hang run in child processes under an alarm.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/child_checks.h"
#include "support/fifo.h"
#include "support/json_text.h"
#include "support/log_capture.h"
#include "support/slowness.h"
#include "support/temp_dir.h"
#include "zozodi/base/NSAssertion.h"
#include "zozodi/device/CDeviceConfig.h"

using zozodi::CDeviceConfig;

namespace {

using navtest::parse_json;

// Turns the temporary folder's path into the device path form and wraps it in the CPath that init
// takes.
zozodi::CPath deviceFolder(const navtest::TempDir& dir) {
    return zozodi::CPath(platform::to_device_path(dir.str()).c_str());
}

// Objects merge member by member. Any other incoming value replaces the target's, except null,
// which leaves it. A null target takes the incoming object whole.
TEST(DeviceConfigTest, MergesObjectsMemberByMemberAndReplacesEverythingElse) {
    const struct {
        const char* target;
        const char* incoming;
        const char* merged;
    } cases[] = {
        {R"({"A":{"x":1,"y":2}})", R"({"A":{"y":3}})", R"({"A":{"x":1,"y":3}})"},
        {R"({"A":{"x":1,"y":2}})", R"({"A":[1]})", R"({"A":[1]})"},
        {R"({"A":{"x":1,"y":2}})", R"({"A":null})", R"({"A":{"x":1,"y":2}})"},
        {R"({"A":[1,2]})", R"({"A":{"k":true}})", R"({"A":{"k":true}})"},
        {R"({"server":"127.0.0.1"})", R"({"server":":8080","B":"b"})", R"({"server":":8080","B":"b"})"},
        {"null", R"({"A":{"B":{"C":1}}})", R"({"A":{"B":{"C":1}}})"},
    };
    for (const auto& c : cases) {
        Json::Value target = parse_json(c.target);
        CDeviceConfig::merge(target, parse_json(c.incoming));
        EXPECT_EQ(target, parse_json(c.merged)) << c.target << " + " << c.incoming;
    }
}

TEST(DeviceConfigTest, ReadsTheDeviceFileAndTheCommandLine) {
    navtest::TempDir dir;
    dir.write("readme.txt", "{}");
    // The file starts with a UTF-8 byte order mark and a line comment, and its upper-case
    // extension still matches.
    dir.write("Unit.DEVICE", "\xEF\xBB\xBF// the test unit\n{\"server\": \"127.0.0.1\", \"Audio\": {\"PostMsg\": 1}}");
    CDeviceConfig config;
    // Constructing a config makes it the one getInstance returns.
    EXPECT_EQ(&CDeviceConfig::getInstance(), &config);
    // The command line replaces "server" and merges into "Audio", keeping PostMsg and adding
    // Extra.
    config.init(deviceFolder(dir), R"({"server": ":0", "Audio": {"Extra": true}})");
    EXPECT_EQ(config.deviceData(), parse_json(R"({"server":":0","Audio":{"PostMsg":1,"Extra":true}})"));

    // Text that is not a JSON object leaves the device file's data.
    for (const char* commandLine : {"--server 1", "42", "[1]", ""}) {
        // Each init starts again from the device file, so a refused command line leaves no trace
        // of the one given before it.
        config.init(deviceFolder(dir), commandLine);
        EXPECT_EQ(config.deviceData(), parse_json(R"({"server":"127.0.0.1","Audio":{"PostMsg":1}})")) << commandLine;
    }
}

// Missing, empty or damaged device files leave only the command-line object as the data.
TEST(DeviceConfigTest, MissingEmptyOrDamagedDeviceFiles) {
    navtest::TempDir none;
    navtest::TempDir empty;
    empty.write("a.device", "");
    navtest::TempDir damaged;
    damaged.write("a.device", "{\"server\": ");
    for (const navtest::TempDir* dir : {&none, &empty, &damaged}) {
        CDeviceConfig config;
        config.init(deviceFolder(*dir), R"({"server":"localhost:1"})");
        EXPECT_EQ(config.deviceData(), parse_json(R"({"server":"localhost:1"})")) << dir->str();
    }
}

// A device file nested beyond the reader's limit, or with text after its
// object, counts as unreadable: named on stderr, and the program goes on
// without it. The command line is read by the same rules.
TEST(DeviceConfigTest, DeviceFilesNestedTooDeeplyAreIgnoredWithAMessage) {
    // nested(d) nests d levels: the outer object plus d - 1 arrays. So 64 is the deepest file
    // still read and 65 the first refused.
    auto nested = [](size_t depth) {
        return "{\"server\": \"127.0.0.1\", \"x\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    const struct {
        const char* name;
        std::string file;
        bool read;
    } cases[] = {
        {"63 levels", nested(63), true},
        {"64 levels", nested(64), true},
        {"65 levels", nested(65), false},
        {"100000 levels", nested(100000), false},
        {"text after the object", "{\"server\": \"127.0.0.1\"} {\"server\": \"x\"}", false},
    };
    for (const auto& c : cases) {
        navtest::TempDir dir;
        // write returns the file's path, which must appear verbatim in the stderr message.
        const auto path = dir.write("unit.device", c.file);
        CDeviceConfig config;
        testing::internal::CaptureStderr();
        config.init(deviceFolder(dir), "");
        const std::string said = testing::internal::GetCapturedStderr();
        // "server" equals the file's value only when the file was read, since the command line is
        // empty.
        EXPECT_EQ(config.value("server") == "127.0.0.1", c.read) << c.name;
        EXPECT_EQ(said.find("zozodi: " + path.string() + " is not readable JSON, ignored") != std::string::npos,
                  !c.read)
            << c.name << ": " << said;
    }
    navtest::TempDir dir;
    CDeviceConfig config;
    // A command line of 100000 open brackets is refused as well, and with no device file the data
    // stays null.
    config.init(deviceFolder(dir), std::string(100000, '[').c_str());
    EXPECT_TRUE(config.deviceData().isNull());
}

// The remote control's token never reaches the log: the device data is
// logged with "(set)" in its place, at any depth.
TEST(DeviceConfigTest, SecretSettingsAreLoggedAsSet) {
    // The token is placed in the device file, in a devicedb variant at two depths (one inside an
    // array), and on the command line, each with its own marker.
    navtest::TempDir dir;
    dir.write("unit.device", R"({"server": ":5588", "server token": "TOPSECRET-1"})");
    dir.write("units.devicedb",
              R"({"Devices": {"D": {"V": {"server token": "TOPSECRET-2", "Nested": [{"server token": "TOPSECRET-3"}]}}}})");
    navtest::LogCapture log;
    CDeviceConfig config;
    config.init(deviceFolder(dir), R"({"server token": "TOPSECRET-4"})");
    // apply merges the D/V entry, so its nested tokens also pass through the data that is logged.
    config.apply("D", "V");
    EXPECT_EQ(config.value("server token"), "TOPSECRET-4");  // the data itself is whole; the command line wins
    bool shown = false;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("TOPSECRET"), std::string::npos) << line;
        // At least one log line must show the masked member, which proves the data was logged and
        // not simply left out.
        shown = shown || line.find("\"server token\" : \"(set)\"") != std::string::npos;
    }
    EXPECT_TRUE(shown);
    const Json::Value given = navtest::parse_json("{\"a\": [{\"server token\": 5}], \"server\": \"x\"}");
    const Json::Value shownAs = navtest::parse_json("{\"a\": [{\"server token\": \"(set)\"}], \"server\": \"x\"}");
    // withoutSecrets masks a secret member whatever its type, here the number 5 inside an array,
    // and leaves other members as they are.
    EXPECT_EQ(CDeviceConfig::withoutSecrets(given), shownAs);
}

// Sets an environment variable for one scope (unset when it was unset).
class ScopedEnvironment {
public:
    // Records whether the variable existed and its old text, then sets it, or unsets it for a null
    // value.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name) {
        const char* old = std::getenv(name);
        if (old) m_Old = old;
        m_Had = old != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts the old value back, or removes the variable if it did not exist before.
    ~ScopedEnvironment() {
        if (m_Had)
            ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            ::unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    // True when the variable existed on construction; an empty value still counts as existing.
    bool m_Had = false;
};

// True when any collected warning contains part as a substring, so tests can match fragments of
// longer messages.
bool warned(const CDeviceConfig& config, const std::string& part) {
    for (const std::string& line : config.warnings())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Secrets come from a file or the environment instead of the command line
// or a device file other users can read; each risky place draws a warning.
TEST(DeviceConfigTest, SecretsFromFilesAndTheEnvironmentWithWarnings) {
    // Each entry in warnings must appear in some warning; an empty list requires that there are no
    // warnings at all.
    struct Case {
        const char* name;
        const char* deviceFile;    // null: none
        mode_t deviceMode;
        const char* tokenFile;     // written as "token.txt" when not null
        mode_t tokenMode;
        const char* environment;   // ZOZODI_SERVER_TOKEN; null: unset
        const char* commandLine;
        const char* token;         // "server token" afterwards; null: absent
        std::vector<std::string> warnings;
    };
    // The cases show the order of precedence: environment, then token file, then plain value. A
    // trailing LF or CR LF is trimmed from the file. Warnings are expected for files other users
    // can read, for missing or empty token files, and for each secret given on the command line.
    const std::vector<Case> cases = {
        {"from a private file", R"({"server token file": "token.txt"})", 0600, "s3cret\n", 0600, nullptr, "", "s3cret", {}},
        {"a file with CR LF", R"({"server token file": "token.txt"})", 0600, "s3cret\r\n", 0600, nullptr, "", "s3cret", {}},
        {"from the environment", R"({"server": ":0"})", 0644, nullptr, 0, "envtoken", "", "envtoken", {}},
        {"the environment wins over the file", R"({"server token file": "token.txt"})", 0600, "s3cret", 0600,
         "envtoken", "", "envtoken", {}},
        {"the file wins over the value", R"({"server token": "plain", "server token file": "token.txt"})", 0600,
         "s3cret", 0600, nullptr, "", "s3cret", {}},
        {"a token file others can read", R"({"server token file": "token.txt"})", 0600, "s3cret", 0644, nullptr, "",
         "s3cret", {"token.txt holds \"server token\" and other users can read it (mode 0644)"}},
        {"a token file that is missing", R"({"server token file": "token.txt"})", 0600, nullptr, 0, nullptr, "",
         nullptr, {"\"server token file\" names ", "token.txt, which cannot be read (No such file or directory)"}},
        {"an empty token file", R"({"server token file": "token.txt"})", 0600, "\n", 0600, nullptr, "", nullptr,
         {"which cannot be read (it is empty)"}},
        {"a device file others can read", R"({"server token": "plain"})", 0644, nullptr, 0, nullptr, "", "plain",
         {"unit.device holds \"server token\" and other users can read it (mode 0644); make it private"}},
        {"a private device file", R"({"server token": "plain"})", 0600, nullptr, 0, nullptr, "", "plain", {}},
        {"on the command line", nullptr, 0, nullptr, 0, nullptr, R"({"server token": "cmd", "Online credentials": "u:p"})",
         "cmd",
         {"\"server token\" on the command line can be read by every local user",
          "\"Online credentials\" on the command line can be read by every local user"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navtest::TempDir dir;
        // The file is written first and then given the case's mode, which the readability warnings
        // depend on.
        if (c.deviceFile) std::filesystem::permissions(dir.write("unit.device", c.deviceFile), std::filesystem::perms(c.deviceMode));
        if (c.tokenFile) std::filesystem::permissions(dir.write("token.txt", c.tokenFile), std::filesystem::perms(c.tokenMode));
        ScopedEnvironment environment("ZOZODI_SERVER_TOKEN", c.environment);
        // Online credentials are cleared from the environment so a value set outside the test
        // cannot change any case.
        ScopedEnvironment credentials("ZOZODI_ONLINE_CREDENTIALS", nullptr);
        navtest::LogCapture log;
        CDeviceConfig config;
        config.init(deviceFolder(dir), c.commandLine);
        if (c.token) {
            EXPECT_EQ(config.value("server token"), c.token);
        } else {
            EXPECT_TRUE(config.value("server token").isNull()) << config.value("server token").toStyledString();
        }
        for (const std::string& part : c.warnings) EXPECT_TRUE(warned(config, part)) << part;
        if (c.warnings.empty()) {
            EXPECT_TRUE(config.warnings().empty()) << config.warnings()[0];
        }
        // A later apply() builds the data again from the device file: the
        // secret is still filled, and nothing is said twice.
        const size_t said = config.warnings().size();
        config.apply("", "");
        // Skipped when the token came from the command line, the only case whose command line is
        // not empty.
        if (c.token && !c.commandLine[0]) {
            EXPECT_EQ(config.value("server token"), c.token);
        }
        EXPECT_EQ(config.warnings().size(), said);
        for (const std::string& line : log.lines()) {
            // Neither the file's token nor the environment's token may appear in any log line,
            // before or after apply.
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            EXPECT_EQ(line.find("envtoken"), std::string::npos) << line;
        }
    }
}

// A secret file setting that names no regular file: a folder (which ended
// the start with an uncaught exception), a FIFO without a writer (which held
// it), an endless device (which filled the memory) or a file beyond the
// limit. Each is refused at once with its reason, and the start goes on.
// Every case runs in a child process that an alarm ends should it hang.
TEST(DeviceConfigTest, SecretFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    navtest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_TRUE(navtest::make_fifo(dir.path() / "fifo"));
    // The link points at its own name, so resolving it loops.
    std::filesystem::create_symlink("loop", dir.path() / "loop");
    // One byte over 64 KiB, just past the size limit.
    dir.write("big.txt", std::string(64 * 1024 + 1, 'x'));
    const struct {
        const char* key;
        const char* file;
        const char* reason;
    } cases[] = {
        {"server token", "folder", "Is a directory"},
        {"server token", "fifo", "not a regular file"},
        {"server token", "/dev/zero", "not a regular file"},
        {"Online credentials", "/dev/urandom", "not a regular file"},
        {"Online credentials", "loop", "Too many levels of symbolic links"},
        {"server token", "big.txt", "larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The setting is the secret's key with " file" appended, e.g. "server token file".
        const std::string setting = std::string(c.key) + " file";
        const std::string commandLine = "{\"" + setting + "\": \"" + c.file + "\"}";
        // The expected warning joins the file as given with its reason, e.g. "folder, which cannot
        // be read (Is a directory)".
        const std::string warning = std::string(c.file) + ", which cannot be read (" + c.reason + ")";
        // Each case runs in a child process; the alarm ends it if reading blocks. The test passes
        // only if the child exits with code 0 through checks.exit().
        EXPECT_EXIT(
            {
                ::alarm(unsigned(navtest::patient(std::chrono::seconds(10)).count()));
                navtest::ChildChecks checks;
                CDeviceConfig config;
                config.init(deviceFolder(dir), zozodi::CString::fromBytes(commandLine));
                checks.expect(config.value(c.key).isNull(), "no secret taken");
                checks.expect(warned(config, warning), "the warning: " + warning);
                checks.exit();
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(DeviceConfigTest, NoInstanceIsAnAssertionFailure) {
    { CDeviceConfig passing; }
    // The block above creates and destroys an instance, so this shows that destruction clears it,
    // not merely that none was made.
    EXPECT_THROW(CDeviceConfig::getInstance(), zozodi::NSAssertionFailedException);
}

}  // namespace
