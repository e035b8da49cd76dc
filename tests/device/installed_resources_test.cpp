// A new, empty program folder reads the resources the build installs in its
// own program folder (the executable's folder), and nothing of them is
// made in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "navcore/router/route_manager.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/device/InstalledResources.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

// The build's program folder as the installed one, for the test's scope.
class InstalledResourcesOfTheBuild {
public:
    InstalledResourcesOfTheBuild() {
        std::vector<std::string> names;
        for (const char* const* name = installedResourceNames; *name; ++name) names.emplace_back(*name);
        platform::set_installed_resources(NAV_PROGRAM_DIR, names);
    }
    ~InstalledResourcesOfTheBuild() { platform::set_installed_resources("", {}); }
};

std::vector<std::string> listing(const char* folder, const char* filter, bool filesOnly) {
    std::vector<std::string> names;
    for (CDirIterator it(CString(folder), CString(filter), filesOnly, 0); it.valid(); it.next())
        names.push_back(it.getFileName().str());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Installed_resources, ANewProgramFolderReadsThoseOfTheBuildAndStaysEmpty) {
    navtest::TempDir folder;
    navtest::AppDirectoryGuard guard(folder.str());
    InstalledResourcesOfTheBuild installed;

    // Texts in both languages.
    CStrResMgr texts;
    texts.init(CPath("strres.db"));
    ASSERT_EQ(texts.count(), 2);
    EXPECT_FALSE(texts.databaseMode());
    std::vector<std::string> settings;
    for (int i = 0; i < texts.count(); ++i) {
        texts.setLanguage(i);
        CStrResEntry* entry = nullptr;
        texts.getString(entry, "T_ID_SETTINGS", 0);
        settings.push_back(texts.loadString(entry).str());
    }
    std::sort(settings.begin(), settings.end());
    EXPECT_EQ(settings, (std::vector<std::string>{"Settings", "Настройки"}));

    // Images, fonts, the map style, time zones and the About dialog's
    // attributions; both voices; the routing strategies besides the
    // built-in one.
    for (const char* file : {"imgres.db", "images\\flag_en.png", "fonts\\DejaVuSans.ttf", "default.props",
                             "default.tzinfo", "copyrights.txt", "audio\\English\\1sec.ogg"})
        EXPECT_TRUE(file_exists(CPath(file))) << file;
    EXPECT_EQ(listing("audio", "", false), (std::vector<std::string>{"English", "Russian"}));
    const navcore::Router_props routes = navcore::Route_manager::read_props(platform::app_directory_device(), "routes");
    EXPECT_GT(routes.strategies.size(), 1u);

    // The keyboard's shipped layouts, not only the three it makes when it
    // finds none.
    KeyboardLayouts layouts;
    EXPECT_TRUE(layouts.load(CString("default.layout"), 0));
    EXPECT_GT(layouts.count(), 3);

    EXPECT_TRUE(fs::is_empty(folder.path())) << "nothing installed is copied or made in the program folder";
}

// Each name the program treats as installed is one the build installs: a
// misspelt name would leave a new program folder without it. (The licence
// text is installed when the tree has one.)
TEST(Installed_resources, EveryNameIsOneTheBuildInstalls) {
    const fs::path built(NAV_PROGRAM_DIR);
    for (const char* const* name = installedResourceNames; *name; ++name) {
        const std::string n = *name;
        if (n == "license.txt" && !fs::exists(fs::path(NAV_SOURCE_DIR) / "resources/license.txt")) continue;
        if (n.rfind("*.", 0) == 0) {
            const bool found = std::any_of(fs::directory_iterator(built), fs::directory_iterator(),
                                           [&](const fs::directory_entry& e) { return e.path().extension() == n.substr(1); });
            EXPECT_TRUE(found) << n;
        } else {
            EXPECT_TRUE(fs::exists(built / n)) << n;
        }
    }
}

}  // namespace
