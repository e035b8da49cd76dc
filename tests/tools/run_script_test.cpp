// The README's first command, scripts/run.sh, builds the program, the map
// tools the README names and every target that fills the demo folder (the
// build's program folder, made by resources/CMakeLists.txt): one left out
// leaves the demo without it on a fresh machine (no voice prompts: a
// silent drive).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The targets of the script's `cmake --build` commands.
std::set<std::string> runScriptTargets(const std::string& script) {
    // Continued lines joined into one.
    std::string joined;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\\' && i + 1 < script.size() && script[i + 1] == '\n') {
            ++i;
            continue;
        }
        joined += script[i];
    }
    std::set<std::string> targets;
    std::istringstream lines(joined);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("cmake --build") == std::string::npos) continue;
        std::istringstream words(line);
        bool listing = false;
        for (std::string word; words >> word;) {
            if (word == "--target") {
                listing = true;
            } else if (word.rfind("-", 0) == 0) {
                listing = false;
            } else if (listing) {
                targets.insert(word);
            }
        }
    }
    return targets;
}

std::vector<std::string> targetWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

TEST(Run_script, BuildsTheProgramTheToolsAndEveryTargetOfTheDemoFolder) {
    const std::set<std::string> built =
        runScriptTargets(navtest::read_text(std::filesystem::path(NAV_SOURCE_DIR) / "scripts/run.sh"));
    ASSERT_FALSE(built.empty()) << "no cmake --build --target in scripts/run.sh";
    const std::vector<std::string> demoFolder = targetWords(NAV_PROGRAM_FOLDER_TARGETS);
    ASSERT_NE(std::find(demoFolder.begin(), demoFolder.end(), "nav_voice_prompts"), demoFolder.end());
    std::vector<std::string> needed = demoFolder;
    for (const char* program : {"zozodi", "mapgen", "ndb-dump", "ndb-check", "trk-tool"}) needed.push_back(program);
    for (const std::string& target : needed) EXPECT_TRUE(built.count(target)) << target << " is not built by scripts/run.sh";
}

}  // namespace
