// demo-settings FOLDER MAP: gives the program folder FOLDER a settings.db
// whose remembered map is MAP (a path the program resolves against its
// folder), so that the first start opens it at once. An existing
// settings.db is the user's and is never touched.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/MapSettings.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo-settings FOLDER MAP\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (std::filesystem::exists(folder / "settings.db")) {
        std::printf("demo-settings: %s kept\n", (folder / "settings.db").c_str());
        return 0;
    }
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MapSettingsList list(profile);
    list.load();
    zozodi::MapSettings::setActive(list, zozodi::CString(argv[2]));
    if (!profile.saveAll()) {
        std::fprintf(stderr, "demo-settings: cannot write %s\n", (folder / "settings.db").c_str());
        return 1;
    }
    std::printf("demo-settings: %s remembers %s\n", (folder / "settings.db").c_str(), argv[2]);
    return 0;
}
