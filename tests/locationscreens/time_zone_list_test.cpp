// The time-zone list: "default.tzinfo" read from the program folder and
// turned into one entry per quarter-hour offset, west to east, with the
// single entry of the stored offset when the file is of no use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/locationscreens/TimeZoneList.h"

namespace locationtest {
namespace {

using namespace zozodi;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// The fixture's temporary folder is made the program folder for the fixture's life, so
// ReadTZListData reads the file written there; dir is declared first, so it exists before the
// guard and outlives it.
class TimeZoneListTest : public testing::Test {
public:
    // The entries for a file with these bytes (none written when null), in
    // English with Russian as the fallback.
    Entries entriesFor(const char* file, int32_t stored = 14400) {
        // The old file goes first, so a null case truly has no file rather than the last case's.
        std::filesystem::remove(dir.path() / "default.tzinfo");
        if (file) dir.write("default.tzinfo", file);
        Entries out;
        // Labels in en_US with ru_RU as fallback; stored is the offset in seconds behind the
        // fallback entry.
        for (const TimeZoneEntry& e : buildTimeZoneEntries(ReadTZListData(), CString("en_US"), CString("ru_RU"), stored))
            out.push_back({e.label.str(), e.offset});
        return out;
    }
    // Wraps the zones in an object with the usage member; only the default usage text, written
    // exactly, lets the zones be read.
    static std::string file(const std::string& zones, const std::string& usage = R"("Usage": "Timezone list",)") {
        return "{" + usage + R"("Time zones": {)" + zones + "}}";
    }

    navtest::TempDir dir;
    navtest::AppDirectoryGuard folder{dir.path().string()};
};

// The fallback for the default stored 14400 s.
const Entries kFallback = {{"UTC+4", 14400}};

TEST_F(TimeZoneListTest, TheFileAsTheUserMayWriteIt) {
    const std::string plain = file(R"("b": {"UTC offset": 1}, "a": {"UTC offset": -2})");
    // Offsets are hours in the file and seconds in the entries, sorted west to east: a at -2 h =
    // -7200 comes before b at 1 h = 3600, whatever the file's order.
    const Entries expected = {{"a", -7200}, {"b", 3600}};
    const struct {
        const char* name;
        std::string text;
        Entries entries;
    } cases[] = {
        {"plain", plain, expected},
        {"with a byte-order mark", "\xEF\xBB\xBF" + plain, expected},
        {"with comments", "// zones\n" + file(R"("b": {"UTC offset": 1}, /* west */ "a": {"UTC offset": -2})"),
         expected},
        {"usage in other letters", file(R"("a": {"UTC offset": 1})", R"("Usage": "Timezone List",)"), kFallback},
        {"usage lower case member", file(R"("a": {"UTC offset": 1})", R"("usage": "Timezone list",)"), kFallback},
        {"no usage", file(R"("a": {"UTC offset": 1})", ""), kFallback},
        {"not JSON", "{\"Usage\": ", kFallback},
        {"a root that is no object", "[1, 2]", kFallback},
        {"zones that are no object", R"({"Usage": "Timezone list", "Time zones": [1]})", kFallback},
        {"no zones", R"({"Usage": "Timezone list"})", kFallback},
        {"a string offset left out", file(R"("a": {"UTC offset": "3"}, "b": {"UTC offset": 2})"), {{"b", 7200}}},
        {"a zone that is no object", file(R"("a": 3, "b": {"UTC offset": 2})"), {{"b", 7200}}},
        {"no offset", file(R"("a": {"Localized names": {}})"), kFallback},
        {"an offset no integer holds", file(R"("a": {"UTC offset": 1e12}, "b": {"UTC offset": -1e300})"), kFallback},
        {"east to west in the file", file(R"("c": {"UTC offset": 9}, "b": {"UTC offset": 0}, "a": {"UTC offset": -9})"),
         {{"a", -32400}, {"b", 0}, {"c", 32400}}},
        {"one offset twice: the first key", file(R"("zulu": {"UTC offset": 1}, "alpha": {"UTC offset": 1.1})"),
         {{"alpha", 3600}}},
    };
    // Malformed files, a wrong usage, or zones that yield no entry all give kFallback; a bad zone
    // beside good ones is simply skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entriesFor(c.text.c_str()), c.entries);
    }
    EXPECT_EQ(entriesFor(nullptr), kFallback) << "no file";
}

TEST_F(TimeZoneListTest, OffsetsAreTruncatedToTheQuarterHour) {
    const struct {
        const char* hours;
        int32_t seconds;
    } cases[] = {{"5.75", 20700}, {"5.5", 19800}, {"-3.5", -12600}, {"3.1", 10800}, {"-0.1", 0},
                 {"14", 50400},   {"-12", -43200}, {"true", 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        const std::string text = file(std::string(R"("z": {"UTC offset": )") + c.hours + "}");
        EXPECT_EQ(entriesFor(text.c_str()), (Entries{{"z", c.seconds}}));
    }
}

TEST_F(TimeZoneListTest, LabelsByLanguage) {
    const std::string text = file(R"(
        "a": {"UTC offset": 1, "Localized names": {"en_US": "English", "ru_RU": "Russian"}},
        "b": {"UTC offset": 2, "Localized names": {"ru_RU": "Russian", "de_DE": "German"}},
        "c": {"UTC offset": 3, "Localized names": {"fr_FR": "French", "de_DE": "German"}},
        "d": {"UTC offset": 4},
        "e": {"UTC offset": 5, "Localized names": {"en_US": 7, "de_DE": "German"}},
        "f": {"UTC offset": 6, "Localized names": {"de_DE": 7}},
        "g": {"UTC offset": 7, "Localized names": {}})");
    // A label is the en_US name, else ru_RU, else the first name in byte order, else the key; a
    // chosen name that is not a string is passed over.
    EXPECT_EQ(entriesFor(text.c_str()), (Entries{{"English", 3600},
                                                 {"Russian", 7200},
                                                 {"German", 10800},  // the first name in byte order
                                                 {"d", 14400},
                                                 {"German", 18000},  // a current name that is no text
                                                 {"f", 21600},       // a first name that is no text
                                                 {"g", 25200}}));
}

TEST_F(TimeZoneListTest, TheFallbackEntryFromTheStoredOffset) {
    for (const auto& [stored, label] : std::vector<std::pair<int32_t, std::string>>{
             {14400, "UTC+4"}, {-12600, "UTC-3"}, {0, "UTC+0"}, {19800, "UTC+5"}}) {
        EXPECT_EQ(entriesFor(nullptr, stored), (Entries{{label, stored}}));
    }
}

TEST_F(TimeZoneListTest, TheShippedFile) {
    // Read from the source tree, then written into the temporary folder by entriesFor.
    const std::filesystem::path shipped = std::filesystem::path(NAV_SOURCE_DIR) / "resources/default.tzinfo";
    std::ifstream in(shipped, std::ios::binary);
    ASSERT_TRUE(in) << shipped;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Json::Value zones = parseTZListText(text);
    ASSERT_TRUE(zones.isObject());
    const Entries entries = entriesFor(text.c_str());
    EXPECT_GE(entries.size(), 35u);
    // Every zone counts: each has its own offset, a number, and both names.
    EXPECT_EQ(entries.size(), zones.size());
    for (const std::string& key : zones.getMemberNames()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(zones[key]["UTC offset"].isNumeric());
        EXPECT_TRUE(zones[key]["Localized names"]["en_US"].isString());
        EXPECT_TRUE(zones[key]["Localized names"]["ru_RU"].isString());
    }
    // The range runs from -12 h (-43200 s) to +14 h (50400 s).
    EXPECT_EQ(entries.front().second, -43200);
    EXPECT_EQ(entries.back().second, 50400);
}

}  // namespace
}  // namespace locationtest
